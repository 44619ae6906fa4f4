#include "SwfBanner.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace {

constexpr int kTwipsPerPixel = 20;
constexpr std::uint16_t kTagEnd = 0;
constexpr std::uint16_t kTagShowFrame = 1;

// SWF packs the frame rectangle as a bit field, most significant bit first.
class BitWriter {
public:
    void put(std::uint32_t value, int bits) {
        for (int i = bits - 1; i >= 0; --i) {
            m_current = static_cast<std::uint8_t>((m_current << 1) | ((value >> i) & 1U));
            if (++m_used == 8) {
                flush();
            }
        }
    }
    QByteArray finish() {
        if (m_used > 0) {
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

void appendU16(QByteArray& out, std::uint16_t v) {
    out.append(static_cast<char>(v & 0xff));
    out.append(static_cast<char>(v >> 8));
}

void appendU32(QByteArray& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        out.append(static_cast<char>((v >> (8 * i)) & 0xff));
    }
}

// Short tag header: code in the upper ten bits, length (< 63) in the lower six.
void appendShortTag(QByteArray& out, std::uint16_t code) {
    appendU16(out, static_cast<std::uint16_t>(code << 6));
}

QByteArray frameRect(QSize framePixels) {
    const auto xMax = static_cast<std::uint32_t>(framePixels.width() * kTwipsPerPixel);
    const auto yMax = static_cast<std::uint32_t>(framePixels.height() * kTwipsPerPixel);
    // Fields are signed: one bit more than the largest magnitude needs.
    const int bits = std::bit_width(std::max(xMax, yMax)) + 1;
    BitWriter w;
    w.put(static_cast<std::uint32_t>(bits), 5);
    for (const std::uint32_t v : {0U, xMax, 0U, yMax}) {
        w.put(v, bits);
    }
    return w.finish();
}

} // namespace

QByteArray makeEmptySwf(QSize framePixels, int framesPerSecond, int version) {
    QByteArray body = frameRect(framePixels);
    appendU16(body, static_cast<std::uint16_t>(framesPerSecond << 8)); // 8.8 fixed point
    appendU16(body, 1);                                                // frame count
    appendShortTag(body, kTagShowFrame);
    appendShortTag(body, kTagEnd);

    QByteArray swf("FWS");
    swf.append(static_cast<char>(version));
    appendU32(swf, static_cast<std::uint32_t>(8 + body.size()));
    swf.append(body);
    return swf;
}
