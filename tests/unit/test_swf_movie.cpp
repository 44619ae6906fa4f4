// What the kiosk and kiosk-check read of a banner's Flash movie before it is played: header,
// stage, frame rate, frame count and the tags up to the end tag.
#include "core/SwfMovie.h"

#include <QtEndian>
#include <QtTest>

#include <unistd.h>

namespace {

// An uncompressed movie: the stage (pixels), the rate (8.8 fixed point), the frame count and
// the given tags; the header's length is the file's unless told otherwise.
QByteArray Movie(int width, int height, quint16 rate, quint16 frames, const QByteArray& tags,
                 qint64 declaredLength = -1) {
    // RECT: a 5-bit field size (20), then xmin 0, xmax, ymin 0, ymax in twips; padded.
    QList<int> bits;
    // Appends the lowest count bits of value, highest first, the order in which SWF packs bit
    // fields: put(20, 5) adds 1, 0, 1, 0, 0.
    auto put = [&bits](quint32 value, int count) {
        for (int i = count - 1; i >= 0; --i)
            bits << int((value >> i) & 1U);
    };
    put(20, 5);
    // A twip is a twentieth of a pixel, so 217x153 px gives 4340 and 3060. Twenty signed bits
    // reach 524287, so even the 5000 px stage, 100000 twips, fits.
    for (quint32 f : {0U, quint32(width * 20), 0U, quint32(height * 20)})
        put(f, 20);
    // 5 + 4 * 20 = 85 bits are padded to 88, or 11 bytes. The loop below reads eight bits at a
    // time and would run past the list without this.
    while (bits.size() % 8)
        bits << 0;
    QByteArray rect;
    for (qsizetype i = 0; i < bits.size(); i += 8) {
        int byte = 0;
        for (int j = 0; j < 8; ++j)
            byte = (byte << 1) | bits[i + j];
        rect.append(char(byte));
    }
    QByteArray body = rect;
    // Low byte first: 24 fps is 0x1800 and is written 00 18.
    body.append(char(rate & 0xff)).append(char(rate >> 8));
    body.append(char(frames & 0xff)).append(char(frames >> 8));
    body.append(tags);
    // The signature of an uncompressed movie and the version byte, 10, which Summary shows as "SWF
    // 10".
    QByteArray swf("FWS\x0a");
    // The 8 stands for signature, version and this length field itself. For the banner row that is
    // 8 + 11 + 4 + 11 = 34 bytes.
    const quint32 length = declaredLength >= 0 ? quint32(declaredLength) : quint32(8 + body.size());
    QByteArray len(4, '\0');
    qToLittleEndian(length, len.data());
    return swf + len + body;
}

// PlaceObject2 of character 1 at depth 1 (no matrix), ShowFrame, End.
const QByteArray ShowFrameEnd("\x85\x06\x02\x01\x00\x01\x00\x40\x00\x00\x00", 11);
// The whole frames sit in the high byte of the 8.8 number, the fraction in the low one.
constexpr quint16 Fps24 = 24 << 8;

// A tag with a short header: its code and body.
QByteArray Tag(int code, const QByteArray& body) {
    // The code takes the upper ten bits and the length the lower six. Code 26 with five bytes
    // gives 0x0685, written 85 06, as at the start of ShowFrameEnd. The body must stay under 63
    // bytes, since 63 announces a long header.
    QByteArray tag(2, '\0');
    qToLittleEndian(quint16(code << 6 | body.size()), tag.data());
    return tag + body;
}
// Code 0 with length 0. The explicit 2 is needed because a plain literal would end at its first
// zero byte and leave the array empty.
const QByteArray End("\x00\x00", 2);
// PlaceObject2 of character 1 at depth 1 with the given flags' first byte.
QByteArray Place2(quint8 flags) {
    // One flags byte, then depth 1 and character 1, each two bytes with the low one first.
    return Tag(26, QByteArray(1, char(flags)) + QByteArray("\x01\x00\x01\x00", 4));
}
// DefineSprite 2 of two frames holding `tags`, then its end tag.
QByteArray Sprite(const QByteArray& tags) {
    // The frame count of 2 is matched by two ShowFrame tags (code 1). The sprite needs an end tag
    // of its own, separate from the movie's, and everything together must fit Tag's short header.
    return Tag(39, QByteArray("\x02\x00\x02\x00", 4) + tags + Tag(1, {}) + Tag(1, {}) + End);
}

QByteArray Compressed(const QByteArray& fws) {
    // The first eight bytes of a compressed movie stay unpacked, so only what follows them is
    // compressed.
    QByteArray packed = qCompress(fws.mid(8)).mid(4); // zlib stream without Qt's size prefix
    // Keeps the version and the four length bytes. The length remains that of the unpacked movie,
    // which is what the format asks for.
    return "CWS" + fws.mid(3, 5) + packed;
}

} // namespace

class TestSwfMovie : public QObject {
    Q_OBJECT
private slots:
    void inspect_data();
    void inspect();
    void timelineOnly_data();
    void timelineOnly();
    void fileProblems();
    void swfPaths();
};

