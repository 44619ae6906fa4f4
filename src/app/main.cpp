#include "app/ExitSignals.h"
#include "app/MetricsWriter.h"
#include "app/PublishedCodesWarning.h"
#include "app/ServiceWatchdog.h"
#include "app/WindowSet.h"
#include "core/DeploymentCheck.h"
#include "core/KioskMetrics.h"
#include "core/KioskSettings.h"
#include "core/OperatorLog.h"
#include "platform/webkit/WebEngineVersion.h"
#include "platform/webkit/WebKitBrowserFactory.h"
#include "platform/widgets/KioskDialogs.h"
#include "platform/x11/X11DesktopServices.h"
#include "shell/MainMenuWindow.h"
#include "ui/KioskApplication.h"

#include <QMessageBox>

namespace {

// The program's first code, before the libraries' initialisers and main: a stop that comes at
// any moment of the start is kept (see ExitSignals.h).
void CatchExitSignalsFirst(int, char**, char**) {
    CatchExitSignals();
}
using Initialiser = void (*)(int, char**, char**);
[[gnu::used, gnu::section(".preinit_array")]] Initialiser catchExitSignalsFirst =
    CatchExitSignalsFirst;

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
    // A stop caught since the program began is read from here on. Until the window set exists it
    // ends the start at the next of these steps, with status 0.
    ExitSignals exitSignals;
    InstallFontSubstitutions();
    // Pinged from this loop from the start: a box on screen at start-up still runs it.
    ServiceWatchdog watchdog;

    const QString settingsPath = SettingsFilePath(QCoreApplication::applicationDirPath());
    const SettingsResult loaded = LoadDeployment(settingsPath);
    if (const auto* error = std::get_if<SettingsError>(&loaded)) {
        WriteOperatorLog(error->Text());
        ShowWhyItStops(error->Text());
        // A stop closes the box.
        return exitSignals.StopAsked() ? 0 : 2;
    }
    const KioskSettings& settings = std::get<KioskSettings>(loaded);

    // The web engine's toolkit shares Qt's event loop and X display.
    if (!StartWebKitPlatform()) {
        WriteOperatorLog(QStringLiteral("error: the web engine cannot open the X display"));
        return 1;
    }
    if (exitSignals.StopAsked())
        return 0;
    const PublishedCodesWarning publishedCodes(settings);

    X11DesktopServices desktop(QString::fromUtf16(ApplicationTitle));
    desktop.ExpectStaysOpen(settings.ShellCommand);
    WebKitBrowserFactory browsers(settings);
    Platform platform{desktop, browsers, settings};
    app.SetExceptionBox(&desktop);
    // The metrics file for the IT desk's Prometheus (MetricsDir).
    const MetricsWriter metrics(platform, QStringLiteral(KIOSK_VERSION), WebEngineVersion());
    KioskMetrics::Instance().SetWatchdogEnabled(watchdog.PingIntervalMs() > 0);

    // Pages never run outside the engine's sandbox: the kiosk ends (its views and their
    // processes with it) and then says why.
    bool unsandboxed = false;
    browsers.OnUnsandboxedWebProcess([&] {
        unsandboxed = true;
        EndAsFromTheExitButton(platform);
    });
    if (exitSignals.StopAsked() || !CreateWindowSet(platform))
        return 0;
    // From here on a signal ends the kiosk as its exit button does, display mode put back; one
    // that came while the windows were made does so now.
    exitSignals.EndThrough(platform);
    // A signal or an unsandboxed web process during start-up asked for the end before there
    // was a loop to quit.
    if (!desktop.EndAsked()) {
        watchdog.ReadyWhenPainted(Form1);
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
