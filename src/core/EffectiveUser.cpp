/*
 * Finds out who the effective user is and which directory stops it, and words the commands that
 * would mend a permission; it runs none of them.
 */
#include "core/EffectiveUser.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

QString EffectiveUserName() {
    if (const passwd* entry = getpwuid(geteuid()))
        return QString::fromLocal8Bit(entry->pw_name);
    return QString::number(geteuid());
}

QString ReadPermissionMend(const QString& path, bool directory) {
    // The package's user has a group of its own name; root keeps owning what it edits.
    const QString user = EffectiveUserName();
    // Capital X lets the group enter directories without making plain files executable.
    if (directory)
        return QStringLiteral("chown -R root:%1 %2; chmod -R g+rX %2").arg(user, path);
    return QStringLiteral("chown root:%1 %2; chmod 0640 %2").arg(user, path);
}

QString BlockingDirectory(const QString& path) {
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const QStringList parts = absolute.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString dir;
    // The last part is left out, as only the way to it counts: /srv/kiosk/a.html tests /srv, then
    // /srv/kiosk.
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        dir += QLatin1Char('/') + parts[i];
        if (::faccessat(AT_FDCWD, QFile::encodeName(dir).constData(), X_OK, AT_EACCESS) != 0)
            return dir;
    }
    return QString();
}
