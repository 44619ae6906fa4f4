#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRectF>
#include <QString>

// Drawing helpers shared by every picture of the kiosk: CJK fonts, bevelled plates, the
// chevron tiles of the side panel and text effects.
namespace art {

// The office the deployment presents; the sample pages use the same name.
inline QString officeName() {
    return QStringLiteral("岚川市松霖区青禾街道办事处");
}
inline QString makerName() {
    return QStringLiteral("岚川市澄拓软件开发有限公司");
}

enum class Face { Sans, Serif };
enum class Relief { Raised, Sunken };
enum class Direction { Left, Right, Up, Down };

// Names of the families artgen insists on; a fallback font would silently change every caption.
QString familyName(Face face);
QFont cjkFont(Face face, int pixelSize, QFont::Weight weight = QFont::Bold);
bool fontIsAvailable(Face face);

QImage makeCanvas(QSize size, const QColor& fill);
void prepare(QPainter& painter);

QColor mix(const QColor& a, const QColor& b, qreal t);

// A plate with light top-left and dark bottom-right edges (or the reverse when sunken).
void drawBevelPlate(QPainter& p, const QRectF& r, const QColor& face, Relief relief,
                    qreal edge = 2.0);

// Green tile with a white chevron, the pointer of the back, help and link glyphs.
void drawChevronTile(QPainter& p, const QRectF& r, Direction direction);

// The light strip beside a chevron tile on which a glyph's word stands.
void drawLightStrip(QPainter& p, const QRectF& r);

// Draws the characters of `text` spread evenly over `r` (first and last centred at the
// quarter points for two characters), as the side-panel words are set.
void drawSpreadText(QPainter& p, const QRectF& r, const QString& text, const QFont& font,
                    const QColor& color);

// Path of `text` centred in `box` on its optical middle (cap height, not the font's ascent).
QPainterPath centredTextPath(const QString& text, const QFont& font, const QRectF& box,
                             qreal letterSpacing = 0.0);

// Shears a path about the middle of its box, the oblique used in place of a missing CJK italic.
QPainterPath obliqued(const QPainterPath& path, qreal shear);

// Fills a path with `fill` over an outline of `outlineWidth` in `outline`.
void drawOutlined(QPainter& p, const QPainterPath& path, const QBrush& fill, const QColor& outline,
                  qreal outlineWidth);

// A soft drop shadow approximated by stacked, widening translucent strokes (QPainter has no
// blur); deterministic, unlike a graphics-effect pass.
void drawSoftShadow(QPainter& p, const QPainterPath& shape, const QPointF& offset,
                    const QColor& color, int spread);

// Filled triangle pointing in `direction`, inscribed in `r`.
QPainterPath trianglePath(const QRectF& r, Direction direction);

// Ornamental rosette of petals and rings: the emblem-free centrepiece of the headers.
void drawRosette(QPainter& p, const QPointF& centre, qreal radius, const QColor& gold,
                 const QColor& deep);

// Band of a repeated key (meander) pattern, the traditional border under the headers.
void drawMeanderBand(QPainter& p, const QRectF& band, const QColor& line);

// A stylised auspicious cloud, a spiral with a trailing tail.
void drawCloudScroll(QPainter& p, const QPointF& origin, qreal scale, const QColor& color);

} // namespace art
