#include "core/PopWinRewrite.h"

#include <QUrl>

namespace {

// The first argument of the call whose text starts at `from` (just after the opening bracket),
// or an empty text when the call is not closed by a ")" after that argument.
QString FirstArgument(const QString& text, qsizetype from) {
    qsizetype i = from;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    if (i >= text.size())
        return QString();

    const QChar first = text.at(i);
    if (first == QLatin1Char('\'') || first == QLatin1Char('"')) {
        // A quoted path may hold "," or ")": it ends at its own closing quote.
        const qsizetype close = text.indexOf(first, i + 1);
        if (close < 0 || text.indexOf(QLatin1Char(')'), close + 1) < 0)
            return QString();
        return text.mid(i + 1, close - i - 1);
    }

    qsizetype end = i;
    while (end < text.size() && text.at(end) != QLatin1Char(',') &&
           text.at(end) != QLatin1Char(')'))
        ++end;
    if (text.indexOf(QLatin1Char(')'), end) < 0)
        return QString();
    return text.mid(i, end - i).trimmed();
}

} // namespace

bool RewritePopWin(const QString& statusText, const QString& portalServerUrl, QString& rewritten) {
    // The engine reports a script link partly percent-encoded (a quote after "?" arrives as
    // "%27") and decodes it before running the script; read the call as the script would.
    const QString decoded = QUrl::fromPercentEncoding(statusText.toUtf8());
    const qsizetype start = decoded.indexOf(PopWinCall);
    if (start < 0)
        return false;
    rewritten = portalServerUrl + FirstArgument(decoded, start + PopWinCall.size());
    return true;
}

bool IsLoadablePopWinAddress(const QString& rewritten) {
    return rewritten.size() <= MaxPopWinAddressLength &&
           QUrl(rewritten, QUrl::StrictMode).isValid();
}
