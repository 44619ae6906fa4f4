/*
 * Converts a picture to the pixel format its file type needs, writes it, then reads the file back
 * and tests what was stored. A path joins the written list only after its last check has passed; a
 * failure adds a message to the error list and ends that one call, so later pictures are still
 * attempted. Raw bytes take a shorter way: they are written to the path as given and not read
 * back.
 */
#include "ArtWriter.h"

#include <QFile>
#include <QImageReader>

namespace {

constexpr int kJpegQuality = 92;

bool hasTranslucentPixel(const QImage& image) {
    // ARGB32 gives one QRgb per pixel in each scan line, which the cast below relies on; a source
    // without alpha converts to 255 throughout.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x) {
            if (qAlpha(line[x]) != 255) {
                return true;
            }
        }
    }
    return false;
}

// Bits per pixel from the BITMAPINFOHEADER: the kiosk's glyph loader expects 24.
int bmpBitCount(const QByteArray& bytes) {
    // The 16-bit count sits at offset 28, low byte first, so 30 bytes are needed: 0x18 0x00 gives
    // 24. The unsigned casts keep a byte above 127 from turning negative.
    if (bytes.size() < 30 || !bytes.startsWith("BM")) {
        return -1;
    }
    return static_cast<unsigned char>(bytes[28]) | (static_cast<unsigned char>(bytes[29]) << 8);
}

} // namespace

ArtWriter::ArtWriter(const QDir& dir) : m_dir(dir) {}

void ArtWriter::save(const QString& fileName, const QImage& image, QSize expectedSize,
                     Format format) {
    const QString path = m_dir.filePath(fileName);
    // Checked before writing, so a wrongly drawn picture leaves an earlier file of that name
    // untouched.
    if (image.size() != expectedSize) {
        m_errors << QStringLiteral("%1: drawn %2x%3, expected %4x%5")
                        .arg(fileName)
                        .arg(image.width())
                        .arg(image.height())
                        .arg(expectedSize.width())
                        .arg(expectedSize.height());
        return;
    }
    bool ok = false;
    switch (format) {
    case Format::Jpeg:
        ok = image.convertToFormat(QImage::Format_RGB32).save(path, "JPG", kJpegQuality);
        break;
    case Format::OpaquePng:
        ok = image.convertToFormat(QImage::Format_RGB888).save(path, "PNG");
        break;
    case Format::AlphaPng:
        ok = image.convertToFormat(QImage::Format_ARGB32).save(path, "PNG");
        break;
    case Format::Bmp24:
        ok = image.convertToFormat(QImage::Format_RGB888).save(path, "BMP");
        break;
    }
    if (!ok) {
        m_errors << QStringLiteral("%1: cannot write").arg(path);
        return;
    }
    verify(path, expectedSize, format);
}

void ArtWriter::saveBytes(const QString& filePath, const QByteArray& bytes) {
    QFile file(filePath);
    // A short write counts as a failure, just like a file that cannot be opened.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(bytes) != bytes.size()) {
        m_errors << QStringLiteral("%1: cannot write").arg(filePath);
        return;
    }
    m_written << filePath;
}

void ArtWriter::verify(const QString& path, QSize expectedSize, Format format) {
    QImageReader reader(path);
    const QImage back = reader.read();
    if (back.isNull()) {
        m_errors << QStringLiteral("%1: unreadable: %2").arg(path, reader.errorString());
        return;
    }
    if (back.size() != expectedSize) {
        m_errors << QStringLiteral("%1: reads back at a wrong size").arg(path);
        return;
    }
    switch (format) {
    case Format::Jpeg:
        break;
    case Format::OpaquePng:
        if (hasTranslucentPixel(back)) {
            m_errors << QStringLiteral("%1: glyph is not opaque").arg(path);
            return;
        }
        break;
    case Format::AlphaPng:
        // This tests the pixel format only: a picture whose pixels are all opaque still passes if
        // it kept its channel.
        if (!back.hasAlphaChannel()) {
            m_errors << QStringLiteral("%1: lost its alpha channel").arg(path);
            return;
        }
        break;
    // The depth stored in the file is read from its header, since the decoded image may use
    // another one.
    case Format::Bmp24: {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly) || bmpBitCount(file.read(30)) != 24) {
            m_errors << QStringLiteral("%1: not a 24-bit bitmap").arg(path);
            return;
        }
        break;
    }
    }
    m_written << path;
}
