/*
 * Finds published defaults by verifying each one against the configured hash, since a salted hash
 * cannot be compared as text. A hash that is empty or malformed matches nothing and is not
 * reported.
 */
#include "secrets/PublishedCodes.h"

#include "core/SettingsTable.h"
#include "secrets/PasscodeHash.h"

QList<SettingsError> PublishedCodesInForce(const KioskSettings& settings) {
    // The member pointer serves twice: it reads the hash from the settings and gives SettingKey
    // the setting to name.
    struct Code {
        QString KioskSettings::*hash;
        const char* published;
    };
    const Code codes[] = {
        {&KioskSettings::ShutdownCode, "4415241"},
        {&KioskSettings::ServiceExitCode, "5142254"},
        {&KioskSettings::ShellCode, "1445412"},
    };
    QList<SettingsError> inForce;
    for (const Code& code : codes) {
        if (VerifyPasscode(QLatin1String(code.published), settings.*code.hash))
            inForce << SettingsError{
                SettingKey(code.hash),
                // Typed at the tool's own prompt, the code stays out of the shell's history.
                QStringLiteral("is still the published default code, which anyone can look up: "
                               "set a code of your own (run kiosk-passcode, type the digits 1-5 "
                               "at its prompt)"),
                settings.SettingsFile};
    }
    return inForce;
}
