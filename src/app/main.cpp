#include "DeploymentCheck.h"
#include "ExitSignals.h"
#include "KioskApplication.h"
#include "KioskDialogs.h"
#include "KioskSettings.h"
#include "MetricsWriter.h"
#include "OperatorLog.h"
#include "PublishedCodes.h"
#include "WebEngineVersion.h"
#include "WebKitBrowserFactory.h"
#include "WindowSet.h"
#include "X11DesktopServices.h"

#include <QMessageBox>
#include <QScopeGuard>
#include <QThread>

namespace {

// Why the kiosk stops, in a box on screen (the journal has it too).
void ShowWhyItStops(const QString& text) {
    SetDialogCaption(QString::fromUtf16(ApplicationTitle));
    QMessageBox box(QMessageBox::Critical, QString(), text, QMessageBox::Ok);
    ExecAbove(box);
}

} // namespace

int main(int argc, char** argv) {
    // The kiosk takes no command-line arguments of its own; only the program name reaches Qt.
    int qtArgc = 1;
    KioskApplication app(qtArgc, argv);
    (void)argc;
    InstallFontSubstitutions();

    const QString settingsPath = SettingsFilePath(QCoreApplication::applicationDirPath());
    const SettingsResult loaded = LoadDeployment(settingsPath);
    if (const auto* error = std::get_if<SettingsError>(&loaded)) {
        WriteOperatorLog(error->Text());
        ShowWhyItStops(error->Text());
        return 2;
    }
    const KioskSettings& settings = std::get<KioskSettings>(loaded);

    // The web engine's toolkit shares Qt's event loop and X display.
    if (!StartWebKitPlatform()) {
        WriteOperatorLog(QStringLiteral("error: the web engine cannot open the X display"));
        return 1;
    }
    // A published default code lets anyone who has read the documentation leave the kiosk:
    // said in the journal at every start. Its check is a few hash verifications (a few hundred
    // ms of CPU), made off the UI thread when a core has nothing else to do, so that the
    // start-up does not wait for them; the lines are written from the event loop.
    QThread* codeCheck = QThread::create([&app, settings] {
        for (const SettingsError& error : PublishedCodesInForce(settings))
            QMetaObject::invokeMethod(
                &app,
                [text = error.Text()] { WriteOperatorLog(QStringLiteral("warning: ") + text); },
                Qt::QueuedConnection);
    });
    codeCheck->start(QThread::IdlePriority);
    const auto waitForCodeCheck = qScopeGuard([codeCheck] {
        codeCheck->wait();
        delete codeCheck;
    });

    X11DesktopServices desktop(QString::fromUtf16(ApplicationTitle));
    desktop.ExpectStaysOpen(settings.ShellCommand);
    WebKitBrowserFactory browsers(settings);
    Platform platform{desktop, browsers, settings};
    app.SetExceptionBox(&desktop);
    // The metrics file for the IT desk's Prometheus (MetricsDir).
    const MetricsWriter metrics(platform, QStringLiteral(KIOSK_VERSION), WebEngineVersion());

    // From here on a signal ends the kiosk as its exit button does, display mode put back.
    const ExitSignals exitSignals([&platform] { EndAsFromTheExitButton(platform); });
    // Pages never run outside the engine's sandbox: the kiosk ends (its views and their
    // processes with it) and then says why.
    bool unsandboxed = false;
    browsers.OnUnsandboxedWebProcess([&] {
        unsandboxed = true;
        EndAsFromTheExitButton(platform);
    });
    if (!CreateWindowSet(platform))
        return 0;
    // A signal or an unsandboxed web process during start-up asked for the end before there
    // was a loop to quit.
    if (!desktop.EndAsked()) {
        ShowMainWindow();
        app.exec();
    }
    DestroyWindowSet();
    FlushOperatorLog();
    if (unsandboxed) {
        const QString text = QStringLiteral(
            "The web engine could not start its sandbox, so the kiosk stopped rather than show "
            "pages without it. Check that bubblewrap is installed and that this user may run "
            "it (journalctl -u kiosk).");
        WriteOperatorLog(QStringLiteral("stopped: ") + text);
        ShowWhyItStops(text);
        return 1;
    }
    return 0;
}
