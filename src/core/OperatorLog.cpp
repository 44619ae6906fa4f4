#include "core/OperatorLog.h"

#include "core/KioskMetrics.h"
#include "core/LogCoalescer.h"

#include <QCoreApplication>
#include <QMutex>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cstdio>

namespace {

// Enough of a path for the operator to tell the page; an address of 100,000 characters would
// otherwise make a line as long.
constexpr qsizetype MaxLoggedPathLength = 200;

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

QString CutShort(const QString& path) {
    if (path.size() <= MaxLoggedPathLength)
        return path;
    return path.left(MaxLoggedPathLength) + QStringLiteral("...");
}

// The one coalescer of the process. Lines held back are told by a timer once their second is
// over, and at the latest when the application ends.
class CoalescedLog {
public:
    static CoalescedLog& Instance() {
        static CoalescedLog log;
        return log;
    }

    void Write(const QString& kind, const QString& detail) {
        QMutexLocker lock(&mutex_);
        for (const QString& line :
             coalescer_.Add(kind, kind + QStringLiteral(": ") + detail, Now()))
            WriteOperatorLog(line);
        ScheduleFlush();
    }

    // At exit every window counts as over.
    void FlushAll() {
        QMutexLocker lock(&mutex_);
        for (const QString& line : coalescer_.Flush(Now() + LogCoalescer::Window))
            WriteOperatorLog(line);
    }

private:
    static LogCoalescer::Time Now() { return std::chrono::steady_clock::now(); }

    void Flush() {
        QMutexLocker lock(&mutex_);
        flushScheduled_ = false;
        for (const QString& line : coalescer_.Flush(Now()))
            WriteOperatorLog(line);
        ScheduleFlush();
    }

    void ScheduleFlush() {
        const std::optional<LogCoalescer::Time> next = coalescer_.NextFlush();
        QCoreApplication* app = QCoreApplication::instance();
        if (!next || flushScheduled_ || !app)
            return;
        if (!exitHookInstalled_) {
            qAddPostRoutine([] { Instance().FlushAll(); });
            exitHookInstalled_ = true;
        }
        flushScheduled_ = true;
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*next - Now());
        QTimer::singleShot(std::max(wait, std::chrono::milliseconds(0)), app,
                           [] { Instance().Flush(); });
    }

    QMutex mutex_;
    LogCoalescer coalescer_;
    bool flushScheduled_ = false;
    bool exitHookInstalled_ = false;
};

} // namespace

void WriteOperatorLog(const QString& text) {
    const QByteArray line = "kiosk: " + WithoutControlCharacters(text).toUtf8() + '\n';
    // One write per line, so lines of the kiosk and of the engine's processes do not interleave
    // inside a line.
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fflush(stderr);
}

void WriteOperatorLogCoalesced(const QString& kind, const QString& detail) {
    CoalescedLog::Instance().Write(kind, detail);
}

void LogRefusal(Refusal refusal, const QString& address) {
    KioskMetrics::Instance().CountRefusal(refusal);
    switch (refusal) {
    case Refusal::Navigation:
        WriteOperatorLogCoalesced(QStringLiteral("refused navigation"), LoggableAddress(address));
        return;
    case Refusal::NewWindow:
        WriteOperatorLogCoalesced(QStringLiteral("refused new window"), LoggableAddress(address));
        return;
    }
}

void FlushOperatorLog() {
    CoalescedLog::Instance().FlushAll();
}

QString LoggableAddress(const QString& address) {
    if (address.isEmpty())
        return QStringLiteral("(empty)");
    // The kiosk's own local pages are written as plain paths.
    if (address.startsWith(QLatin1Char('/')) && !address.startsWith(QLatin1String("//")))
        return CutShort(QUrl::fromLocalFile(address).path(QUrl::FullyEncoded));
    const QUrl url(address);
    if (!url.isValid() || url.scheme().isEmpty())
        return QStringLiteral("(not an address)");
    const QString scheme = url.scheme();
    const QString path = url.path(QUrl::FullyEncoded);
    if (url.host().isEmpty() && !path.startsWith(QLatin1Char('/'))) {
        // An address without a hierarchy: "about:blank" names a page of the engine's own;
        // anything else (a script, a data: page, a mail address) is content.
        if (scheme == QLatin1String("about"))
            return scheme + QLatin1Char(':') + CutShort(path);
        return scheme + QStringLiteral(":...");
    }
    return scheme + QStringLiteral("://") + url.host(QUrl::FullyEncoded) + CutShort(path);
}
