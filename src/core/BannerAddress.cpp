#include "core/BannerAddress.h"

#include <QDir>
#include <QFileInfo>

QString BannerAddress(const QString& moduleFileName) {
    // The first character is never taken for the separator: a path with none after it keeps only
    // that character, and a path shorter than two characters is kept whole.
    const qsizetype lastSeparator = moduleFileName.lastIndexOf(QLatin1Char('/'));
    const qsizetype keep =
        lastSeparator >= 1 ? lastSeparator + 1 : qMin<qsizetype>(1, moduleFileName.size());
    return moduleFileName.left(keep) + QString::fromUtf16(BannerFileName);
}

QString BannerToPlay(const QString& moduleFileName, const QString& settingsFile) {
    // Installed, the settings file beside the kiosk is a link into /etc/kiosk.
    const QString settings = QFileInfo(settingsFile).canonicalFilePath();
    if (!settings.isEmpty()) {
        const QString own =
            QDir(QFileInfo(settings).absolutePath()).filePath(QString::fromUtf16(BannerFileName));
        // Whatever it holds: a damaged banner of the operator's shows nothing, it is not
        // silently replaced by the package's.
        if (QFileInfo(own).exists())
            return own;
    }
    return BannerAddress(moduleFileName);
}
