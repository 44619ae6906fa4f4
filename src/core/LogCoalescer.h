#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

// Keeps a burst of one kind of log line to a few lines a second. A page that keeps creating
// refused frames would otherwise write a line for each, without end.
//
// Lines of one kind are counted in windows of one second from the first line of the window: the
// first few are written, the rest held back; once the window is over one line "<kind>: N more"
// tells how many were. Time is passed in (a monotonic clock) so that the rule can be tested.
class LogCoalescer {
public:
    using Time = std::chrono::steady_clock::time_point;

    static constexpr int LinesPerWindow = 5;
    static constexpr std::chrono::milliseconds Window{1000};

    // The lines to write now for one line of `kind`: none, the line itself, or the summary of
    // an ended window followed by the line.
    QStringList Add(const QString& kind, const QString& line, Time now);

    // The summaries of the windows that have ended by `now`.
    QStringList Flush(Time now);

    // When the earliest window that holds lines back ends; nothing when none does.
    std::optional<Time> NextFlush() const;

private:
    struct WindowState {
        Time start;
        int written = 0;
        int heldBack = 0;
    };
    QHash<QString, WindowState> windows_;

    static QString Summary(const QString& kind, int heldBack);
};
