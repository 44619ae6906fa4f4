/*
 * Paints the main menu's background into one image: a red header with the title, a warm body with
 * a staircase of caption plates, and a red footer. drawMenuBackground() makes the canvas and one
 * painter, then hands that painter to the helpers from back to front. The helpers take their
 * places from the rectangles and limits at the top, in picture pixels, so moving a caption also
 * moves its plate, ribbon and riser. A helper that changes the painter's state restores it before
 * returning, so the next one starts clean.
 */
#include "MenuArt.h"

#include "Painting.h"

#include <QLinearGradient>
#include <QRadialGradient>
#include <array>

using namespace art;

namespace {

constexpr QSize kMenuSize(1024, 768);
// The red ends at this row, but the trim and the lines under it hang 25 rows lower, to 229, over
// the top of the body.
constexpr int kHeaderBottom = 204;
constexpr int kFooterTop = 738;

// Rectangles of the main menu's flat buttons, whose captions the kiosk draws over this picture.
constexpr std::array<QRect, 6> kCaptionRects{{
    {104, 281, 201, 40},
    {232, 352, 201, 36},
    {320, 420, 201, 36},
    {373, 497, 204, 36},
    {429, 578, 372, 35},
    {429, 650, 372, 35},
}};
constexpr QRect kExitButton(912, 16, 57, 25);
constexpr QRect kDateLabel(859, 384, 169, 16);
constexpr QRect kBannerArea(808, 544, 217, 153);
// Plates stop short of the banner frame so that the two never touch.
constexpr int kPlateRightLimit = 796;
// With this margin the frame's left edge falls at 808 - 6 = 802, six pixels right of
// kPlateRightLimit. A wider margin needs a lower limit to keep that gap.
constexpr int kBannerFrameMargin = 6;

// Used for the rosette alone. The exit plate's border and the footer's top line repeat this gold
// as literals, so a change here does not reach them.
const QColor kGold(0xe8, 0xb8, 0x3a);
const QColor kDeepRed(0x7a, 0x0c, 0x0c);
const QColor kPlateBorder(0xc0, 0x8a, 0x22);
const QColor kDatePurple(0x80, 0x00, 0x80);

// Lays an opaque ground, a radial light and translucent rays over each other. The first two fills
// run to the bottom of the picture; drawFooter later covers their last 30 rows.
void drawBody(QPainter& p) {
    QLinearGradient body(0, kHeaderBottom, 0, kMenuSize.height());
    body.setColorAt(0.0, QColor(0xf4, 0xc4, 0x4c));
    body.setColorAt(0.35, QColor(0xf9, 0xdc, 0x80));
    body.setColorAt(1.0, QColor(0xf2, 0xb8, 0x46));
    p.fillRect(QRect(0, kHeaderBottom, kMenuSize.width(), kMenuSize.height() - kHeaderBottom),
               body);

    // Soft light from the upper middle, where the eye starts down the staircase.
    QRadialGradient light(QPointF(470, 400), 560);
    light.setColorAt(0.0, QColor(255, 252, 236, 200));
    light.setColorAt(0.55, QColor(255, 246, 214, 70));
    // The last stop has alpha 0 because Qt continues the end colour beyond the radius; any other
    // alpha would tint the body outside the 560-pixel circle.
    light.setColorAt(1.0, QColor(255, 240, 200, 0));
    p.fillRect(QRect(0, kHeaderBottom, kMenuSize.width(), kMenuSize.height() - kHeaderBottom),
               light);

    // Rays fanning from below the left edge across the body.
    p.save();
    // Set before translate(), since the rectangle is read in the coordinates in force at the call.
    // After the move the clip would be shifted by (-120, 900).
    p.setClipRect(QRect(0, kHeaderBottom, kMenuSize.width(), kFooterTop - kHeaderBottom));
    p.translate(-120, 900);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 26));
    // With y pointing down, negative angles point up. The first wedge spans -88 to -85.4 degrees,
    // almost straight up, and the last -10 to -7.4, nearly flat, with 3.4 degrees left free
    // between neighbours. The farthest corner of the clip is about 1339 from the fan's origin, so
    // the length of 1800 keeps the wedge ends out of sight.
    for (int i = 0; i < 14; ++i) {
        const qreal a = qDegreesToRadians(-88.0 + i * 6.0);
        const qreal b = qDegreesToRadians(-88.0 + i * 6.0 + 2.6);
        QPolygonF wedge{{0, 0},
                        {1800 * std::cos(a), 1800 * std::sin(a)},
                        {1800 * std::cos(b), 1800 * std::sin(b)}};
        p.drawPolygon(wedge);
    }
    p.restore();
}

