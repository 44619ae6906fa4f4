#include "core/MetricsFile.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

MetricsWrite WriteMetricsFile(const QString& folder, const QString& fileName,
                              const QByteArray& text) {
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return MetricsWrite::NoFolder;
    // QSaveFile writes a temporary file beside the target and renames it on commit; it never
    // falls back to writing the target in place.
    QSaveFile file(QDir(folder).filePath(fileName));
    if (!file.open(QIODevice::WriteOnly))
        return MetricsWrite::Failed;
    file.write(text);
    // The collector runs as its own user.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                        QFileDevice::ReadOther);
    return file.commit() ? MetricsWrite::Written : MetricsWrite::Failed;
}
