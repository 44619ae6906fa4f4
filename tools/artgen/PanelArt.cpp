/*
 * Paints the kiosk's side panel, the button glyphs that go with it and the links bar. Each picture
 * is built on its own QImage, from the ground up to the details, and the painter is ended before
 * the image is returned. The side panel has to be drawn before a home glyph, because drawHomeGlyph
 * cuts its ground out of the finished panel picture. The glyphs made of a chevron tile and a word
 * share chevronGlyph, and no state is kept between calls.
 */
#include "PanelArt.h"

#include "Painting.h"

#include <QLinearGradient>
#include <QRadialGradient>
#include <QtMath>

using namespace art;

namespace {

constexpr QSize kSidePanelSize(95, 768);
// Where the home button's glyph lies over the panel picture (panel edge, right-aligned picture
// and the button's centring taken into account).
constexpr QPoint kHomeGlyphOrigin(4, 80);
// The positions in drawHomeGlyph are laid out for this size. With the origin above, the cut covers
// x 4 to 87 and y 80 to 159, which stays inside the panel.
constexpr QSize kHomeGlyphSize(84, 80);

const QColor kBarBlue(0x12, 0x24, 0x6e);
const QColor kWordYellow(0xff, 0xe0, 0x2a);
const QColor kWordGrey(0x5a, 0x5a, 0x5a);

// Each radius is drawn twice, a pale ring and then a thinner dark one shifted down and right,
// which gives an embossed look. The dark alpha is a third by integer division, so 46 gives 15.
void drawRingCluster(QPainter& p, const QPointF& centre, std::initializer_list<qreal> radii,
                     int alpha) {
    p.save();
    p.setBrush(Qt::NoBrush);
    for (const qreal r : radii) {
        p.setPen(QPen(QColor(255, 255, 250, alpha), 1.6));
        p.drawEllipse(centre, r, r);
        p.setPen(QPen(QColor(60, 70, 50, alpha / 3), 1.0));
        p.drawEllipse(centre + QPointF(0.8, 1.0), r, r);
    }
    p.restore();
}

// The tile takes the left edge and the strip the rest. For 90 by 28 with a tile of 28 the strip is
// 62 wide, and an inset of 4 at both ends leaves 54 for the word. Passing the height as tileWidth
// makes the tile square.
QImage chevronGlyph(QSize size, Direction direction, int tileWidth, const QString& word,
                    const QFont& font, const QColor& wordColour, qreal wordInset) {
    QImage image = makeCanvas(size, Qt::white);
    QPainter p(&image);
    prepare(p);
    const QRectF tile(0, 0, tileWidth, size.height());
    const QRectF strip(tileWidth, 0, size.width() - tileWidth, size.height());
    drawLightStrip(p, strip);
    drawChevronTile(p, tile, direction);
    drawSpreadText(p, strip.adjusted(wordInset, 0, -wordInset, 0), word, font, wordColour);
    p.end();
    return image;
}

void drawArrowRing(QPainter& p, const QPointF& c, qreal radius) {
    // Three arcs, each ending in a head that points at the tail of the next: arrows that chase
    // one another round the circle.
    const qreal stroke = radius * 0.34;
    const QRectF circle(c.x() - radius, c.y() - radius, 2 * radius, 2 * radius);
    for (int i = 0; i < 3; ++i) {
        // The arcs run from 94 to 22, 214 to 142 and 334 to 262 degrees. Each covers 72 of its 120
        // degrees; the other 48 hold the head and a gap before the next tail.
        const qreal start = 90.0 + i * 120.0 + 4.0; // Qt angles: counter-clockwise degrees
        const qreal span = -72.0;                   // clockwise
        QPainterPath arc;
        // arcTo joins the current point to the arc with a line, so without this move the arc would
        // drag a line from the path's origin.
        arc.arcMoveTo(circle, start);
        arc.arcTo(circle, start, span);

        const qreal endDeg = start + span;
        const qreal endRad = qDegreesToRadians(endDeg);
        // The point of the head lies on the circle, 0.5 radian or about 29 degrees clockwise past
        // the arc's end. The sine is subtracted because y grows downwards.
        const QPointF tip(c.x() + radius * std::cos(endRad - 0.5),
                          c.y() - radius * std::sin(endRad - 0.5));
        const QPointF base(c.x() + radius * std::cos(endRad), c.y() - radius * std::sin(endRad));
        const QPointF radial(std::cos(endRad), -std::sin(endRad));
        const qreal half = stroke * 1.3;
        QPainterPath head;
        head.moveTo(base + radial * half);
        head.lineTo(tip);
        head.lineTo(base - radial * half);
        head.closeSubpath();

        QPainterPathStroker stroker;
        stroker.setWidth(stroke);
        stroker.setCapStyle(Qt::FlatCap);
        // Band and head become one outline, so the dark pen runs round the whole arrow and leaves
        // no seam where they meet.
        QPainterPath arrow = stroker.createStroke(arc).united(head).simplified();

        drawSoftShadow(p, arrow, QPointF(1.2, 1.5), QColor(20, 40, 10, 150), 2);
        // The gradient spans the whole circle, not one arrow, so the three arrows seem lit by one
        // light from above.
        QLinearGradient green(c.x(), c.y() - radius, c.x(), c.y() + radius);
        green.setColorAt(0.0, QColor(0x8c, 0xe6, 0x6a));
        green.setColorAt(0.5, QColor(0x2e, 0xb0, 0x3c));
        green.setColorAt(1.0, QColor(0x16, 0x78, 0x22));
        p.save();
        p.setPen(QPen(QColor(0x0c, 0x4a, 0x12), 1.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(green);
        p.drawPath(arrow);
        p.restore();
    }
}

void drawYellowDisc(QPainter& p, const QPointF& c, qreal r, const QColor& core, const QColor& rim) {
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 70));
    p.drawEllipse(c + QPointF(1.2, 1.6), r, r);
    // The highlight sits up and to the left. The lower right edge is about 1.53 r away from it,
    // beyond the gradient's 1.4 r, and so takes the plain rim colour.
    QRadialGradient fill(c - QPointF(r * 0.35, r * 0.4), r * 1.4);
    fill.setColorAt(0.0, mix(core, Qt::white, 0.75));
    fill.setColorAt(0.45, core);
    fill.setColorAt(1.0, rim);
    p.setPen(QPen(mix(rim, Qt::black, 0.4), 1.2));
    p.setBrush(fill);
    p.drawEllipse(c, r, r);
    p.restore();
}

// Small up-and-down arrow: the hint that the button starts the page's own scrolling.
void drawScrollHint(QPainter& p, const QPointF& c, qreal h, const QColor& colour) {
    // The hint is h high in all. For h = 16 the shaft reaches 4.8 either way and the heads run
    // from 2.88 to 8 from the middle, so they overlap and no gap shows.
    p.save();
    p.setPen(QPen(colour, 1.6, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(QPointF(c.x(), c.y() - h * 0.3), QPointF(c.x(), c.y() + h * 0.3));
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    const qreal w = h * 0.32;
    p.drawPath(trianglePath(QRectF(c.x() - w, c.y() - h / 2, 2 * w, h * 0.32), Direction::Up));
    p.drawPath(trianglePath(QRectF(c.x() - w, c.y() + h / 2 - h * 0.32, 2 * w, h * 0.32),
                            Direction::Down));
    p.restore();
}

} // namespace

QImage drawSidePanel() {
    QImage image = makeCanvas(kSidePanelSize, Qt::white);
    QPainter p(&image);
    prepare(p);
    QLinearGradient vertical(0, 0, 0, kSidePanelSize.height());
    vertical.setColorAt(0.0, QColor(0x8a, 0x9c, 0x86));
    vertical.setColorAt(0.35, QColor(0xa2, 0xa6, 0x84));
    vertical.setColorAt(0.7, QColor(0xc8, 0xa0, 0x6a));
    vertical.setColorAt(1.0, QColor(0xdc, 0x8c, 0x40));
    p.fillRect(image.rect(), vertical);

    // A soft sheen across the width, as if the panel were slightly curved.
    QLinearGradient sheen(0, 0, kSidePanelSize.width(), 0);
    sheen.setColorAt(0.0, QColor(255, 255, 255, 40));
    sheen.setColorAt(0.35, QColor(255, 255, 255, 10));
    sheen.setColorAt(1.0, QColor(0, 0, 0, 30));
    p.fillRect(image.rect(), sheen);

    // Rings that run past the panel's edges are clipped. The second cluster, at y 82 to 174, is
    // the one that reaches into the home glyph's cut, so moving it changes that glyph too.
    drawRingCluster(p, QPointF(70, 38), {12, 24, 38}, 60);
    drawRingCluster(p, QPointF(16, 128), {10, 22, 34, 46}, 46);
    drawRingCluster(p, QPointF(78, 206), {8, 18, 30}, 52);
    drawRingCluster(p, QPointF(30, 246), {6, 14}, 40);
    p.end();
    return image;
}

QImage drawHomeGlyph(const QImage& sidePanel, HomeCaption caption) {
    // The glyph blends in only when it is shown at kHomeGlyphOrigin over this same picture. The
    // conversion gives the painter a fixed format whatever the panel's own is.
    QImage image = sidePanel.copy(QRect(kHomeGlyphOrigin, kHomeGlyphSize))
                       .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    prepare(p);
    drawArrowRing(p, QPointF(42, 27), 18.5);

    const QColor blue(0x10, 0x2c, 0xd0);
    const QColor cyan(0x40, 0xf0, 0xff);
    switch (caption) {
    case HomeCaption::FourCharacters: {
        const QPainterPath text =
            obliqued(centredTextPath(QStringLiteral("返回主页"),
                                     cjkFont(Face::Sans, 19, QFont::Bold), QRectF(0, 52, 84, 26)),
                     0.2);
        drawOutlined(p, text, blue, cyan, 3.0);
        break;
    }
    case HomeCaption::TwoSpread: {
        // The boxes are centred on x 18 and 66, 24 to either side of the arrows' centre at 42.
        const QFont font = cjkFont(Face::Sans, 22, QFont::Bold);
        const QPainterPath left =
            obliqued(centredTextPath(QStringLiteral("返"), font, QRectF(4, 51, 28, 28)), 0.2);
        const QPainterPath right =
            obliqued(centredTextPath(QStringLiteral("回"), font, QRectF(52, 51, 28, 28)), 0.2);
        drawOutlined(p, left, blue, cyan, 3.0);
        drawOutlined(p, right, blue, cyan, 3.0);
        break;
    }
    }
    p.end();
    return image;
}

QImage drawBackGlyph() {
    return chevronGlyph(QSize(90, 28), Direction::Left, 28, QStringLiteral("后退"),
                        cjkFont(Face::Sans, 17, QFont::Bold), kWordGrey, 4);
}

QImage drawHelpGlyph() {
    return chevronGlyph(QSize(90, 27), Direction::Right, 27, QStringLiteral("帮助"),
                        cjkFont(Face::Sans, 17, QFont::Bold), kWordGrey, 4);
}

QImage drawPageGlyph(PageStep step) {
    // The widths differ by 2 pixels, so horizontal positions below are measured from size.
    const QSize size = step == PageStep::Up ? QSize(86, 34) : QSize(84, 34);
    QImage image = makeCanvas(size, kBarBlue);
    QPainter p(&image);
    prepare(p);
    const QRectF bar(0, 0, size.width(), size.height());
    QLinearGradient body(bar.topLeft(), bar.bottomLeft());
    body.setColorAt(0.0, QColor(0x3a, 0x5a, 0xc0));
    body.setColorAt(0.45, QColor(0x16, 0x2c, 0x84));
    body.setColorAt(1.0, QColor(0x08, 0x12, 0x48));
    p.fillRect(bar, body);
    // A one-pixel pen straddles its coordinate, so the half-pixel offsets keep each line within
    // one row or column. The dark lines come second and win the two corners they share with the
    // light ones.
    p.setPen(QPen(QColor(0x9a, 0xb4, 0xff), 1));
    p.drawLine(QPointF(0, 0.5), QPointF(size.width(), 0.5));
    p.drawLine(QPointF(0.5, 0), QPointF(0.5, size.height()));
    p.setPen(QPen(QColor(0x02, 0x06, 0x20), 1));
    p.drawLine(QPointF(0, size.height() - 0.5), QPointF(size.width(), size.height() - 0.5));
    p.drawLine(QPointF(size.width() - 0.5, 0), QPointF(size.width() - 0.5, size.height()));
    // Gloss on the upper half.
    QLinearGradient gloss(0, 1, 0, size.height() / 2.0);
    gloss.setColorAt(0.0, QColor(255, 255, 255, 80));
    gloss.setColorAt(1.0, QColor(255, 255, 255, 8));
    p.fillRect(QRectF(1, 1, size.width() - 2, size.height() / 2.0 - 1), gloss);

    const Direction d = step == PageStep::Up ? Direction::Up : Direction::Down;
    const QString word = step == PageStep::Up ? QStringLiteral("上翻") : QStringLiteral("下翻");
    p.setPen(Qt::NoPen);
    p.setBrush(kWordYellow);
    // Both triangles keep a margin of 5: in the 86-pixel glyph they start at x 5 and 71.
    for (const qreal x : {5.0, size.width() - 15.0}) {
        p.drawPath(trianglePath(QRectF(x, 13, 10, 8), d));
    }
    p.setFont(cjkFont(Face::Sans, 21, QFont::Bold));
    // Text takes its colour from the pen, which is still NoPen from the triangles, so it must be
    // set again. The dark copy goes first, as a shadow.
    p.setPen(QColor(0, 0, 0, 150));
    p.drawText(bar.translated(1, 1), Qt::AlignCenter, word);
    p.setPen(kWordYellow);
    p.drawText(bar, Qt::AlignCenter, word);
    p.end();
    return image;
}

QImage drawLineGlyph(PageStep step) {
    const QSize size(58, 34);
    QImage image = makeCanvas(size, Qt::white);
    QPainter p(&image);
    prepare(p);
    drawBevelPlate(p, QRectF(0, 0, size.width(), size.height()), QColor(0xd8, 0xd0, 0xf0),
                   Relief::Raised, 2.5);
    const Direction d = step == PageStep::Up ? Direction::Up : Direction::Down;
    const QPainterPath tri = trianglePath(QRectF(16, 8, 26, 18), d);
    drawSoftShadow(p, tri, QPointF(1.2, 1.5), QColor(40, 30, 80, 120), 2);
    // The gradient covers the triangle's own height, y 8 to 26, so the two have to move together.
    QLinearGradient yellow(0, 8, 0, 26);
    yellow.setColorAt(0.0, QColor(0xff, 0xf6, 0x9a));
    yellow.setColorAt(0.5, QColor(0xff, 0xd8, 0x10));
    yellow.setColorAt(1.0, QColor(0xe0, 0xa0, 0x00));
    drawOutlined(p, tri, yellow, QColor(0x8a, 0x62, 0x00), 1.4);
    p.end();
    return image;
}

QImage drawAutoScrollGlyph(AutoScrollLook look) {
    const QSize size(58, 35);
    QImage image = makeCanvas(size, Qt::white);
    QPainter p(&image);
    prepare(p);
    const QRectF plate(0, 0, size.width(), size.height());
    const QPointF centre(29, 17.5);
    switch (look) {
    case AutoScrollLook::Initial:
        drawBevelPlate(p, plate, QColor(0xc4, 0xc4, 0xc4), Relief::Raised, 2.5);
        drawYellowDisc(p, centre, 11, QColor(0xff, 0xd8, 0x10), QColor(0xc8, 0x8c, 0x00));
        break;
    case AutoScrollLook::Resting:
        drawBevelPlate(p, plate, QColor(0xc4, 0xc4, 0xc4), Relief::Raised, 2.5);
        drawYellowDisc(p, centre, 11, QColor(0xff, 0xd8, 0x10), QColor(0xc8, 0x8c, 0x00));
        drawScrollHint(p, centre, 16, QColor(0x6a, 0x48, 0x00));
        break;
    case AutoScrollLook::Lit: {
        drawBevelPlate(p, plate, QColor(0xa8, 0xa8, 0xa8), Relief::Sunken, 2.5);
        const QPointF pressed = centre + QPointF(1, 1);
        // The glow reaches 17 from the middle and the disc painted over it 11, so what shows is a
        // halo that fades out.
        QRadialGradient glow(pressed, 17);
        glow.setColorAt(0.0, QColor(255, 160, 40, 160));
        glow.setColorAt(1.0, QColor(255, 120, 20, 0));
        p.setPen(Qt::NoPen);
        p.setBrush(glow);
        p.drawEllipse(pressed, 17, 17);
        drawYellowDisc(p, pressed, 11, QColor(0xff, 0x78, 0x18), QColor(0xb8, 0x18, 0x08));
        drawScrollHint(p, pressed, 16, Qt::white);
        break;
    }
    }
    p.end();
    return image;
}

QImage drawLinksBar() {
    const QSize size(1024, 62);
    QImage image = makeCanvas(size, Qt::white);
    QPainter p(&image);
    prepare(p);
    QLinearGradient across(0, 0, size.width(), 0);
    across.setColorAt(0.0, QColor(0x9c, 0xcc, 0xf2));
    across.setColorAt(0.4, QColor(0xde, 0xf0, 0xff));
    across.setColorAt(0.75, QColor(0xc8, 0xe4, 0xfb));
    across.setColorAt(1.0, QColor(0xa4, 0xd0, 0xf4));
    p.fillRect(image.rect(), across);
    QLinearGradient down(0, 0, 0, size.height());
    down.setColorAt(0.0, QColor(255, 255, 255, 110));
    down.setColorAt(0.45, QColor(255, 255, 255, 0));
    down.setColorAt(1.0, QColor(20, 70, 140, 40));
    p.fillRect(image.rect(), down);

    // Two faint waves through the open middle of the bar.
    p.setBrush(Qt::NoBrush);
    // The second wave is fainter, alpha 80 against 120. It lies 8 lower, but its second control
    // point only 6, so the two are not quite parallel.
    for (int i = 0; i < 2; ++i) {
        QPainterPath wave;
        wave.moveTo(330, 40 + i * 8);
        wave.cubicTo(450, 14 + i * 8, 590, 58 + i * 6, 760, 28 + i * 8);
        p.setPen(QPen(QColor(255, 255, 255, 120 - i * 40), 2.0));
        p.drawPath(wave);
    }
    p.setPen(QPen(Qt::white, 1));
    p.drawLine(QPointF(0, 0.5), QPointF(size.width(), 0.5));
    p.setPen(QPen(QColor(0x6a, 0xa0, 0xd4), 1));
    p.drawLine(QPointF(0, size.height() - 0.5), QPointF(size.width(), size.height() - 0.5));
    p.end();
    return image;
}

QImage drawNewsPortalGlyph() {
    // Eight characters of 18 pixels take about 144 of the 165 left between the insets.
    return chevronGlyph(QSize(215, 30), Direction::Right, 30, QStringLiteral("岚川市公众信息网"),
                        cjkFont(Face::Sans, 18, QFont::Bold), QColor(0xd0, 0x10, 0x10), 10);
}