void drawHeader(QPainter& p) {
    const QRect header(0, 0, kMenuSize.width(), kHeaderBottom);
    QLinearGradient red(0, 0, 0, kHeaderBottom);
    red.setColorAt(0.0, QColor(0x8a, 0x0e, 0x0c));
    red.setColorAt(0.55, QColor(0xc0, 0x26, 0x18));
    red.setColorAt(1.0, QColor(0xa4, 0x18, 0x10));
    p.fillRect(header, red);

    // Warm glow behind the title.
    QRadialGradient glow(QPointF(560, 100), 420);
    glow.setColorAt(0.0, QColor(255, 170, 60, 120));
    glow.setColorAt(1.0, QColor(255, 140, 40, 0));
    p.fillRect(header, glow);

    // Faint clouds drifting across the red.
    const QColor cloud(255, 210, 120, 46);
    drawCloudScroll(p, QPointF(300, 46), 1.1, cloud);
    drawCloudScroll(p, QPointF(760, 178), 1.0, cloud);
    drawCloudScroll(p, QPointF(880, 84), 0.8, cloud);
    drawCloudScroll(p, QPointF(240, 176), 0.7, cloud);

    // The halo reaches 1.6 x 74 = 118.4 pixels from the centre, down to about y 220 and so below
    // the red. The opaque trim is painted afterwards and covers that overhang.
    drawRosette(p, QPointF(118, 102), 74, kGold, kDeepRed);

    // Gold trim and key-pattern border under the header.
    QLinearGradient trim(0, kHeaderBottom - 2, 0, kHeaderBottom + 20);
    trim.setColorAt(0.0, QColor(0xff, 0xe8, 0x9a));
    trim.setColorAt(0.5, QColor(0xd9, 0xa2, 0x2c));
    trim.setColorAt(1.0, QColor(0xa8, 0x74, 0x14));
    // The stack from 204 down: 20 rows of gold with the 12-high key pattern in their middle, 2
    // dark rows, then 3 rows of thin white over the body.
    p.fillRect(QRect(0, kHeaderBottom, kMenuSize.width(), 20), trim);
    drawMeanderBand(p, QRectF(0, kHeaderBottom + 4, kMenuSize.width(), 12),
                    QColor(0x8a, 0x1a, 0x0c, 200));
    p.fillRect(QRect(0, kHeaderBottom + 20, kMenuSize.width(), 2), QColor(0x8a, 0x1a, 0x0c));
    p.fillRect(QRect(0, kHeaderBottom + 22, kMenuSize.width(), 3), QColor(255, 255, 255, 70));
}

// Both lines of text become paths, so that one shape can be shadowed, outlined and filled.
// centredTextPath() centres but does not shrink, so a long officeName() would run out of its
// 720-wide box.
void drawTitle(QPainter& p) {
    const QFont titleFont = cjkFont(Face::Serif, 50, QFont::Bold);
    const QPainterPath title =
        centredTextPath(officeName(), titleFont, QRectF(214, 34, 720, 64), 2.0);
    drawSoftShadow(p, title, QPointF(3, 4), QColor(60, 0, 0, 150), 3);
    // The gradient is placed in picture coordinates, not relative to the letters. Its rows 40 to
    // 96 belong to the title box centred at y 66 and must move with it.
    QLinearGradient gold(0, 40, 0, 96);
    gold.setColorAt(0.0, QColor(0xff, 0xf6, 0xc8));
    gold.setColorAt(0.45, QColor(0xff, 0xd8, 0x5a));
    gold.setColorAt(1.0, QColor(0xd8, 0x92, 0x1c));
    drawOutlined(p, title, gold, QColor(0x5a, 0x08, 0x04), 2.5);

    const QFont subFont = cjkFont(Face::Serif, 40, QFont::Bold);
    const QPainterPath sub = centredTextPath(QStringLiteral("政务公开查询系统"), subFont,
                                             QRectF(214, 112, 720, 56), 16.0);
    drawSoftShadow(p, sub, QPointF(2, 3), QColor(60, 0, 0, 140), 3);
    drawOutlined(p, sub, QColor(0xff, 0xf8, 0xe6), QColor(0x6a, 0x0c, 0x06), 2.0);

    // Fine gold rules either side of the subtitle.
    const QRectF ink = sub.boundingRect();
    // Rules and diamonds are measured from the ink, so they follow the subtitle if its words or
    // font change. On the left the rule stops 24 pixels before the ink and the diamond covers 20
    // to 8 before it, which leaves gaps of 4 and 8.
    const qreal y = ink.center().y();
    p.save();
    p.setPen(QPen(QColor(0xff, 0xd8, 0x6a), 2));
    p.drawLine(QPointF(ink.left() - 150, y), QPointF(ink.left() - 24, y));
    p.drawLine(QPointF(ink.right() + 24, y), QPointF(ink.right() + 150, y));
    p.setBrush(QColor(0xff, 0xd8, 0x6a));
    p.setPen(Qt::NoPen);
    for (const qreal x : {ink.left() - 14.0, ink.right() + 14.0}) {
        p.drawPolygon(QPolygonF{{x, y - 6}, {x + 6, y}, {x, y + 6}, {x - 6, y}});
    }
    p.restore();
}

