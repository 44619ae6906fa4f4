/*
 * Builds a Flash movie byte by byte and uses that to make a looping banner. SwfWriter appends tags
 * to one buffer in the order its methods are called: a shape must be defined before it is placed,
 * and placements and actions belong to the frame that the next showFrame closes. finish comes
 * last, since the header it puts in front holds the frame count and the total length. BitWriter
 * packs the fields that are not whole bytes, and Avm1Actions chains script actions into the bytes
 * that doAction wraps in a tag.
 */
#include "SwfBanner.h"

#include <QFont>
#include <QTransform>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <numbers>
#include <vector>

namespace {

constexpr int kTwipsPerPixel = 20;
constexpr int kTagEnd = 0;
constexpr int kTagShowFrame = 1;
constexpr int kTagSetBackgroundColor = 9;
constexpr int kTagDoAction = 12;
constexpr int kTagPlaceObject2 = 26;
constexpr int kTagDefineShape3 = 32;

// SWF packs rectangles, matrices and shape records as bit fields, most significant bit first.
class BitWriter {
public:
    // Bits of value above the given width are dropped without notice, so the width has to suffice;
    // signedBits works it out for signed fields.
    void put(std::uint32_t value, int bits) {
        for (int i = bits - 1; i >= 0; --i) {
            m_current = static_cast<std::uint8_t>((m_current << 1) | ((value >> i) & 1U));
            if (++m_used == 8)
                flush();
        }
    }
    void putSigned(std::int32_t value, int bits) { put(static_cast<std::uint32_t>(value), bits); }
    QByteArray finish() {
        if (m_used > 0) {
            // The last, part-filled byte is padded with zeros on the right, so whatever is
            // appended next starts on a whole byte.
            m_current = static_cast<std::uint8_t>(m_current << (8 - m_used));
            flush();
        }
        return m_bytes;
    }

private:
    void flush() {
        m_bytes.append(static_cast<char>(m_current));
        m_current = 0;
        m_used = 0;
    }
    QByteArray m_bytes;
    std::uint8_t m_current = 0;
    int m_used = 0;
};

// Bits a signed field needs for every value given.
int signedBits(std::initializer_list<std::int32_t> values) {
    std::uint32_t largest = 0;
    // Using -(v + 1) for negatives cannot overflow and allows for their range reaching one
    // further. So 3 and -4 both need 3 bits, 4 needs 4, and 0 needs 1.
    for (const std::int32_t v : values)
        largest = std::max(largest, static_cast<std::uint32_t>(v < 0 ? -(v + 1) : v));
    return std::bit_width(largest) + 1;
}

void appendU16(QByteArray& out, std::uint16_t v) {
    out.append(static_cast<char>(v & 0xff));
    out.append(static_cast<char>(v >> 8));
}

void appendU32(QByteArray& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.append(static_cast<char>((v >> (8 * i)) & 0xff));
}

std::int32_t twips(qreal pixels) {
    return static_cast<std::int32_t>(std::lround(pixels * kTwipsPerPixel));
}

QByteArray rect(QRectF r) {
    // Both x values go before both y values. The 217 by 153 stage becomes 0, 4340, 0, 3060, which
    // needs 14 bits each: 5 + 4 * 14 = 61 bits, padded to 8 bytes.
    const std::int32_t v[4] = {twips(r.left()), twips(r.right()), twips(r.top()),
                               twips(r.bottom())};
    const int bits = signedBits({v[0], v[1], v[2], v[3]});
    BitWriter w;
    w.put(static_cast<std::uint32_t>(bits), 5);
    for (const std::int32_t x : v)
        w.putSigned(x, bits);
    return w.finish();
}

void appendRgba(QByteArray& out, QColor c) {
    out.append(static_cast<char>(c.red()));
    out.append(static_cast<char>(c.green()));
    out.append(static_cast<char>(c.blue()));
    out.append(static_cast<char>(c.alpha()));
}

// 16.16 fixed point.
std::int32_t fixed(qreal v) {
    return static_cast<std::int32_t>(std::lround(v * 65536));
}

// One path element of the shape, in twips: an edge to `to`, through `control` for a curve.
struct Edge {
    // With both flags false the edge is a straight line. Positions are absolute, so rounding to
    // twips does not add up along the path.
    bool move = false;
    bool curve = false;
    std::int32_t cx = 0, cy = 0, x = 0, y = 0;
};

// The path as moves, lines and quadratic curves (SWF has no cubic ones: each cubic is split in
// two quadratics, close enough at a banner's size).
std::vector<Edge> edgesOf(const QPainterPath& path) {
    std::vector<Edge> edges;
    QPointF current;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        if (e.isMoveTo()) {
            edges.push_back({true, false, 0, 0, twips(e.x), twips(e.y)});
            current = e;
        } else if (e.isLineTo()) {
            edges.push_back({false, false, 0, 0, twips(e.x), twips(e.y)});
            current = e;
        } else if (e.isCurveTo()) {
            // Qt stores a cubic as three elements, the first control point, the second and the
            // end, hence the skip by two below.
            const QPointF p0 = current, p1 = e, p2 = path.elementAt(i + 1),
                          p3 = path.elementAt(i + 2);
            i += 2;
            // mid is the cubic's own halfway point. The new controls keep the tangents at both
            // ends, and mid lies exactly between c1 and c2, so the two halves join without a
            // corner.
            const QPointF mid = (p0 + 3 * p1 + 3 * p2 + p3) / 8;
            const QPointF c1 = p0 + (p1 - p0) * 0.75;
            const QPointF c2 = p3 + (p2 - p3) * 0.75;
            edges.push_back(
                {false, true, twips(c1.x()), twips(c1.y()), twips(mid.x()), twips(mid.y())});
            edges.push_back(
                {false, true, twips(c2.x()), twips(c2.y()), twips(p3.x()), twips(p3.y())});
            current = p3;
        }
    }
    return edges;
}

} // namespace

