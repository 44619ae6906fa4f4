#include "core/SwfMovie.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

// A banner is small; a file far beyond this is not one (and is never read whole).
constexpr qint64 MaxFileBytes = 64 * 1024 * 1024;
constexpr int TwipsPerPixel = 20;
constexpr int TagEnd = 0;
constexpr int TagPlaceObject = 4;
constexpr int TagPlaceObject2 = 26;
constexpr int TagPlaceObject3 = 70;
constexpr int TagDefineSprite = 39;
// What makes a movie's frames depend on more than its timeline: scripts (frame actions, a
// sprite's init actions, script bytecode and the classes bound to it) and buttons.
constexpr int TagsBeyondTheTimeline[] = {7 /* DefineButton */,
                                         12 /* DoAction */,
                                         34 /* DefineButton2 */,
                                         59 /* DoInitAction */,
                                         72 /* DoABC (early) */,
                                         76 /* SymbolClass */,
                                         82 /* DoABC */};
// A PlaceObject2 or 3 flag: the placed clip carries event scripts.
constexpr quint8 PlaceFlagHasClipActions = 0x80;

// SWF's bit fields, most significant bit first.
class BitReader {
public:
    BitReader(const QByteArray& bytes, qsizetype offset) : bytes_(bytes), bit_(offset * 8) {}
    bool Read(int count, quint32& value) {
        value = 0;
        for (int i = 0; i < count; ++i, ++bit_) {
            if (bit_ / 8 >= bytes_.size())
                return false;
            const auto byte = static_cast<quint8>(bytes_[bit_ / 8]);
            value = (value << 1) | ((byte >> (7 - bit_ % 8)) & 1U);
        }
        return true;
    }
    qsizetype NextByte() const { return (bit_ + 7) / 8; }

private:
    const QByteArray& bytes_;
    qsizetype bit_;
};

qint32 Signed(quint32 value, int bits) {
    if (bits == 0)
        return 0;
    const quint32 sign = 1U << (bits - 1);
    return static_cast<qint32>((value ^ sign) - sign);
}

// Whether the tags in [at, end) of `body`, and those of the sprites among them, hold nothing
// that makes the frames depend on more than the timeline. Tags that do not fit say no.
bool OnlyTimeline(const QByteArray& body, qsizetype at, qsizetype end, int depth = 0) {
    while (at + 2 <= end) {
        const quint16 header = qFromLittleEndian<quint16>(body.constData() + at);
        at += 2;
        qint64 length = header & 0x3f;
        if (length == 0x3f) {
            if (end < at + 4)
                return false;
            length = qFromLittleEndian<quint32>(body.constData() + at);
            at += 4;
        }
        if (length > end - at)
            return false;
        const int code = header >> 6;
        if (code == TagEnd)
            return true;
        if (std::find(std::begin(TagsBeyondTheTimeline), std::end(TagsBeyondTheTimeline), code) !=
            std::end(TagsBeyondTheTimeline))
            return false;
        if ((code == TagPlaceObject2 || code == TagPlaceObject3) &&
            (length < 1 || (static_cast<quint8>(body[at]) & PlaceFlagHasClipActions)))
            return false;
        // A sprite: its id and frame count, then tags of its own (nested no deeper than a
        // real movie's).
        if (code == TagDefineSprite &&
            (length < 4 || depth > 8 || !OnlyTimeline(body, at + 4, at + length, depth + 1)))
            return false;
        at += length;
    }
    return false;
}

SwfMovie Fail(SwfMovie movie, const QString& problem) {
    movie.playable = false;
    movie.problem = problem;
    return movie;
}

