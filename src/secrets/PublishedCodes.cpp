#include "secrets/PublishedCodes.h"

#include "secrets/PasscodeHash.h"

QList<SettingsError> PublishedCodesInForce(const KioskSettings& settings) {
    struct Code {
        const char* key;
        const QString& hash;
        const char* published;
    };
    const Code codes[] = {
        {"ShutdownCode", settings.ShutdownCode, "4415241"},
        {"ServiceExitCode", settings.ServiceExitCode, "5142254"},
        {"ShellCode", settings.ShellCode, "1445412"},
    };
    QList<SettingsError> inForce;
    for (const Code& code : codes) {
        if (VerifyPasscode(QLatin1String(code.published), code.hash))
            inForce << SettingsError{
                QLatin1String(code.key),
                // Typed at the tool's own prompt, the code stays out of the shell's history.
                QStringLiteral("is still the published default code, which anyone can look up: "
                               "set a code of your own (run kiosk-passcode, type the digits 1-5 "
                               "at its prompt)"),
                settings.SettingsFile};
    }
    return inForce;
}