void TestSwfMovie::inspect_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("playable");
    QTest::addColumn<QString>("problem"); // a part of it
    QTest::addColumn<QString>("summary"); // when playable

    const QByteArray good = Movie(217, 153, Fps24, 48, ShowFrameEnd);
    QTest::newRow("banner") << good << true << QString() << "SWF 10, 217x153 px, 24 fps, 48 frames";
    QTest::newRow("zlib-compressed")
        << Compressed(good) << true << QString() << "SWF 10, 217x153 px, 24 fps, 48 frames";
    // 3F 03 is 0x033F: code 12 and length 63, so the real length, 3, follows in four bytes. "abc"
    // is a separate literal because its letters are hex digits and would be drawn into the \x00
    // before them. The row also covers the singular "1 frame".
    QTest::newRow("long tag header") << Movie(100, 50, 12 << 8, 1,
                                              QByteArray("\x3f\x03\x03\x00\x00\x00"
                                                         "abc",
                                                         9) +
                                                  ShowFrameEnd)
                                     << true << QString() << "SWF 10, 100x50 px, 12 fps, 1 frame";

    QTest::newRow("empty") << QByteArray("") << false << "empty file" << QString();
    QTest::newRow("a picture") << QByteArray("GIF89a\x01\x00\x01\x00") << false << "no SWF header"
                               << QString();
    QTest::newRow("header only") << QByteArray("FWS\x0a") << false << "no SWF header" << QString();
    QTest::newRow("length not the file's") << Movie(217, 153, Fps24, 48, ShowFrameEnd, 4000)
                                           << false << "the header says 4000 bytes" << QString();
    // Three bytes are gone, but the header still gives the full length, 34 against 31.
    QTest::newRow("cut short") << good.left(good.size() - 3) << false << "the header says"
                               << QString();
    // ShowFrame and End only: well-formed, with a frame to show, but no character is ever placed.
    QTest::newRow("nothing on the stage")
        << Movie(217, 153, 12 << 8, 1, QByteArray("\x40\x00\x00\x00", 4)) << false
        << "places nothing" << QString();
    QTest::newRow("no end tag") << Movie(217, 153, Fps24, 1, QByteArray("\x40\x00", 2)) << false
                                << "without an end tag" << QString();
    // The tag header declares five bytes and two follow, so a reader that trusted it would run
    // beyond the data.
    QTest::newRow("tag past the end")
        << Movie(217, 153, Fps24, 1, QByteArray("\x05\x00\x01\x02", 4)) << false << "past the end"
        << QString();
    QTest::newRow("no frame rate")
        << Movie(217, 153, 0, 48, ShowFrameEnd) << false << "frame rate of 0 fps" << QString();
    QTest::newRow("122 fps") << Movie(217, 153, 122 << 8, 48, ShowFrameEnd) << false
                             << "frame rate of 122 fps" << QString();
    QTest::newRow("no frames") << Movie(217, 153, Fps24, 0, ShowFrameEnd) << false << "no frames"
                               << QString();
    QTest::newRow("empty stage") << Movie(0, 153, Fps24, 1, ShowFrameEnd) << false
                                 << "stage of 0x153 px" << QString();
    QTest::newRow("huge stage") << Movie(5000, 153, Fps24, 1, ShowFrameEnd) << false
                                << "stage of 5000x153 px" << QString();
    // The last four bytes of a zlib stream are its checksum, so the sixth from the end lies in the
    // compressed data. Flipping all its bits guarantees a change whatever its value was.
    QByteArray damaged = Compressed(good);
    damaged[damaged.size() - 6] = char(~damaged[damaged.size() - 6]);
    QTest::newRow("zlib body damaged") << damaged << false << "damaged" << QString();
    // A fixed formula instead of a random source, so each run tests the same bytes.
    QByteArray random = good.left(8);
    for (int i = 0; i < 3000; ++i)
        random.append(char((i * 7919 + 13) % 251));
    // Puts the true length, 8 + 3000 = 3008, at offset 4, so the file is not refused for its
    // length and the noise itself gets read.
    qToLittleEndian(quint32(random.size()), random.data() + 4);
    // Every string contains the empty one, so any reason will do here; inspect still demands that
    // there is one.
    QTest::newRow("noise behind a header") << random << false << "" << QString();
}

void TestSwfMovie::inspect() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, playable);
    QFETCH(QString, problem);
    QFETCH(QString, summary);
    const SwfMovie movie = InspectSwf(bytes);
    QCOMPARE(movie.playable, playable);
    if (playable) {
        QVERIFY(movie.problem.isEmpty());
        // Being playable is not enough: the tags must really have been read, which the LZMA row of
        // timelineOnly_data shows is a separate matter.
        QVERIFY(movie.tagsChecked);
        QCOMPARE(movie.Summary(), summary);
    } else {
        QVERIFY2(!movie.problem.isEmpty(), "no reason given");
        QVERIFY2(movie.problem.contains(problem), qPrintable(movie.problem));
    }
}