// The body after the 8-byte header, unpacked: the stage, rate and count, then the tags.
SwfMovie InspectBody(SwfMovie movie, const QByteArray& body) {
    BitReader bits(body, 0);
    quint32 size = 0;
    if (!bits.Read(5, size))
        return Fail(movie, QStringLiteral("the stage size is cut short"));
    const int n = static_cast<int>(size);
    qint32 edge[4] = {};
    for (qint32& e : edge) {
        quint32 v = 0;
        if (!bits.Read(n, v))
            return Fail(movie, QStringLiteral("the stage size is cut short"));
        e = Signed(v, n);
    }
    const int width = (edge[1] - edge[0]) / TwipsPerPixel;
    const int height = (edge[3] - edge[2]) / TwipsPerPixel;
    movie.stage = QSize(width, height);
    qsizetype at = bits.NextByte();
    if (body.size() < at + 4)
        return Fail(movie, QStringLiteral("the frame rate is cut short"));
    movie.framesPerSecond = qFromLittleEndian<quint16>(body.constData() + at) / 256.0;
    movie.frames = qFromLittleEndian<quint16>(body.constData() + at + 2);
    at += 4;
    if (width <= 0 || height <= 0 || width > SwfMaxStagePixels || height > SwfMaxStagePixels)
        return Fail(movie,
                    QStringLiteral("stage of %1x%2 px is not a banner's").arg(width).arg(height));
    if (!(movie.framesPerSecond > 0) || movie.framesPerSecond > SwfMaxFramesPerSecond)
        return Fail(
            movie,
            QStringLiteral("frame rate of %1 fps is not a banner's").arg(movie.framesPerSecond));
    if (movie.frames < 1)
        return Fail(movie, QStringLiteral("no frames"));

    // Every tag must fit in the file, and the last one must be the end tag.
    const qsizetype tags = at;
    int placed = 0;
    while (true) {
        if (body.size() < at + 2)
            return Fail(movie, QStringLiteral("the tags end without an end tag"));
        const quint16 header = qFromLittleEndian<quint16>(body.constData() + at);
        at += 2;
        qint64 length = header & 0x3f;
        if (length == 0x3f) {
            if (body.size() < at + 4)
                return Fail(movie, QStringLiteral("a tag's length is cut short"));
            length = qFromLittleEndian<quint32>(body.constData() + at);
            at += 4;
        }
        if (length > body.size() - at)
            return Fail(movie, QStringLiteral("a tag runs past the end of the file"));
        at += length;
        const int code = header >> 6;
        if (code == TagEnd)
            break;
        placed += code == TagPlaceObject || code == TagPlaceObject2 || code == TagPlaceObject3;
    }
    if (placed == 0)
        return Fail(movie, QStringLiteral("it places nothing on the stage"));
    movie.tagsChecked = true;
    movie.timelineOnly = OnlyTimeline(body, tags, body.size());
    movie.playable = true;
    return movie;
}

} // namespace

QString SwfMovie::Summary() const {
    return QStringLiteral("SWF %1, %2x%3 px, %4 fps, %5 frame%6")
        .arg(version)
        .arg(stage.width())
        .arg(stage.height())
        .arg(framesPerSecond)
        .arg(frames)
        .arg(frames == 1 ? QString() : QStringLiteral("s"));
}

SwfMovie InspectSwf(const QByteArray& bytes) {
    SwfMovie movie;
    if (bytes.isEmpty())
        return Fail(movie, QStringLiteral("empty file"));
    if (bytes.size() < 8 || (bytes[0] != 'F' && bytes[0] != 'C' && bytes[0] != 'Z') ||
        bytes[1] != 'W' || bytes[2] != 'S')
        return Fail(movie, QStringLiteral("not a Flash movie (no SWF header)"));
    movie.compression = bytes[0];
    movie.version = static_cast<quint8>(bytes[3]);
    const quint32 declared = qFromLittleEndian<quint32>(bytes.constData() + 4);
    if (movie.version < 1 || movie.version > 50)
        return Fail(movie, QStringLiteral("unknown SWF version %1").arg(movie.version));
    switch (movie.compression) {
    case 'F':
        if (declared != static_cast<quint32>(bytes.size()))
            return Fail(movie, QStringLiteral("the header says %1 bytes, the file has %2")
                                   .arg(declared)
                                   .arg(bytes.size()));
        return InspectBody(movie, bytes.mid(8));
    case 'C': {
        if (declared < 8 || declared > MaxFileBytes)
            return Fail(
                movie,
                QStringLiteral("the header's length of %1 bytes is not a banner's").arg(declared));
        // qUncompress takes the unpacked size first, big-endian.
        QByteArray packed(4, '\0');
        qToBigEndian<quint32>(declared - 8, packed.data());
        packed.append(bytes.mid(8));
        const QByteArray body = qUncompress(packed);
        if (body.size() != static_cast<qsizetype>(declared - 8))
            return Fail(movie, QStringLiteral("the compressed body is damaged"));
        return InspectBody(movie, body);
    }
    case 'Z': {
        // LZMA: the stage and rate come first in the packed stream and cannot be read without
        // unpacking it; the player unpacks and checks it.
        movie.playable = true;
        return movie;
    }
    }
    return movie;
}

SwfMovie InspectSwfFile(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists())
        return Fail(SwfMovie(), QStringLiteral("not found"));
    if (!info.isFile())
        return Fail(SwfMovie(), QStringLiteral("not a file"));
    if (info.size() > MaxFileBytes)
        return Fail(SwfMovie(), QStringLiteral("%1 bytes is not a banner's size").arg(info.size()));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Fail(SwfMovie(), QStringLiteral("not readable"));
    return InspectSwf(file.readAll());
}

bool IsSwfPath(const QString& path) {
    return path.endsWith(QLatin1String(".swf"), Qt::CaseInsensitive);
}
