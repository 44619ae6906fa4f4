/*
 * Supplies the drawing tools that the pictures share: fonts, canvases, colour mixing, text
 * outlines, shadows, plates and ornaments. The path functions return shapes and draw nothing, so a
 * caller can give one path first to drawSoftShadow and then to drawOutlined. The drawing functions
 * save the painter's state and restore it before returning, so pen, brush, clip and transform are
 * left as they were. They set no render hints themselves, so a new painter should go through
 * prepare() once before it is used.
 */
#include "Painting.h"

#include <QFontInfo>
#include <QLinearGradient>
#include <QPainterPathStroker>
#include <QRadialGradient>
#include <QtMath>

namespace art {

QString familyName(Face face) {
    switch (face) {
    case Face::Sans:
        return QStringLiteral("Noto Sans CJK SC");
    case Face::Serif:
        return QStringLiteral("Noto Serif CJK SC");
    }
    // Reached only by a value outside the enumeration; the empty name then leaves the choice of
    // font to Qt.
    return {};
}

QFont cjkFont(Face face, int pixelSize, QFont::Weight weight) {
    QFont font(familyName(face));
    // Pixels rather than points, so that the text keeps its size in the picture whatever
    // resolution the paint device reports.
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    font.setHintingPreference(QFont::PreferFullHinting);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

// Qt silently puts another font in place of a missing one. QFontInfo tells which font was really
// matched, so a different family name means the wanted one is not there. The size of 20 only
// serves the query.
bool fontIsAvailable(Face face) {
    const QFontInfo info(cjkFont(face, 20));
    return info.family() == familyName(face);
}

QImage makeCanvas(QSize size, const QColor& fill) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it has to be filled before anything translucent is
    // blended onto it.
    image.fill(fill);
    return image;
}

void prepare(QPainter& painter) {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
}

// Blends each channel in a straight line, alpha included: t = 0 gives a, t = 1 gives b. A channel
// of 100 mixed with white at 0.75 becomes 100 + 155 x 0.75, about 216. t is not clamped, so
// callers keep it between 0 and 1.
QColor mix(const QColor& a, const QColor& b, qreal t) {
    return QColor::fromRgbF(static_cast<float>(a.redF() + (b.redF() - a.redF()) * t),
                            static_cast<float>(a.greenF() + (b.greenF() - a.greenF()) * t),
                            static_cast<float>(a.blueF() + (b.blueF() - a.blueF()) * t),
                            static_cast<float>(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

// Light comes from the upper left: a raised plate has light top and left edges and dark bottom and
// right ones, and a sunken plate swaps them. edge must not exceed half the shorter side, or the
// inner corners would cross over.
void drawBevelPlate(QPainter& p, const QRectF& r, const QColor& face, Relief relief, qreal edge) {
    p.save();
    p.setPen(Qt::NoPen);
    const QColor light = mix(face, Qt::white, 0.75);
    const QColor dark = mix(face, Qt::black, 0.45);
    const QColor topLeft = relief == Relief::Raised ? light : dark;
    const QColor bottomRight = relief == Relief::Raised ? dark : light;

    QLinearGradient body(r.topLeft(), r.bottomLeft());
    switch (relief) {
    case Relief::Raised:
        body.setColorAt(0.0, mix(face, Qt::white, 0.35));
        body.setColorAt(0.5, face);
        body.setColorAt(1.0, mix(face, Qt::black, 0.10));
        break;
    case Relief::Sunken:
        body.setColorAt(0.0, mix(face, Qt::black, 0.18));
        body.setColorAt(1.0, mix(face, Qt::white, 0.10));
        break;
    }
    // The body covers the whole rectangle, and the edges are then painted over its border.
    p.fillRect(r, body);

    // Edges as mitred trapezoids so that the corners meet on the diagonal, like a real bevel.
    const qreal l = r.left(), t = r.top(), rr = r.right(), b = r.bottom();
    // For a plate of 100 x 40 at the origin with edge 3, this one runs from (0, 0) and (100, 0) in
    // to (97, 3) and (3, 3). The left and right edges share those slanted sides.
    QPolygonF top{{l, t}, {rr, t}, {rr - edge, t + edge}, {l + edge, t + edge}};
    QPolygonF left{{l, t}, {l + edge, t + edge}, {l + edge, b - edge}, {l, b}};
    QPolygonF bottom{{l, b}, {l + edge, b - edge}, {rr - edge, b - edge}, {rr, b}};
    QPolygonF right{{rr, t}, {rr, b}, {rr - edge, b - edge}, {rr - edge, t + edge}};
    p.setBrush(topLeft);
    p.drawPolygon(top);
    p.drawPolygon(left);
    p.setBrush(bottomRight);
    p.drawPolygon(bottom);
    p.drawPolygon(right);
    p.restore();
}

void drawChevronTile(QPainter& p, const QRectF& r, Direction direction) {
    p.save();
    QLinearGradient green(r.topLeft(), r.bottomLeft());
    green.setColorAt(0.0, QColor(0x6c, 0xd0, 0x5a));
    green.setColorAt(0.5, QColor(0x2f, 0xa3, 0x3a));
    green.setColorAt(1.0, QColor(0x1a, 0x74, 0x24));
    p.fillRect(r, green);
    p.setPen(QPen(QColor(255, 255, 255, 150), 1));
    // The half-pixel shift puts a line of width 1 onto a single row or column of pixels when r has
    // whole coordinates. Without it, antialiasing would spread the line over two paler ones.
    p.drawLine(QPointF(r.left() + 0.5, r.top() + 0.5), QPointF(r.right() - 0.5, r.top() + 0.5));
    p.drawLine(QPointF(r.left() + 0.5, r.top() + 0.5), QPointF(r.left() + 0.5, r.bottom() - 0.5));
    p.setPen(QPen(QColor(0x0c, 0x45, 0x12), 1));
    p.drawLine(QPointF(r.left() + 0.5, r.bottom() - 0.5),
               QPointF(r.right() - 0.5, r.bottom() - 0.5));
    p.drawLine(QPointF(r.right() - 0.5, r.top() + 0.5), QPointF(r.right() - 0.5, r.bottom() - 0.5));

    const QPointF c = r.center();
    // Both measures come from the height alone, so a wide tile does not stretch the arrow. A tile
    // 50 high gives h = 11 and w = 8.8; pointing left, the arms start 4.4 right of the centre and
    // the tip lies 5.28 left of it. Up and Down use h across and w along.
    const qreal h = r.height() * 0.22;
    const qreal w = h * 0.8;
    QPolygonF chevron;
    switch (direction) {
    case Direction::Left:
        chevron << QPointF(c.x() + w * 0.5, c.y() - h) << QPointF(c.x() - w * 0.6, c.y())
                << QPointF(c.x() + w * 0.5, c.y() + h);
        break;
    case Direction::Right:
        chevron << QPointF(c.x() - w * 0.5, c.y() - h) << QPointF(c.x() + w * 0.6, c.y())
                << QPointF(c.x() - w * 0.5, c.y() + h);
        break;
    case Direction::Up:
        chevron << QPointF(c.x() - h, c.y() + w * 0.5) << QPointF(c.x(), c.y() - w * 0.6)
                << QPointF(c.x() + h, c.y() + w * 0.5);
        break;
    case Direction::Down:
        chevron << QPointF(c.x() - h, c.y() - w * 0.5) << QPointF(c.x(), c.y() + w * 0.6)
                << QPointF(c.x() + h, c.y() - w * 0.5);
        break;
    }
    // The lower bound keeps the arrow readable on small tiles: 50 high gives 6.5, while 16 high
    // would give 2.08 and gets 2.5.
    const qreal stroke = qMax(2.5, r.height() * 0.13);
    p.setBrush(Qt::NoBrush);
    // A wider, slightly shifted dark stroke goes first, so that a rim of it stays visible around
    // the white one.
    p.setPen(QPen(QColor(0x10, 0x50, 0x18, 160), stroke + 1.5, Qt::SolidLine, Qt::RoundCap,
                  Qt::RoundJoin));
    p.drawPolyline(chevron.translated(0.6, 0.8));
    p.setPen(QPen(Qt::white, stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(chevron);
    p.restore();
}

void drawLightStrip(QPainter& p, const QRectF& r) {
    p.save();
    QLinearGradient strip(r.topLeft(), r.bottomLeft());
    strip.setColorAt(0.0, QColor(0xfd, 0xfd, 0xfb));
    strip.setColorAt(0.55, QColor(0xf0, 0xf0, 0xea));
    strip.setColorAt(1.0, QColor(0xd6, 0xd6, 0xce));
    p.fillRect(r, strip);
    p.setPen(QPen(QColor(0x9a, 0x9a, 0x92), 1));
    p.drawLine(QPointF(r.left(), r.bottom() - 0.5), QPointF(r.right(), r.bottom() - 0.5));
    p.drawLine(QPointF(r.right() - 0.5, r.top()), QPointF(r.right() - 0.5, r.bottom()));
    // White comes last, so it wins the upper right corner, which the grey side line also touches.
    p.setPen(QPen(Qt::white, 1));
    p.drawLine(QPointF(r.left(), r.top() + 0.5), QPointF(r.right(), r.top() + 0.5));
    p.restore();
}

// Spreads the text over the full width by giving each character an equal cell: four characters in
// 120 pixels stand in cells of 30. Characters are counted as UTF-16 units, so the text must hold
// only characters that take one unit, as common Chinese ones do.
void drawSpreadText(QPainter& p, const QRectF& r, const QString& text, const QFont& font,
                    const QColor& color) {
    const qsizetype n = text.size();
    // Also keeps the cell width below from being divided by zero.
    if (n == 0) {
        return;
    }
    p.save();
    p.setFont(font);
    p.setPen(color);
    const qreal cell = r.width() / static_cast<qreal>(n);
    for (qsizetype i = 0; i < n; ++i) {
        const QRectF box(r.left() + cell * static_cast<qreal>(i), r.top(), cell, r.height());
        p.drawText(box, Qt::AlignCenter, text.mid(i, 1));
    }
    p.restore();
}

QPainterPath centredTextPath(const QString& text, const QFont& font, const QRectF& box,
                             qreal letterSpacing) {
    QFont spaced = font;
    // With 0 the spacing already set on the caller's font stays in force.
    if (letterSpacing != 0.0) {
        spaced.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    }
    QPainterPath path;
    // The position is provisional: the baseline starts at the origin, and the shift below moves
    // the finished outline. Nothing is scaled or wrapped, so text larger than the box sticks out
    // evenly on both sides.
    path.addText(0, 0, spaced, text);
    // The ink box, not the font metrics (nor the trailing letter spacing), so that CJK text
    // sits in the optical middle of the box.
    path.translate(box.center() - path.boundingRect().center());
    return path;
}

// Slants a path about its own centre, so that it stays in place. Positive shear leans it to the
// right: with 0.2, a point 20 above the centre moves 4 to the right and one 20 below moves 4 to
// the left.
QPainterPath obliqued(const QPainterPath& path, qreal shear) {
    const QPointF c = path.boundingRect().center();
    QTransform t;
    // Qt applies these steps to the points in reverse: centre to the origin, shear, then back.
    t.translate(c.x(), c.y());
    t.shear(-shear, 0);
    t.translate(-c.x(), -c.y());
    return t.map(path);
}

void drawOutlined(QPainter& p, const QPainterPath& path, const QBrush& fill, const QColor& outline,
                  qreal outlineWidth) {
    p.save();
    // The stroke is centred on the path's edge, and the fill then covers its inner half. An opaque
    // fill thus keeps the letters at full weight, and a width of 2.5 shows as 1.25 outside them.
    // Filling first would let the outline eat into thin strokes.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(outline, outlineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(path);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawPath(path);
    p.restore();
}

// Imitates a blur with stacked strokes. Call it before drawing the object itself, which then
// covers the middle. With spread 0 only the solid core is painted.
void drawSoftShadow(QPainter& p, const QPainterPath& shape, const QPointF& offset,
                    const QColor& color, int spread) {
    p.save();
    const QPainterPath moved = shape.translated(offset);
    p.setBrush(Qt::NoBrush);
    for (int i = spread; i >= 1; --i) {
        QColor c = color;
        // Every stroke gets an equal share of the alpha, and they add up near the edge. With
        // spread 3 the strokes reach 3, 2 and 1 pixels out, so a point half a pixel outside lies
        // under three layers and one at 2.5 under a single layer.
        c.setAlphaF(color.alphaF() / static_cast<float>(spread + 1));
        p.setPen(QPen(c, 2.0 * i, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(moved);
    }
    QColor core = color;
    core.setAlphaF(color.alphaF() / 2.0f);
    p.setPen(Qt::NoPen);
    p.setBrush(core);
    p.drawPath(moved);
    p.restore();
}

QPainterPath trianglePath(const QRectF& r, Direction direction) {
    QPolygonF tri;
    switch (direction) {
    case Direction::Up:
        tri << QPointF(r.center().x(), r.top()) << r.bottomRight() << r.bottomLeft();
        break;
    case Direction::Down:
        tri << r.topLeft() << r.topRight() << QPointF(r.center().x(), r.bottom());
        break;
    case Direction::Left:
        tri << QPointF(r.left(), r.center().y()) << r.topRight() << r.bottomRight();
        break;
    case Direction::Right:
        tri << r.topLeft() << QPointF(r.right(), r.center().y()) << r.bottomLeft();
        break;
    }
    QPainterPath path;
    path.addPolygon(tri);
    // addPolygon() leaves the outline open; closing it gives a stroked triangle its third side.
    path.closeSubpath();
    return path;
}

void drawRosette(QPainter& p, const QPointF& centre, qreal radius, const QColor& gold,
                 const QColor& deep) {
    p.save();
    // From here on the centre is the origin and lengths are multiples of radius, so the ornament
    // scales as a whole. Allow 1.6 x radius around it for the halo.
    p.translate(centre);

    // Soft halo of light behind the ornament.
    QRadialGradient halo(QPointF(0, 0), radius * 1.6);
    QColor haloCore = mix(gold, Qt::white, 0.5);
    haloCore.setAlpha(110);
    QColor haloEdge = gold;
    haloEdge.setAlpha(0);
    halo.setColorAt(0.0, haloCore);
    halo.setColorAt(1.0, haloEdge);
    p.setPen(Qt::NoPen);
    p.setBrush(halo);
    p.drawEllipse(QPointF(0, 0), radius * 1.6, radius * 1.6);

    // Sixteen rays.
    QColor ray = mix(gold, Qt::white, 0.3);
    ray.setAlpha(120);
    p.setBrush(ray);
    for (int i = 0; i < 16; ++i) {
        p.save();
        // Sixteen steps of 22.5 degrees make a full turn. The extra 11.25 puts the rays at odd
        // multiples of 11.25, which never meet the petals' multiples of 30. Saving and restoring
        // in each pass keeps the turns from adding up.
        p.rotate(22.5 * i + 11.25);
        QPolygonF wedge{{0, -radius * 0.55},
                        {radius * 0.05, -radius * 0.6},
                        {0, -radius * 1.22},
                        {-radius * 0.05, -radius * 0.6}};
        p.drawPolygon(wedge);
        p.restore();
    }

    // One gradient serves both rings and petals. It turns with the painter, so the rings shade
    // from top to bottom while every petal is light at its tip and close to plain gold at its
    // root.
    QLinearGradient metal(QPointF(0, -radius), QPointF(0, radius));
    metal.setColorAt(0.0, mix(gold, Qt::white, 0.55));
    metal.setColorAt(0.45, gold);
    metal.setColorAt(1.0, mix(gold, deep, 0.45));

    // Outer ring.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QBrush(metal), radius * 0.07));
    p.drawEllipse(QPointF(0, 0), radius * 0.92, radius * 0.92);
    p.setPen(QPen(QBrush(metal), radius * 0.025));
    p.drawEllipse(QPointF(0, 0), radius * 0.8, radius * 0.8);

    // Twelve petals.
    for (int i = 0; i < 12; ++i) {
        p.save();
        p.rotate(30.0 * i);
        QPainterPath petal;
        // The right side runs from root to tip and the left side mirrors it back. The root at 0.18
        // x radius is later hidden by the boss, which reaches 0.2.
        petal.moveTo(0, -radius * 0.18);
        petal.cubicTo(radius * 0.2, -radius * 0.35, radius * 0.12, -radius * 0.62, 0,
                      -radius * 0.72);
        petal.cubicTo(-radius * 0.12, -radius * 0.62, -radius * 0.2, -radius * 0.35, 0,
                      -radius * 0.18);
        p.setPen(QPen(mix(gold, deep, 0.6), radius * 0.015));
        p.setBrush(metal);
        p.drawPath(petal);
        p.restore();
    }

    // Centre boss.
    QRadialGradient boss(QPointF(-radius * 0.06, -radius * 0.08), radius * 0.24);
    boss.setColorAt(0.0, mix(gold, Qt::white, 0.8));
    boss.setColorAt(0.6, gold);
    boss.setColorAt(1.0, mix(gold, deep, 0.5));
    p.setPen(QPen(mix(gold, deep, 0.6), radius * 0.02));
    p.setBrush(boss);
    p.drawEllipse(QPointF(0, 0), radius * 0.2, radius * 0.2);
    p.restore();
}

void drawMeanderBand(QPainter& p, const QRectF& band, const QColor& line) {
    p.save();
    // Cuts off the last figure where the band's width is not a whole number of cells.
    p.setClipRect(band);
    const qreal h = band.height();
    const qreal cell = h * 1.2;
    const qreal s = h / 6.0; // grid step of the key figure
    p.setPen(QPen(line, qMax(1.0, s * 0.9), Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.setBrush(Qt::NoBrush);
    for (qreal x = band.left(); x < band.right(); x += cell) {
        const qreal y = band.top();
        QPolygonF key{{x + s * 0.5, y + s * 5.5}, {x + s * 0.5, y + s * 0.5},
                      {x + s * 5.0, y + s * 0.5}, {x + s * 5.0, y + s * 4.0},
                      {x + s * 2.0, y + s * 4.0}, {x + s * 2.0, y + s * 2.2},
                      {x + s * 3.4, y + s * 2.2}};
        p.drawPolyline(key);
        // The base line ends where the next figure starts, which joins the figures into one
        // running pattern.
        p.drawLine(QPointF(x + s * 0.5, y + s * 5.5), QPointF(x + cell + s * 0.5, y + s * 5.5));
    }
    p.restore();
}

// origin is the start of the main spiral, not a corner: at scale 1 the tails reach from 46 left of
// it to 100 right. The pen is scaled too, so its 3.2 becomes 4.48 at scale 1.4.
void drawCloudScroll(QPainter& p, const QPointF& origin, qreal scale, const QColor& color) {
    p.save();
    p.translate(origin);
    p.scale(scale, scale);
    QPainterPath cloud;
    // Main spiral.
    cloud.moveTo(0, 0);
    cloud.cubicTo(0, -14, 22, -16, 24, -2);
    cloud.cubicTo(26, 10, 10, 12, 8, 2);
    cloud.cubicTo(7, -4, 15, -5, 16, 0);
    // Second lobe and tail.
    cloud.moveTo(24, -2);
    cloud.cubicTo(30, -20, 56, -20, 58, -4);
    cloud.cubicTo(60, 8, 46, 10, 44, 2);
    cloud.moveTo(58, -4);
    cloud.cubicTo(70, -8, 84, 0, 100, 4);
    cloud.moveTo(0, 0);
    cloud.cubicTo(-10, 8, -30, 10, -46, 6);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(color, 3.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(cloud);
    p.restore();
}

} // namespace art
