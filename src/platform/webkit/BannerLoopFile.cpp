/*
 * Keeps a banner's captured pictures on disk between runs, and hands them back only while what
 * they were drawn from is unchanged. Save writes a header that identifies the movie and the
 * player, then the pictures; Load reads the same fields in the same order, so the two must change
 * together. Load compares the header with the movie and player now on disk before it decodes a
 * picture, and any mismatch gives null.
 */
#include "platform/webkit/BannerLoopFile.h"

#include "core/StateFolder.h"
#include "core/SwfMovie.h"
#include "platform/webkit/BannerScheme.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

constexpr quint32 Magic = 0x4b424c31; // "KBL1"
// Pinned so that a build with a later Qt still reads and writes the same encoding.
constexpr auto Version = QDataStream::Qt_6_4;

QByteArray FileHash(const QString& path) {
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        return {};
    return hash.result();
}

// What the player's files are: a new player may draw the same movie otherwise.
QByteArray PlayerStamp(const QString& playerDir) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // Sorted by name, because the hash depends on the order in which the entries are added.
    const QFileInfoList files = QDir(playerDir).entryInfoList(QDir::Files, QDir::Name);
    for (const QFileInfo& file : files)
        hash.addData(QStringLiteral("%1 %2 %3\n")
                         .arg(file.fileName())
                         .arg(file.size())
                         .arg(file.lastModified().toMSecsSinceEpoch())
                         .toUtf8());
    return files.isEmpty() ? QByteArray() : hash.result();
}

} // namespace

namespace BannerLoopFile {

QString Path() {
    return KioskStateFile(QStringLiteral("banner-loop"));
}

bool Save(const BannerFrames& frames, const QString& playerDir, const QString& path) {
    const QByteArray player = PlayerStamp(playerDir);
    const QByteArray movie = FileHash(frames.movie);
    // The hash is of the file as it is now, so Of must still match, or old pictures would be
    // stored under a changed movie's hash.
    if (player.isEmpty() || movie.isEmpty() || !frames.Of(frames.movie))
        return false;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QDataStream out(&file);
    out.setVersion(Version);
    out << Magic << frames.movie << frames.size << frames.modified << movie << player
        << frames.framesPerSecond << qint32(frames.pictures.size());
    for (const QImage& picture : frames.pictures)
        out << picture; // as PNG
    // Without the commit QSaveFile discards what was written, and the loop saved earlier stays in
    // place.
    return out.status() == QDataStream::Ok && file.commit();
}

std::shared_ptr<const BannerFrames> Load(const QString& movie, const QString& playerDir,
                                         const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > BannerScheme::MaxCapturedBytes)
        return nullptr;
    QDataStream in(&file);
    in.setVersion(Version);
    quint32 magic = 0;
    auto frames = std::make_shared<BannerFrames>();
    QByteArray movieHash;
    QByteArray player;
    qint32 count = 0;
    in >> magic;
    if (magic != Magic)
        return nullptr;
    in >> frames->movie >> frames->size >> frames->modified >> movieHash >> player >>
        frames->framesPerSecond >> count;
    const SwfMovie swf = InspectSwfFile(movie);
    // The count read from the file must equal the movie's own frame count before it bounds the
    // loop below.
    if (in.status() != QDataStream::Ok || !swf.timelineOnly || count != swf.frames ||
        frames->framesPerSecond != swf.framesPerSecond)
        return nullptr;
    if (player != PlayerStamp(playerDir) || movieHash != FileHash(movie))
        return nullptr;
    qint64 bytes = 0;
    for (qint32 f = 0; f < count; ++f) {
        QImage picture;
        in >> picture;
        if (in.status() != QDataStream::Ok || picture.isNull() ||
            (f > 0 && picture.size() != frames->pictures.first().size()))
            return nullptr;
        // Counts decoded size, since a small PNG can unpack to a large picture: 1000 by 100 pixels
        // add 400,000 bytes.
        bytes += qint64(picture.width()) * picture.height() * 4;
        if (bytes > BannerScheme::MaxCapturedBytes)
            return nullptr;
        frames->pictures << picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    // Drawn from the movie as it is now: its path, size and time.
    if (!in.atEnd() || !frames->Of(movie))
        return nullptr;
    return frames;
}

} // namespace BannerLoopFile
