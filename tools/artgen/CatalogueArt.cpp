/*
 * Paints the catalogue windows' banners and shared background, the return icon and the keypad
 * logo. Each picture is built on its own canvas of fixed size, from back to front: ground,
 * ornaments, lettering or symbol, and for the two small pictures a gloss on top. Both banners
 * share the same ground and gold title and differ in size and layout. No state passes from one
 * picture to the next, so they can be drawn in any order. Positions are pixels of the fixed
 * canvas, so a change of size means moving the contents too.
 */
#include "CatalogueArt.h"

#include "Painting.h"

#include <QLinearGradient>
#include <QRadialGradient>
#include <QtMath>

using namespace art;

namespace {

const QColor kNavy(0x0a, 0x2a, 0x78);
const QColor kAzure(0x2a, 0x78, 0xd0);
const QColor kGold(0xe8, 0xb8, 0x3a);
const QColor kDeepBlue(0x06, 0x18, 0x48);

// The return control of both catalogue windows falls on this part of the shared background,
// right of the procedure catalogue's second column (which ends at x = 671 here).
constexpr QRectF kReturnPlate(677, 16, 100, 92);

void drawBannerGround(QPainter& p, const QRectF& r, qreal trim) {
    QLinearGradient ground(r.topLeft(), r.bottomLeft());
    ground.setColorAt(0.0, QColor(0x1a, 0x4a, 0xa8));
    ground.setColorAt(0.6, kNavy);
    ground.setColorAt(1.0, kDeepBlue);
    p.fillRect(r, ground);

    // The centre comes from the width and height alone, so r has to start at 0,0, as it does for
    // both banners. The light fades to the same colour at zero alpha, which leaves no visible rim.
    QRadialGradient light(QPointF(r.width() * 0.55, r.height() * 0.35), r.width() * 0.5);
    light.setColorAt(0.0, QColor(120, 190, 255, 110));
    light.setColorAt(1.0, QColor(120, 190, 255, 0));
    p.fillRect(r, light);

    // Thin light rays from the upper right.
    p.save();
    p.setClipRect(r);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 16));
    const QPointF origin(r.right() + 60, r.top() - 80);
    // Ten rays, each 3 degrees wide with 4 degrees of gap: the first spans 100 to 103 degrees, the
    // last 163 to 166. With y pointing down these angles run down and to the left. The length of
    // 1400 carries them past the banner's far edges, and the clip cuts them there.
    for (int i = 0; i < 10; ++i) {
        const qreal a = qDegreesToRadians(100.0 + i * 7.0);
        const qreal b = qDegreesToRadians(100.0 + i * 7.0 + 3.0);
        p.drawPolygon(QPolygonF{origin, origin + QPointF(1400 * std::cos(a), 1400 * std::sin(a)),
                                origin + QPointF(1400 * std::cos(b), 1400 * std::sin(b))});
    }
    p.restore();

    const QColor cloud(160, 210, 255, 40);
    // The size follows the banner's height: 165 / 120 gives 1.375 on the tall banner, 71 / 120
    // about 0.59 on the low one.
    drawCloudScroll(p, QPointF(r.width() * 0.72, r.height() * 0.8), r.height() / 120.0, cloud);
    drawCloudScroll(p, QPointF(r.width() * 0.9, r.height() * 0.3), r.height() / 160.0, cloud);

    // Gold trim along the bottom.
    const QRectF band(r.left(), r.bottom() - trim, r.width(), trim);
    QLinearGradient gold(band.topLeft(), band.bottomLeft());
    gold.setColorAt(0.0, QColor(0xff, 0xea, 0xa0));
    gold.setColorAt(0.5, QColor(0xd9, 0xa2, 0x2c));
    gold.setColorAt(1.0, QColor(0x8a, 0x5a, 0x0c));
    p.fillRect(band, gold);
    // A thin line just above the trim. With a height of 165 and a trim of 7 the band starts at 158
    // and the line covers 155 to 156.5, so lettering should end above 155.
    p.fillRect(QRectF(r.left(), band.top() - 3, r.width(), 1.5), QColor(0xe8, 0xb8, 0x3a, 180));
}

void drawGoldTitle(QPainter& p, const QPainterPath& title) {
    drawSoftShadow(p, title, QPointF(3, 4), QColor(0, 8, 30, 170), 3);
    // The gradient spans the title's own bounds, so the letters show the full run from pale to
    // dark gold whatever their size or place.
    const QRectF ink = title.boundingRect();
    QLinearGradient gold(ink.topLeft(), ink.bottomLeft());
    gold.setColorAt(0.0, QColor(0xff, 0xf6, 0xc8));
    gold.setColorAt(0.45, QColor(0xff, 0xd6, 0x56));
    gold.setColorAt(1.0, QColor(0xd0, 0x8a, 0x18));
    drawOutlined(p, title, gold, QColor(0x3a, 0x20, 0x00), 2.0);
}

