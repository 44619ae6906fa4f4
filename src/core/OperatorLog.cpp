#include "OperatorLog.h"

#include <cstdio>

namespace {

QString WithoutControlCharacters(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // C0, DEL, C1 and the Unicode line and paragraph separators all break a log line on
        // some terminal or viewer.
        if (u < 0x20 || (u >= 0x7f && u < 0xa0) || u == 0x2028 || u == 0x2029)
            out += QStringLiteral("%%1")
                       .arg(unsigned(u), u > 0xff ? 4 : 2, 16, QLatin1Char('0'))
                       .toUpper();
        else
            out += c;
    }
    return out;
}

} // namespace

void WriteOperatorLog(const QString& text) {
    const QByteArray line = "kiosk: " + WithoutControlCharacters(text).toUtf8() + '\n';
    // One write per line, so lines of the kiosk and of the engine's processes do not interleave
    // inside a line.
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fflush(stderr);
}

void LogRefusal(Refusal refusal, const QString& address) {
    switch (refusal) {
    case Refusal::Navigation:
        WriteOperatorLog(QStringLiteral("refused navigation: ") + address);
        return;
    case Refusal::NewWindow:
        WriteOperatorLog(QStringLiteral("refused new window: ") + address);
        return;
    }
}
