#pragma once

#include <QByteArray>
#include <QDir>
#include <QImage>
#include <QString>
#include <QStringList>

// Writes the generated pictures and checks each file as the kiosk will read it back, so a
// wrong size, a lost alpha or a 32-bit bitmap is caught here and not on the kiosk's screen.
class ArtWriter {
public:
    enum class Format {
        Jpeg,      // photographic backgrounds
        OpaquePng, // glyphs: the speed buttons show them without a mask
        AlphaPng,  // icons that stand on differing grounds
        Bmp24,     // glyph files the kiosk loads from its content directory
    };

    explicit ArtWriter(const QDir& dir);

    void save(const QString& fileName, const QImage& image, QSize expectedSize, Format format);
    void saveBytes(const QString& filePath, const QByteArray& bytes);

    const QStringList& errors() const { return m_errors; }
    const QStringList& written() const { return m_written; }

private:
    void verify(const QString& path, QSize expectedSize, Format format);

    QDir m_dir;
    QStringList m_errors;
    QStringList m_written;
};
