#include "core/SettingsError.h"

#include <QFileInfo>

QString SettingsError::Text() const {
    if (key.isEmpty()) // not about a setting: the user the kiosk runs as
        return message;
    // The file's name, not its path: the same line for the same mistake wherever the file lies,
    // and where a message is about the file itself, the message gives its whole path.
    const QString name = file.isEmpty() ? QStringLiteral("kiosk.ini") : QFileInfo(file).fileName();
    return QStringLiteral("%1: %2: %3").arg(name, key, message);
}