SwfWriter::SwfWriter(QSize stage, int framesPerSecond, QColor background, int version)
    : stage_(stage), fps_(framesPerSecond), version_(version) {
    QByteArray rgb;
    rgb.append(static_cast<char>(background.red()));
    rgb.append(static_cast<char>(background.green()));
    rgb.append(static_cast<char>(background.blue()));
    tag(kTagSetBackgroundColor, rgb);
}

void SwfWriter::tag(int code, const QByteArray& body) {
    // The length shares 16 bits with the code and has 6 of them; 63 there means that a 32-bit
    // length follows. Code 9 with 3 bytes gives 0x0243, stored as 43 02.
    if (body.size() < 0x3f) {
        appendU16(tags_, static_cast<std::uint16_t>((code << 6) | body.size()));
    } else {
        appendU16(tags_, static_cast<std::uint16_t>((code << 6) | 0x3f));
        appendU32(tags_, static_cast<std::uint32_t>(body.size()));
    }
    tags_.append(body);
}

int SwfWriter::defineShape(const QPainterPath& path, QColor fill) {
    const int id = nextId_++;
    QByteArray body;
    appendU16(body, static_cast<std::uint16_t>(id));
    body.append(rect(path.boundingRect()));
    body.append(char(1)); // one fill style
    body.append(char(0)); // solid
    appendRgba(body, fill);
    body.append(char(0)); // no line styles

    BitWriter w;
    // This width must match the one bit used for the fill index at the first move.
    w.put(1, 4); // fill index bits
    w.put(0, 4); // line index bits
    std::int32_t x = 0, y = 0;
    bool first = true;
    for (const Edge& e : edgesOf(path)) {
        if (e.move) {
            // Style change: move to, and on the first one the fill on the edges' one side.
            const int bits = signedBits({e.x, e.y});
            w.put(0, 1);             // not an edge
            w.put(0, 1);             // no new styles
            w.put(0, 1);             // line style unchanged
            w.put(first ? 1 : 0, 1); // fill style 1
            w.put(0, 1);             // fill style 0 unchanged (none)
            w.put(1, 1);             // move to
            w.put(static_cast<std::uint32_t>(bits), 5);
            w.putSigned(e.x, bits);
            w.putSigned(e.y, bits);
            if (first)
                w.put(1, 1);
            first = false;
        } else if (!e.curve) {
            const std::int32_t dx = e.x - x, dy = e.y - y;
            // The 4-bit field holds the width less 2, so 2 to 17 bits are possible and an edge may
            // step at most 65535 twips, about 3276 pixels, along either axis.
            const int bits = std::max(2, signedBits({dx, dy}));
            w.put(1, 1); // edge
            w.put(1, 1); // straight
            w.put(static_cast<std::uint32_t>(bits - 2), 4);
            w.put(1, 1); // general line
            w.putSigned(dx, bits);
            w.putSigned(dy, bits);
        } else {
            // The control point is relative to the pen, the end point to the control point. From
            // 0,0 through 100,0 to 100,100 the steps are 100,0 and 0,100.
            const std::int32_t cdx = e.cx - x, cdy = e.cy - y, adx = e.x - e.cx, ady = e.y - e.cy;
            const int bits = std::max(2, signedBits({cdx, cdy, adx, ady}));
            w.put(1, 1); // edge
            w.put(0, 1); // curved
            w.put(static_cast<std::uint32_t>(bits - 2), 4);
            w.putSigned(cdx, bits);
            w.putSigned(cdy, bits);
            w.putSigned(adx, bits);
            w.putSigned(ady, bits);
        }
        x = e.x;
        y = e.y;
    }
    // Read as a style change with no flag set, which is the end mark.
    w.put(0, 6); // end of shape
    body.append(w.finish());
    tag(kTagDefineShape3, body);
    return id;
}