QImage proceduresBanner() {
    const QSize size(781, 165);
    QImage image = makeCanvas(size, kNavy);
    QPainter p(&image);
    prepare(p);
    drawBannerGround(p, QRectF(0, 0, size.width(), size.height()), 7);
    drawRosette(p, QPointF(92, 80), 58, kGold, kDeepBlue);

    // The three text boxes share x = 180 and a width of 560, so the lines are centred on x = 460.
    // Downwards they take 14 to 48, 50 to 124 and 124 to 150, which stays clear of the gold trim.
    p.setFont(cjkFont(Face::Serif, 24, QFont::Bold));
    p.setPen(QColor(0xf4, 0xf8, 0xff));
    p.drawText(QRectF(180, 14, 560, 34), Qt::AlignCenter, officeName());

    drawGoldTitle(p,
                  centredTextPath(QStringLiteral("行政职权"), cjkFont(Face::Serif, 66, QFont::Bold),
                                  QRectF(180, 50, 560, 74), 24.0));

    p.setFont(cjkFont(Face::Sans, 18, QFont::Normal));
    p.setPen(QColor(0xd8, 0xe8, 0xff));
    p.drawText(QRectF(180, 124, 560, 26), Qt::AlignCenter,
               QStringLiteral("行政职权目录 · 请轻触事项查看办事指南"));
    // The return value is made before the local painter is destroyed, so the painter has to let go
    // of the image here.
    p.end();
    return image;
}

QImage departmentsBanner() {
    const QSize size(777, 71);
    QImage image = makeCanvas(size, kNavy);
    QPainter p(&image);
    prepare(p);
    drawBannerGround(p, QRectF(0, 0, size.width(), size.height()), 5);
    drawRosette(p, QPointF(40, 32), 25, kGold, kDeepBlue);

    drawGoldTitle(p,
                  centredTextPath(QStringLiteral("科室设置"), cjkFont(Face::Serif, 40, QFont::Bold),
                                  QRectF(86, 6, 260, 52), 10.0));

    // The divider at 362 stands 16 pixels from the title's box, which ends at 346, and 16 from the
    // office name, which starts at 378. Both boxes run from 6 to 58, so their middle is level with
    // the rosette's centre at y = 32.
    p.setPen(QPen(QColor(0xe8, 0xb8, 0x3a, 200), 1.5));
    p.drawLine(QPointF(362, 16), QPointF(362, 50));
    p.setFont(cjkFont(Face::Serif, 22, QFont::Bold));
    p.setPen(QColor(0xf4, 0xf8, 0xff));
    p.drawText(QRectF(378, 6, 380, 52), Qt::AlignLeft | Qt::AlignVCenter, officeName());
    p.end();
    return image;
}

} // namespace

QImage drawCatalogueBanner(Catalogue catalogue) {
    switch (catalogue) {
    case Catalogue::Procedures:
        return proceduresBanner();
    case Catalogue::Departments:
        return departmentsBanner();
    }
    // A value outside the enumeration gets a null image.
    return {};
}

QImage drawCatalogueBackground() {
    const QSize size(781, 629);
    QImage image = makeCanvas(size, Qt::white);
    QPainter p(&image);
    prepare(p);
    QLinearGradient ground(0, 0, 0, size.height());
    ground.setColorAt(0.0, QColor(0xf2, 0xf7, 0xfd));
    ground.setColorAt(0.6, QColor(0xe2, 0xee, 0xfa));
    ground.setColorAt(1.0, QColor(0xcc, 0xe0, 0xf4));
    p.fillRect(image.rect(), ground);

    // Faint watermark ornament in the open lower right.
    p.save();
    // The opacity applies to whatever is painted until the restore; without that pair the waves,
    // plate and hint would be faint as well.
    p.setOpacity(0.10);
    drawRosette(p, QPointF(680, 540), 130, QColor(0x3a, 0x78, 0xc8), QColor(0x0a, 0x2a, 0x78));
    p.restore();

    // Gentle waves along the bottom.
    p.setBrush(Qt::NoBrush);
    // Each wave starts 14 pixels lower and is fainter than the one before: alpha 150, 115, then
    // 80. The curves run from x = -10 to 800, so their ends lie outside the 781-pixel canvas. The
    // brush is off because drawPath would otherwise fill the open curves.
    for (int i = 0; i < 3; ++i) {
        QPainterPath wave;
        wave.moveTo(-10, 560 + i * 14);
        wave.cubicTo(200, 520 + i * 14, 420, 610 + i * 10, 800, 548 + i * 16);
        p.setPen(QPen(QColor(255, 255, 255, 150 - i * 35), 3.0));
        p.drawPath(wave);
    }

    // A soft plate under the return control of either window.
    QPainterPath plate;
    // The plate ends at x = 777 and y = 108, which leaves 4 pixels to the right edge for its
    // outline and part of the shadow.
    plate.addRoundedRect(kReturnPlate, 12, 12);
    drawSoftShadow(p, plate, QPointF(2, 3), QColor(20, 60, 120, 60), 3);
    QLinearGradient plateFill(kReturnPlate.topLeft(), kReturnPlate.bottomLeft());
    plateFill.setColorAt(0.0, QColor(255, 255, 255, 235));
    plateFill.setColorAt(1.0, QColor(0xe4, 0xee, 0xfa, 235));
    p.setPen(QPen(QColor(0xa8, 0xc4, 0xe6), 1.5));
    p.setBrush(plateFill);
    p.drawPath(plate);

    p.setFont(cjkFont(Face::Sans, 20, QFont::Normal));
    p.setPen(QColor(0x4a, 0x6a, 0x98));
    // The box is 740 wide, so the hint is centred on x = 370, a little left of the canvas's
    // middle.
    p.drawText(QRectF(0, 500, 740, 32), Qt::AlignCenter,
               QStringLiteral("温馨提示：请轻触所需项目，查看详细内容"));
    p.end();
    return image;
}

