#pragma once

#include <QString>

// Why settings could not be used: the offending key and a message for the deployer.
struct SettingsError {
    QString key;
    QString message;
    // The settings file it is about, as the operator edits it; empty: one not named yet.
    QString file = {};
    // One line: "<file name>: <key>: <message>" ("kiosk.ini: ExitCode: ..."; "kiosk.ini" when no
    // file is named), or the message alone when there is no key.
    QString Text() const;
};