void SwfWriter::place(int depth, int shapeId, QPointF at, qreal scale, qreal degrees) {
    // The first call for a depth puts the shape there. Later calls send only a new matrix and
    // ignore shapeId, so a depth keeps its first shape.
    const bool moving = placed_.contains(depth);
    QByteArray body;
    body.append(static_cast<char>(moving ? 0x05 : 0x06)); // matrix, and move or a character
    appendU16(body, static_cast<std::uint16_t>(depth));
    if (!moving) {
        appendU16(body, static_cast<std::uint16_t>(shapeId));
        placed_ << depth;
    }
    const qreal radians = degrees * std::numbers::pi / 180;
    // With y growing downwards, positive degrees turn clockwise on screen.
    const std::int32_t sx = fixed(scale * std::cos(radians));
    const std::int32_t r0 = fixed(scale * std::sin(radians));
    const std::int32_t r1 = -r0;
    BitWriter w;
    w.put(1, 1);
    const int scaleBits = signedBits({sx});
    w.put(static_cast<std::uint32_t>(scaleBits), 5);
    w.putSigned(sx, scaleBits);
    w.putSigned(sx, scaleBits);
    w.put(1, 1);
    const int rotateBits = signedBits({r0, r1});
    w.put(static_cast<std::uint32_t>(rotateBits), 5);
    w.putSigned(r0, rotateBits);
    w.putSigned(r1, rotateBits);
    const std::int32_t tx = twips(at.x()), ty = twips(at.y());
    const int translateBits = signedBits({tx, ty});
    w.put(static_cast<std::uint32_t>(translateBits), 5);
    w.putSigned(tx, translateBits);
    w.putSigned(ty, translateBits);
    body.append(w.finish());
    tag(kTagPlaceObject2, body);
}

void SwfWriter::getUrl(const QString& url, const QString& target) {
    doAction(Avm1Actions().getUrl(url, target));
}

void SwfWriter::doAction(const Avm1Actions& actions) {
    tag(kTagDoAction, actions.bytes() + QByteArray(1, '\0'));
}