// A light plate under every caption, so that the purple words always have a calm ground.
void drawCaptionPlate(QPainter& p, const QRect& caption) {
    // The left side grows by 36 to make room for the bead, the right by only 18. The first
    // caption, at 104 and 201 wide, gets a plate from x 68 to 323 and y 275 to 327.
    QRectF plate = QRectF(caption).adjusted(-36, -6, 18, 6);
    // The last two captions would reach 429 + 372 + 18 = 819 and are cut back to 796; the other
    // four end at 595 or earlier.
    plate.setRight(qMin<qreal>(plate.right(), kPlateRightLimit));
    QPainterPath shape;
    // A radius of half the height turns the ends into half circles, 26 for a plate 52 high.
    shape.addRoundedRect(plate, plate.height() / 2.0, plate.height() / 2.0);
    drawSoftShadow(p, shape, QPointF(4, 5), QColor(110, 60, 0, 110), 4);

    QLinearGradient body(plate.topLeft(), plate.bottomLeft());
    body.setColorAt(0.0, QColor(0xff, 0xff, 0xfa));
    body.setColorAt(0.5, QColor(0xff, 0xf7, 0xde));
    body.setColorAt(1.0, QColor(0xf6, 0xe2, 0xa8));
    p.save();
    p.setPen(QPen(kPlateBorder, 2));
    p.setBrush(body);
    p.drawPath(shape);

    // Inner highlight along the upper edge.
    const QRectF inner = plate.adjusted(4, 3, -4, -plate.height() / 2.0);
    QPainterPath gloss;
    gloss.addRoundedRect(inner, inner.height() / 1.2, inner.height() / 1.2);
    QLinearGradient glossFill(inner.topLeft(), inner.bottomLeft());
    glossFill.setColorAt(0.0, QColor(255, 255, 255, 170));
    // Alpha reaches 0 at the plate's middle, where the highlight's shape ends, so its lower edge
    // does not show as a line.
    glossFill.setColorAt(1.0, QColor(255, 255, 255, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(glossFill);
    p.drawPath(gloss);

    // Red bead with a gold ring at the left end, the step's marker.
    const QPointF bead(plate.left() + plate.height() / 2.0 + 1, plate.center().y());
    const qreal r = plate.height() * 0.26;
    // The bright centre sits up and to the left. The far rim lies about 1.53 r away from it,
    // beyond the gradient's 1.3 r, and so takes the darkest red.
    QRadialGradient beadFill(bead - QPointF(r * 0.35, r * 0.4), r * 1.3);
    beadFill.setColorAt(0.0, QColor(0xff, 0x9a, 0x7a));
    beadFill.setColorAt(0.5, QColor(0xd0, 0x22, 0x14));
    beadFill.setColorAt(1.0, QColor(0x80, 0x08, 0x04));
    p.setPen(QPen(QColor(0xd8, 0xa0, 0x30), 2));
    p.setBrush(beadFill);
    p.drawEllipse(bead, r, r);
    p.restore();
}

// A ribbon of light that ties the plates into one staircase down to the right.
void drawStaircaseRibbon(QPainter& p) {
    QPainterPath ribbon;
    ribbon.moveTo(kCaptionRects.front().left() - 20, kCaptionRects.front().center().y());
    for (const QRect& r : kCaptionRects) {
        // The link from one plate's right end to the next plate's left end slants back: from (264,
        // 300) on the first to (212, 369) on the second.
        ribbon.lineTo(r.left() - 20, r.center().y());
        ribbon.lineTo(qMin(r.right(), kPlateRightLimit) - 40, r.center().y());
    }
    p.save();
    p.setBrush(Qt::NoBrush);
    // A wide faint stroke, then a narrower one over it, gives a bright core with soft sides. Each
    // stroke is one path, so its overlapping parts are not blended twice.
    p.setPen(QPen(QColor(255, 250, 230, 70), 70, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(ribbon);
    p.setPen(QPen(QColor(255, 255, 245, 90), 30, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(ribbon);
    p.restore();

    // Gold risers between consecutive plates.
    p.save();
    p.setPen(QPen(QColor(0xc0, 0x86, 0x20, 150), 3, Qt::SolidLine, Qt::RoundCap));
    for (std::size_t i = 0; i + 1 < kCaptionRects.size(); ++i) {
        const QRect& a = kCaptionRects[i];
        const QRect& b = kCaptionRects[i + 1];
        // The riser stands in the gap between two plates. For the first pair it runs at x 212 from
        // y 329 to 343, while the plates end at 327 and begin at 346.
        const qreal x = b.left() - 20;
        p.drawLine(QPointF(x, a.bottom() + 9), QPointF(x, b.top() - 9));
    }
    p.restore();
}

// A civic hall in soft light, filling the open corner at the lower left.
void drawHall(QPainter& p) {
    p.save();
    const QColor stone(255, 248, 225, 120);
    const QColor line(0xb0, 0x78, 0x1c, 110);
    p.setPen(QPen(line, 1.5));
    p.setBrush(stone);
    const qreal l = 36, r = 372;
    // Steps.
    for (int i = 0; i < 3; ++i) {
        // Each step is 10 higher and 8 shorter at both ends: 368, 352, then 336 wide. The top one
        // starts at y 696, where the columns end.
        p.drawRect(QRectF(l - 16 + i * 8, 716 - i * 10, (r - l) + 32 - i * 16, 10));
    }
    // Columns.
    for (int i = 0; i < 8; ++i) {
        // Eight columns have seven gaps, so the first stands at x 50 and the last at 50 + 296 =
        // 346.
        const qreal x = l + 14 + i * ((r - l - 40) / 7.0);
        QLinearGradient shaft(x, 0, x + 14, 0);
        shaft.setColorAt(0.0, QColor(255, 255, 240, 160));
        shaft.setColorAt(1.0, QColor(240, 210, 150, 120));
        p.setBrush(shaft);
        p.drawRect(QRectF(x, 622, 14, 74));
        // Puts the plain stone back after the shaft's gradient. The capital needs it, and so do
        // the entablature and pediment after the loop.
        p.setBrush(stone);
        p.drawRect(QRectF(x - 3, 616, 20, 6));
    }
    // Entablature and pediment.
    p.drawRect(QRectF(l - 4, 598, r - l + 8, 18));
    p.drawPolygon(QPolygonF{{l - 10, 598}, {(l + r) / 2.0, 552}, {r + 10, 598}});
    p.restore();
}

// Has to run after drawHeader, whose opaque red would otherwise cover the plate.
void drawExitPlate(QPainter& p) {
    const QRectF plate = QRectF(kExitButton).adjusted(-6, -4, 6, 4);
    QPainterPath shape;
    shape.addRoundedRect(plate, 8, 8);
    drawSoftShadow(p, shape, QPointF(2, 3), QColor(40, 0, 0, 140), 3);
    QLinearGradient body(plate.topLeft(), plate.bottomLeft());
    body.setColorAt(0.0, QColor(0xff, 0xff, 0xf6));
    body.setColorAt(1.0, QColor(0xf2, 0xdc, 0xa0));
    p.save();
    p.setPen(QPen(QColor(0xe8, 0xb8, 0x3a), 2));
    p.setBrush(body);
    p.drawPath(shape);
    p.restore();
}

// Gold reaches 8 pixels beyond the label and purple 4, which leaves a gold rim 4 wide.
void drawDateFrame(QPainter& p) {
    const QRectF outer = QRectF(kDateLabel).adjusted(-8, -8, 8, 8);
    QPainterPath shape;
    shape.addRoundedRect(outer, 6, 6);
    drawSoftShadow(p, shape, QPointF(3, 4), QColor(110, 60, 0, 110), 3);
    QLinearGradient gold(outer.topLeft(), outer.bottomLeft());
    gold.setColorAt(0.0, QColor(0xff, 0xe8, 0x9a));
    gold.setColorAt(0.5, QColor(0xd9, 0xa2, 0x2c));
    gold.setColorAt(1.0, QColor(0x9a, 0x68, 0x10));
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(gold);
    p.drawPath(shape);
    // The label paints its own purple ground; a margin of the same purple makes it one piece.
    p.fillRect(QRectF(kDateLabel).adjusted(-4, -4, 4, 4), kDatePurple);
    p.restore();
}

// Nested fills, largest first: gold to 6 pixels outside the area, a dark line to 2, then the red
// ground on the area itself. Another order would hide the inner ones.
void drawBannerFrame(QPainter& p) {
    const QRectF outer = QRectF(kBannerArea)
                             .adjusted(-kBannerFrameMargin, -kBannerFrameMargin, kBannerFrameMargin,
                                       kBannerFrameMargin);
    QPainterPath shape;
    shape.addRoundedRect(outer, 8, 8);
    drawSoftShadow(p, shape, QPointF(4, 5), QColor(110, 60, 0, 120), 4);
    QLinearGradient gold(outer.topLeft(), outer.bottomRight());
    gold.setColorAt(0.0, QColor(0xff, 0xec, 0xa8));
    gold.setColorAt(0.5, QColor(0xd6, 0x9c, 0x28));
    gold.setColorAt(1.0, QColor(0x96, 0x62, 0x0e));
    p.save();
    p.setPen(QPen(QColor(0x7a, 0x4a, 0x08), 1));
    p.setBrush(gold);
    p.drawPath(shape);
    // Ground seen until the banner has loaded, and wherever it leaves the area.
    QLinearGradient ground(kBannerArea.topLeft(), kBannerArea.bottomLeft());
    ground.setColorAt(0.0, QColor(0xb0, 0x1c, 0x12));
    ground.setColorAt(1.0, QColor(0x7a, 0x0c, 0x0c));
    p.fillRect(QRectF(kBannerArea).adjusted(-2, -2, 2, 2), QColor(0x5a, 0x30, 0x04));
    p.fillRect(kBannerArea, ground);
    p.restore();
}

void drawFooter(QPainter& p) {
    const QRect footer(0, kFooterTop, kMenuSize.width(), kMenuSize.height() - kFooterTop);
    QLinearGradient red(0, kFooterTop, 0, kMenuSize.height());
    red.setColorAt(0.0, QColor(0xb4, 0x20, 0x14));
    red.setColorAt(1.0, QColor(0x80, 0x0e, 0x0a));
    p.fillRect(footer, red);
    p.fillRect(QRect(0, kFooterTop, kMenuSize.width(), 3), QColor(0xe8, 0xb8, 0x3a));
    p.fillRect(QRect(0, kFooterTop + 3, kMenuSize.width(), 1), QColor(0x6a, 0x08, 0x04));
    p.save();
    p.setFont(cjkFont(Face::Sans, 14, QFont::Normal));
    p.setPen(QColor(0xff, 0xec, 0xc0));
    // The text box starts below the 4 rows of lines, so the words are centred in the remaining 26.
    // The two-argument arg() fills both places in one pass, so a percent sign with a digit in the
    // first name is not taken for a place.
    p.drawText(QRect(24, kFooterTop + 4, 740, kMenuSize.height() - kFooterTop - 4),
               Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("主办：%1        技术支持：%2").arg(officeName(), makerName()));
    p.restore();
}

} // namespace

// The order of calls is the stacking order. The hall, clouds and ribbon must come before the
// plates that lie on them, and the header before the title and exit plate.
QImage drawMenuBackground() {
    QImage image = makeCanvas(kMenuSize, QColor(0xff, 0xd8, 0x40));
    QPainter p(&image);
    prepare(p);
    drawBody(p);
    drawHall(p);
    const QColor cloud(0xc0, 0x80, 0x20, 60);
    drawCloudScroll(p, QPointF(640, 300), 1.4, cloud);
    drawCloudScroll(p, QPointF(660, 452), 1.0, cloud);
    drawCloudScroll(p, QPointF(110, 470), 1.1, cloud);
    drawStaircaseRibbon(p);
    for (const QRect& caption : kCaptionRects) {
        drawCaptionPlate(p, caption);
    }
    drawHeader(p);
    drawTitle(p);
    drawExitPlate(p);
    drawDateFrame(p);
    drawBannerFrame(p);
    drawFooter(p);
    // Ends painting before the image is handed over; p itself would be destroyed only after the
    // return value is made.
    p.end();
    return image;
}