// Each movie here is playable; the column says whether it runs on frames alone, with no scripts,
// buttons or clip events.
void TestSwfMovie::timelineOnly_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("timelineOnly");
    const QByteArray place = Place2(0x02); // a character, nothing else
    auto movie = [](const QByteArray& tags) { return Movie(217, 153, Fps24, 2, tags); };
    QTest::newRow("shapes placed frame by frame") << movie(ShowFrameEnd) << true;
    QTest::newRow("zlib-compressed") << Compressed(movie(ShowFrameEnd)) << true;
    QTest::newRow("a sprite of frames") << movie(Sprite(place) + ShowFrameEnd) << true;
    QTest::newRow("a sound") << movie(Tag(15, "\x01\x00\x00") + ShowFrameEnd) << true;
    QTest::newRow("a frame's script") << movie(Tag(12, "\x07\x00") + ShowFrameEnd) << false;
    // The script sits among the sprite's own tags and the movie's main list shows none, so the
    // check has to look inside sprites.
    QTest::newRow("a script in a sprite")
        << movie(Sprite(Tag(12, "\x07\x00")) + ShowFrameEnd) << false;
    QTest::newRow("a sprite's init script")
        << movie(Tag(59, "\x02\x00\x07\x00") + ShowFrameEnd) << false;
    QTest::newRow("script bytecode")
        << movie(Tag(82, "\x01\x00\x00\x00\x00") + ShowFrameEnd) << false;
    QTest::newRow("a button") << movie(Tag(7, "\x03\x00\x00\x00") + ShowFrameEnd) << false;
    QTest::newRow("a button with actions")
        << movie(Tag(34, "\x03\x00\x00\x00\x00\x00") + ShowFrameEnd) << false;
    // 0x82 is the plain 0x02 plus the bit for event scripts. The sprite row above accepts 0x02, so
    // that one bit decides.
    QTest::newRow("a clip with event scripts") << movie(Place2(0x82) + ShowFrameEnd) << false;
    QTest::newRow("a clip with event scripts in a sprite")
        << movie(Sprite(Place2(0x82)) + ShowFrameEnd) << false;
    QTest::newRow("a sprite cut short")
        << movie(Tag(39, "\x02\x00\x02\x00\x40") + ShowFrameEnd) << false;
    QByteArray lzma = movie(ShowFrameEnd);
    // Turns the signature into ZWS, the mark of an LZMA body, without packing anything. The movie
    // must still count as playable, but with its tags unread it may not be called timeline-only.
    lzma[0] = 'Z';
    QTest::newRow("LZMA, tags unread") << lzma << false;
}

void TestSwfMovie::timelineOnly() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, timelineOnly);
    const SwfMovie movie = InspectSwf(bytes);
    // Checked first, so a row whose bytes are refused fails with the reason instead of passing as
    // "not timeline-only".
    QVERIFY2(movie.playable, qPrintable(movie.problem));
    QCOMPARE(movie.timelineOnly, timelineOnly);
}

// Goes from a missing path to a good file, then takes read permission from that same file, so the
// last answer can come only from its mode.
void TestSwfMovie::fileProblems() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QCOMPARE(InspectSwfFile(dir.filePath(QStringLiteral("none.swf"))).problem,
             QStringLiteral("not found"));
    QCOMPARE(InspectSwfFile(dir.path()).problem, QStringLiteral("not a file"));
    QFile empty(dir.filePath(QStringLiteral("empty.swf")));
    // Opening for writing creates the file, and closing it at once leaves it with zero bytes.
    QVERIFY(empty.open(QIODevice::WriteOnly));
    empty.close();
    QCOMPARE(InspectSwfFile(empty.fileName()).problem, QStringLiteral("empty file"));
    QFile good(dir.filePath(QStringLiteral("good.swf")));
    QVERIFY(good.open(QIODevice::WriteOnly));
    good.write(Movie(217, 153, Fps24, 48, ShowFrameEnd));
    // Flushes the movie to disk; otherwise the file could still be short when it is inspected.
    good.close();
    QVERIFY(InspectSwfFile(good.fileName()).playable);
    if (::geteuid() != 0) { // root reads it whatever its mode
        QVERIFY(good.setPermissions(QFileDevice::WriteOwner));
        QCOMPARE(InspectSwfFile(good.fileName()).problem, QStringLiteral("not readable"));
    }
}

// Only the ending counts, in any case of letters: no file is created at these paths, and a file
// named just "swf", without the dot, does not qualify.
void TestSwfMovie::swfPaths() {
    QVERIFY(IsSwfPath(QStringLiteral("/usr/lib/kiosk/循环播放.swf")));
    QVERIFY(IsSwfPath(QStringLiteral("/srv/BANNER.SWF")));
    QVERIFY(IsSwfPath(QStringLiteral("/srv/banner.Swf")));
    QVERIFY(!IsSwfPath(QStringLiteral("/srv/banner.swf.html")));
    QVERIFY(!IsSwfPath(QStringLiteral("/srv/swf")));
}

QTEST_APPLESS_MAIN(TestSwfMovie)
#include "test_swf_movie.moc"