Avm1Actions& Avm1Actions::action(int code, const QByteArray& operands) {
    bytes_.append(static_cast<char>(code));
    // Operands passed with a lower code are dropped.
    if (code >= 0x80) { // actions from 0x80 on carry a length and operands
        appendU16(bytes_, static_cast<std::uint16_t>(operands.size()));
        bytes_.append(operands);
    }
    return *this;
}

Avm1Actions& Avm1Actions::push(const QString& text) {
    return action(0x96, QByteArray(1, '\0') + text.toUtf8() + '\0'); // type 0: a string
}

Avm1Actions& Avm1Actions::push(int number) {
    QByteArray value(1, '\7'); // type 7: a 32-bit integer
    appendU32(value, static_cast<std::uint32_t>(number));
    return action(0x96, value);
}

// Text has to reach push as a QString. A bare literal would land in this overload, because a
// pointer becomes a bool by a standard conversion but a QString only by a user-defined one.
Avm1Actions& Avm1Actions::push(bool value) {
    return action(0x96, QByteArray("\5", 1) + char(value ? 1 : 0)); // type 5: a boolean
}

Avm1Actions& Avm1Actions::op(int code) {
    return action(code, {});
}

Avm1Actions& Avm1Actions::getUrl(const QString& url, const QString& target) {
    return action(0x83, url.toUtf8() + '\0' + target.toUtf8() + '\0');
}

// Unlike getUrl, this takes the address and target from the stack, so push the address and then
// the target first.
Avm1Actions& Avm1Actions::getUrl2(int flags) {
    return action(0x9a, QByteArray(1, static_cast<char>(flags)));
}

// The offset counts bytes from the action after the jump. The jump itself takes 5, so -5 lands on
// it again. The value must fit 16 signed bits.
Avm1Actions& Avm1Actions::jump(int offset) {
    QByteArray by;
    appendU16(by, static_cast<std::uint16_t>(static_cast<std::int16_t>(offset)));
    return action(0x99, by);
}

Avm1Actions& Avm1Actions::newObject(const QString& name, const QString& type) {
    constexpr int NewObject = 0x40, SetVariable = 0x1d;
    // The name goes first so that it lies under the new object when SetVariable takes the two. The
    // 0 is the count of constructor arguments.
    return push(name).push(0).push(type).op(NewObject).op(SetVariable);
}

Avm1Actions& Avm1Actions::callMethod(const QString& name, const QString& method,
                                     const QList<QVariant>& args) {
    constexpr int GetVariable = 0x1c, CallMethod = 0x52, Pop = 0x17;
    // The arguments go on the stack last first, then their count, the object and the name.
    for (auto arg = args.crbegin(); arg != args.crend(); ++arg) {
        if (arg->typeId() == QMetaType::Bool)
            push(arg->toBool());
        else if (arg->typeId() == QMetaType::Int)
            push(arg->toInt());
        else
            push(arg->toString());
    }
    // Two arguments a and b leave the stack as b, a, 2, object, method. The call always pushes a
    // result, and Pop discards it to keep the stack level.
    return push(int(args.size())).push(name).op(GetVariable).push(method).op(CallMethod).op(Pop);
}

void SwfWriter::showFrame() {
    tag(kTagShowFrame, {});
    ++frames_;
}

QByteArray SwfWriter::finish() {
    QByteArray body = rect(QRectF(QPointF(0, 0), QSizeF(stage_)));
    appendU16(body, static_cast<std::uint16_t>(fps_ << 8)); // 8.8 fixed point
    appendU16(body, static_cast<std::uint16_t>(frames_));
    body.append(tags_);
    appendU16(body, static_cast<std::uint16_t>(kTagEnd << 6));

    QByteArray swf("FWS");
    swf.append(static_cast<char>(version_));
    // The length counts the whole file, including the 8 bytes of signature, version and the length
    // itself.
    appendU32(swf, static_cast<std::uint32_t>(8 + body.size()));
    swf.append(body);
    return swf;
}

