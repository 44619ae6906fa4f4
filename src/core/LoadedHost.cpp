#include "core/LoadedHost.h"

#include <QStringList>
#include <QUrl>

#include <cstdint>

namespace {

// One part of an IPv4 form: "0x" or "0X" starts hex (nothing after it reads as 0), a leading 0
// starts octal, anything else is decimal.
std::optional<std::uint64_t> Ipv4Number(QStringView part) {
    if (part.isEmpty())
        return std::nullopt;
    int base = 10;
    if (part.size() >= 2 && part[0] == u'0' && (part[1] == u'x' || part[1] == u'X')) {
        base = 16;
        part = part.mid(2);
        if (part.isEmpty())
            return 0;
    } else if (part.size() >= 2 && part[0] == u'0') {
        base = 8;
        part = part.mid(1);
    }
    std::uint64_t value = 0;
    for (const QChar c : part) {
        int digit = 0;
        if (c >= u'0' && c <= u'9')
            digit = c.unicode() - u'0';
        else if (c >= u'a' && c <= u'f')
            digit = c.unicode() - u'a' + 10;
        else if (c >= u'A' && c <= u'F')
            digit = c.unicode() - u'A' + 10;
        else
            return std::nullopt;
        if (digit >= base)
            return std::nullopt;
        value = value * std::uint64_t(base) + std::uint64_t(digit);
        // Far beyond any part's range already: stop before the value can wrap.
        if (value > 0xffffffffULL)
            return std::nullopt;
    }
    return value;
}

// A browser takes a host whose last label is a number as an IPv4 address, and refuses it when
// it is not a valid one: such a name is never looked up.
bool EndsInANumber(const QStringList& labels) {
    const QString& last = labels.last();
    if (last.isEmpty())
        return false;
    bool digitsOnly = true;
    for (const QChar c : last)
        digitsOnly = digitsOnly && c >= u'0' && c <= u'9';
    return digitsOnly || Ipv4Number(last).has_value();
}

std::optional<QString> DottedQuad(const QStringList& labels) {
    if (labels.size() > 4)
        return std::nullopt;
    std::uint64_t address = 0;
    for (qsizetype i = 0; i < labels.size(); ++i) {
        const std::optional<std::uint64_t> number = Ipv4Number(labels[i]);
        if (!number)
            return std::nullopt;
        const bool last = i == labels.size() - 1;
        if (!last) {
            if (*number > 255)
                return std::nullopt;
            address |= *number << (8 * (3 - i));
        } else {
            // The last part fills every byte the earlier parts left: 10.12.2068 is 10.12.8.20.
            const int bytesLeft = int(4 - i);
            if (*number >= (std::uint64_t{1} << (8 * bytesLeft)))
                return std::nullopt;
            address |= *number;
        }
    }
    return QStringLiteral("%1.%2.%3.%4")
        .arg((address >> 24) & 0xff)
        .arg((address >> 16) & 0xff)
        .arg((address >> 8) & 0xff)
        .arg(address & 0xff);
}

bool IsHostNameCharacter(QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'-' || c == u'_' ||
           c == u'.';
}

} // namespace

std::optional<QString> LoadedHost(const QUrl& url) {
    if (!url.isValid())
        return std::nullopt;
    // QUrl has already lower-cased the name and applied IDNA (ideographic full stops included);
    // the encoded form is the ASCII one the engine resolves.
    QString host = url.host(QUrl::FullyEncoded);
    if (host.endsWith(QLatin1Char('.')))
        host.chop(1);
    if (host.isEmpty())
        return std::nullopt;
    for (const QChar c : host) {
        if (!IsHostNameCharacter(c))
            return std::nullopt;
    }
    const QStringList labels = host.split(QLatin1Char('.'));
    for (const QString& label : labels) {
        if (label.isEmpty())
            return std::nullopt;
    }
    if (EndsInANumber(labels))
        return DottedQuad(labels);
    return host;
}
