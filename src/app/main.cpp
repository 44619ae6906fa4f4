#include "ExitSignals.h"
#include "KioskApplication.h"
#include "KioskDialogs.h"
#include "KioskSettings.h"
#include "OperatorLog.h"
#include "WebEngineBrowserFactory.h"
#include "WindowSet.h"
#include "X11DesktopServices.h"

#include <QMessageBox>

#include <unistd.h>

int main(int argc, char** argv) {
    if (geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX")) {
        // The engine's sandbox cannot run as root; a kiosk account should not be root.
        WriteOperatorLog(QStringLiteral("running as root, web engine sandbox disabled"));
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    }
    // The kiosk takes no command-line arguments of its own; only the program name reaches Qt.
    int qtArgc = 1;
    KioskApplication app(qtArgc, argv);
    (void)argc;
    InstallFontSubstitutions();

    const QString settingsPath = SettingsFilePath(QCoreApplication::applicationDirPath());
    const SettingsResult loaded = LoadKioskSettings(settingsPath);
    if (const auto* error = std::get_if<SettingsError>(&loaded)) {
        const QString text = error->Text();
        WriteOperatorLog(text);
        SetDialogCaption(QString::fromUtf16(ApplicationTitle));
        QMessageBox box(QMessageBox::Critical, QString(), text, QMessageBox::Ok);
        ExecAbove(box);
        return 2;
    }
    const KioskSettings& settings = std::get<KioskSettings>(loaded);

    X11DesktopServices desktop(QString::fromUtf16(ApplicationTitle));
    WebEngineBrowserFactory browsers;
    Platform platform{desktop, browsers, settings};
    app.SetExceptionBox(&desktop);

    // From here on a signal ends the kiosk as its exit button does, display mode put back.
    const ExitSignals exitSignals([&platform] { EndAsFromTheExitButton(platform); });
    if (!CreateWindowSet(platform))
        return 0;
    ShowMainWindow();
    app.exec();
    DestroyWindowSet();
    FlushOperatorLog();
    return 0;
}
