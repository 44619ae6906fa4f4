#include "BannerAddress.h"

QString BannerAddress(const QString& moduleFileName) {
    // The first character is never taken for the separator: a path with none after it keeps only
    // that character, and a path shorter than two characters is kept whole.
    const qsizetype lastSeparator = moduleFileName.lastIndexOf(QLatin1Char('/'));
    const qsizetype keep =
        lastSeparator >= 1 ? lastSeparator + 1 : qMin<qsizetype>(1, moduleFileName.size());
    return moduleFileName.left(keep) + QString::fromUtf16(BannerFileName);
}
