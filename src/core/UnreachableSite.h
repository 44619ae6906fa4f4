#pragma once

#include <QHash>
#include <QString>

#include <chrono>
#include <optional>

// A web site that cannot be reached (no name, no route, a refused connection, a timeout). The
// visitor gets the kiosk's own short page in Chinese instead of the engine's English error text;
// the operator gets one log line per site and reason.

// The page shown in place of the site. No script, no link, nothing to touch: the side panel's
// back and home buttons lead on.
QString UnreachableSitePage();

// Keeps the operator log to one line per site and reason in a quiet period: a site that is down
// all day would otherwise write a line for every visitor who tries it. The first failure is
// written at once; repeats are counted, and the next line after the quiet period says how many
// there were. Time is passed in (a monotonic clock).
class UnreachableSiteLog {
public:
    using Time = std::chrono::steady_clock::time_point;
    static constexpr std::chrono::minutes Quiet{10};
    static constexpr qsizetype MaxRemembered = 256;

    // The line to write for this failure, or nothing when it is a repeat in the quiet period.
    std::optional<QString> Add(const QString& host, const QString& reason, Time now);

private:
    struct Seen {
        Time written;
        int repeats = 0;
    };
    QHash<QString, Seen> seen_;
};