QImage drawReturnIcon() {
    const QSize size(35, 33);
    QImage image = makeCanvas(size, Qt::transparent);
    QPainter p(&image);
    prepare(p);
    // Centred in the left 33 x 33, since the keypad shows the icon cut to that square.
    const QPointF c(16.5, 16.5);
    // The ball reaches from 1.5 to 31.5 and its shadow to 32.3, so both stay inside the 33-pixel
    // square and survive the cut.
    const qreal r = 15.0;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 20, 60, 80));
    p.drawEllipse(c + QPointF(0.8, 1.0), r, r);
    // The highlight sits up and to the left of the centre. The far rim is about 7.8 + 15 = 22.8
    // away from it, so the gradient's radius of 22.5 brings the darkest blue right to the lower
    // right edge.
    QRadialGradient ball(c - QPointF(5, 6), r * 1.5);
    ball.setColorAt(0.0, QColor(0x9a, 0xd4, 0xff));
    ball.setColorAt(0.5, QColor(0x22, 0x7a, 0xe0));
    ball.setColorAt(1.0, QColor(0x08, 0x38, 0x98));
    p.setPen(QPen(QColor(0x06, 0x2a, 0x70), 1.0));
    p.setBrush(ball);
    p.drawEllipse(c, r, r);

    // A white arrow that turns back: up from the lower right, over, and down to the left.
    QPainterPath arrow;
    arrow.moveTo(22.5, 24);
    arrow.lineTo(22.5, 15);
    arrow.cubicTo(22.5, 7.5, 11.5, 7.5, 11.5, 14.5);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Qt::white, 3.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(arrow);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    // The head is centred on x = 11.5, where the stroke ends, and its base at y = 14 lies half a
    // pixel above that end, so no gap shows between them.
    p.drawPolygon(QPolygonF{{5.5, 14.0}, {17.5, 14.0}, {11.5, 22.5}});

    // Gloss.
    QLinearGradient gloss(0, c.y() - r, 0, c.y());
    gloss.setColorAt(0.0, QColor(255, 255, 255, 130));
    gloss.setColorAt(1.0, QColor(255, 255, 255, 0));
    p.setBrush(gloss);
    // Painted last, so the shine lies over the arrow as well as the ball.
    p.drawEllipse(QRectF(c.x() - r * 0.7, c.y() - r * 0.95, r * 1.4, r * 0.9));
    p.end();
    return image;
}

QImage drawKeypadLogo() {
    const QSize size(60, 38);
    QImage image = makeCanvas(size, Qt::transparent);
    QPainter p(&image);
    prepare(p);
    // One pixel is left free all round, enough for the half of the outline that falls outside the
    // shape.
    const QRectF badge(1, 1, 58, 36);
    QPainterPath shape;
    shape.addRoundedRect(badge, 8, 8);
    QLinearGradient blue(badge.topLeft(), badge.bottomLeft());
    blue.setColorAt(0.0, QColor(0x3c, 0x8c, 0xe8));
    blue.setColorAt(1.0, QColor(0x0a, 0x3a, 0x9a));
    p.setPen(QPen(QColor(0x06, 0x24, 0x68), 1.0));
    p.setBrush(blue);
    p.drawPath(shape);

    // An orange orbit behind the letters: the mark of the maker.
    p.save();
    // The clip keeps the orbit inside the rounded badge; the restore lifts it again before the
    // letters are drawn.
    p.setClipPath(shape);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0xff, 0x9a, 0x1e), 3.0, Qt::SolidLine, Qt::RoundCap));
    QPainterPath orbit;
    orbit.moveTo(4, 30);
    orbit.cubicTo(18, 40, 50, 30, 57, 8);
    p.drawPath(orbit);
    p.restore();

    // The letters' box is centred on y = 17, two pixels above the badge's middle, which leaves
    // more of the orbit visible below them.
    const QPainterPath letters =
        obliqued(centredTextPath(QStringLiteral("CT"), cjkFont(Face::Sans, 26, QFont::Black),
                                 QRectF(1, 0, 58, 34), 1.0),
                 0.18);
    drawOutlined(p, letters, Qt::white, QColor(0x06, 0x24, 0x68), 2.0);

    QLinearGradient gloss(0, 1, 0, 18);
    gloss.setColorAt(0.0, QColor(255, 255, 255, 90));
    gloss.setColorAt(1.0, QColor(255, 255, 255, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(gloss);
    p.drawRoundedRect(QRectF(3, 2, 54, 16), 6, 6);
    p.end();
    return image;
}
