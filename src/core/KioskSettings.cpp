/*
 * Locates the settings file, and builds and checks addresses of files under ContentDir by their
 * text alone, without looking at the disk.
 */
#include "core/KioskSettings.h"

#include <QDir>
#include <QUrl>

QString KioskSettings::LocalPage(const QString& fileName) const {
    return QDir(ContentDir).filePath(fileName);
}

bool KioskSettings::HoldsLocalPage(const QString& fileAddress) const {
    const QUrl url(fileAddress);
    if (ContentDir.isEmpty() || !url.isValid() || url.scheme() != QLatin1String("file"))
        return false;
    // Decoding comes before cleaning, so that dot segments written as %2e%2e are resolved too.
    const QString path = QDir::cleanPath(url.path(QUrl::FullyDecoded));
    const QString root = QDir::cleanPath(ContentDir);
    // The closing slash keeps /srv/content2/a.html from passing for a file under /srv/content.
    return path.startsWith(root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/'));
}

QString SettingsFilePath(const QString& executableDir) {
    const QString fromEnvironment = qEnvironmentVariable("KIOSK_SETTINGS");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    return QDir(executableDir).filePath(QStringLiteral("kiosk.ini"));
}
