#pragma once

#include <QDateTime>
#include <QString>
#include <QTime>

#include <cstdint>

// The rest-day scheduler of the main menu: on a weekend a one-minute countdown to the shutdown
// command, which the rest-day notice shows and can cancel; on every day a shutdown after the
// closing time.
namespace RestDay {

// The countdown's value at start: the first weekend tick counts down to 59 and shows the notice.
inline constexpr std::int32_t CountdownStart = 60;
// The value at which the notice comes up.
inline constexpr std::int32_t ShowNoticeAt = 59;
// A countdown at or above this no longer counts...
inline constexpr std::int32_t CountdownStopped = 100;
// ...and the notice's cancel button puts it here, for the rest of the run.
inline constexpr std::int32_t CountdownCancelled = 110;
// The scheduler's tick: every second while it may count, once a minute on a workday and
// after a cancel.
inline constexpr int RestDayTickMs = 1000;
inline constexpr int WorkdayTickMs = 60000;
// Any tick after this time of day starts the shutdown command.
QTime ClosingTime();

enum class Notice {
    Unchanged,
    Written,         // the countdown text changes
    WrittenAndShown, // the text changes and the notice comes up
};

enum class TickRate { Unchanged, Workday };

// What one tick of the scheduler does.
struct Step {
    std::int32_t countdown = 0; // the value after the tick
    Notice notice = Notice::Unchanged;
    QString noticeText; // "00:00:SS" when the notice is written
    TickRate rate = TickRate::Unchanged;
    // How often the tick starts the shutdown command: once when the countdown reaches 0, once
    // after the closing time, twice when both fall on one tick.
    int shutdownCommands = 0;
};

// One tick at `now` with the countdown at `countdown`.
Step Tick(std::int32_t countdown, const QDateTime& now);

// The notice's text for a countdown value: "00:00:07", "00:00:59".
QString CountdownText(std::int32_t countdown);

} // namespace RestDay
