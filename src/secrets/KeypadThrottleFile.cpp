/*
 * Carries the keypad's throttle from one run to the next as a small text file, leaving the format
 * to KeypadThrottle. Loading and saving each need one moment read on both clocks, because the file
 * holds wall-clock times and the running throttle monotonic ones. Neither reports failure to its
 * caller.
 */
#include "secrets/KeypadThrottleFile.h"

#include "core/OperatorLog.h"
#include "core/StateFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

QString KeypadThrottleFilePath() {
    return KioskStateFile(QStringLiteral("keypad"));
}

KeypadThrottle LoadKeypadThrottle(const QString& path, KeypadThrottle::Time now,
                                  KeypadThrottle::WallTime wallNow) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Ours is a few hundred bytes at most; anything much larger is not ours.
    const QByteArray text = file.read(1024);
    return KeypadThrottle::FromText(std::string_view(text.constData(), size_t(text.size())), now,
                                    wallNow);
}

void SaveKeypadThrottle(const QString& path, const KeypadThrottle& throttle,
                        KeypadThrottle::Time now, KeypadThrottle::WallTime wallNow) {
    const std::string text = throttle.ToText(now, wallNow);
    QString error;
    // QSaveFile creates no folders, and mkpath also succeeds when the folder is already there.
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        error = QStringLiteral("cannot create its folder");
    } else {
        QSaveFile file(path);
        // Permissions are narrowed before any content is written. The first step that fails skips
        // the rest, and without commit the old file stays.
        if (!file.open(QIODevice::WriteOnly) ||
            !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
            file.write(text.data(), qint64(text.size())) != qint64(text.size()) || !file.commit())
            error = file.errorString();
    }
    if (!error.isEmpty())
        WriteOperatorLog(QStringLiteral("cannot keep the keypad's delay across restarts in %1: "
                                        "%2")
                             .arg(path, error));
}
