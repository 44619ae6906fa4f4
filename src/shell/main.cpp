#include "KioskApplication.h"
#include "KioskSettings.h"
#include "QtPlatform.h"
#include "WindowSet.h"

#include <QDir>
#include <QMessageBox>

#include <cstdio>
#include <cstdlib>

#include <unistd.h>

namespace {

// No developer tools and no remote debugging, whatever the environment asks for.
void ClearDebuggingEnvironment() {
    qunsetenv("QTWEBENGINE_REMOTE_DEBUGGING");
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    QList<QByteArray> kept;
    for (const QByteArray& flag : flags.split(' ')) {
        if (flag.startsWith("--remote-debugging") || flag.startsWith("--auto-open-devtools"))
            continue;
        kept << flag;
    }
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", kept.join(' '));
}

} // namespace

int main(int argc, char** argv) {
    ClearDebuggingEnvironment();
    if (geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX")) {
        // The engine's sandbox cannot run as root; a kiosk account should not be root.
        std::fprintf(stderr, "kiosk: running as root, web engine sandbox disabled\n");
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
        std::fprintf(stderr, "kiosk: %s\n", qPrintable(text));
        QMessageBox box(QMessageBox::Critical, QString::fromUtf16(ApplicationTitle), text,
                        QMessageBox::Ok);
        box.setWindowFlag(Qt::WindowStaysOnTopHint);
        if (!qEnvironmentVariableIsSet("KIOSK_NO_ERROR_BOX"))
            box.exec();
        return 2;
    }
    const KioskSettings& settings = std::get<KioskSettings>(loaded);

    X11DesktopServices desktop(QString::fromUtf16(ApplicationTitle));
    WebEngineBrowserFactory browsers;
    Platform platform{desktop, browsers, settings};
    app.SetExceptionBox(&desktop);

    if (!CreateWindowSet(platform))
        return 0;
    ShowMainWindow();
    app.exec();
    DestroyWindowSet();
    return 0;
}