QByteArray makeBannerSwf(const QString& fontFamily) {
    const QSize stage(217, 153);
    constexpr int frames = 48;
    const QColor deepRed(0x7a, 0x0c, 0x0c);
    const QColor gold(0xe8, 0xb8, 0x3a);
    const QColor paleGold(0xff, 0xe8, 0x9a);
    SwfWriter swf(stage, 24, deepRed);

    // Discs of light drifting across behind the text.
    QPainterPath disc;
    disc.addEllipse(QPointF(0, 0), 14, 14);
    const int glow = swf.defineShape(disc, QColor(0xff, 0xaa, 0x3c, 110));
    // A five-pointed star, centred on its origin.
    QPainterPath star;
    for (int i = 0; i < 10; ++i) {
        // Even points lie on the outer radius and odd ones on the inner, 36 degrees apart from the
        // top round.
        const qreal r = i % 2 ? 5.0 : 13.0;
        const qreal a = -std::numbers::pi / 2 + i * std::numbers::pi / 5;
        const QPointF p(r * std::cos(a), r * std::sin(a));
        i == 0 ? star.moveTo(p) : star.lineTo(p);
    }
    star.closeSubpath();
    const int starId = swf.defineShape(star, gold);
    // A gold rule under the text.
    QPainterPath rule;
    rule.addRect(QRectF(-40, -2, 80, 4));
    const int ruleId = swf.defineShape(rule, gold);
    // The four characters, each a shape centred on its origin.
    QFont font(fontFamily);
    font.setPixelSize(38);
    font.setBold(true);
    const QString text = QStringLiteral("政务公开");
    QList<int> glyphs;
    for (const QChar c : text) {
        QPainterPath p;
        p.addText(QPointF(0, 0), font, QString(c));
        // addText sets the character on a baseline; with its box centred on the origin, place
        // scales it about its own middle.
        p = QTransform::fromTranslate(-p.boundingRect().center().x(),
                                      -p.boundingRect().center().y())
                .map(p);
        glyphs << swf.defineShape(p, paleGold);
    }

    for (int f = 0; f < frames; ++f) {
        // t ends at 47/48, so the repeat at frame 0 shows no picture twice. The loop lasts 48 / 24
        // = 2 seconds.
        const qreal t = qreal(f) / frames; // one turn of the loop
        // Depths must be handed out in the same order in each frame, as place only moves what a
        // depth already holds: 1 to 3 discs, 4 and 5 stars, 6 to 9 characters, 10 the rule. Higher
        // depths lie in front.
        int depth = 1;
        for (int i = 0; i < 3; ++i) {
            // Disc i crosses 1 + i times per loop, a whole number, so the repeat does not jump.
            // For i = 1 at t = 0.5 the fraction is 0.37 and x about 75.
            const qreal x = std::fmod(t * (1 + i) + i * 0.37, 1.0) * (stage.width() + 40) - 20;
            swf.place(depth++, glow, QPointF(x, 28 + i * 48), 1 + 0.3 * i);
        }
        swf.place(depth++, starId, QPointF(22, 22), 1, t * 360);
        swf.place(depth++, starId, QPointF(stage.width() - 22, 22), 1, -t * 360);
        for (int i = 0; i < glyphs.size(); ++i) {
            // Each character lags the one before by 0.12 of the loop. The first peaks at t = 0.25,
            // with y 74 and scale 1.06.
            const qreal wave = std::sin(2 * std::numbers::pi * (t - i * 0.12));
            swf.place(depth++, glyphs[i], QPointF(36 + i * 48, 82 - 8 * wave), 1 + 0.06 * wave);
        }
        const qreal sweep = std::sin(2 * std::numbers::pi * t);
        // The centre swings 50 either way from 108.5, so the 80-pixel rule stays between x 18.5
        // and 198.5.
        swf.place(depth++, ruleId, QPointF(stage.width() / 2.0 + 50 * sweep, 128), 1);
        swf.showFrame();
    }
    return swf.finish();
}
