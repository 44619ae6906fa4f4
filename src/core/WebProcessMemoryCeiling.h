#pragma once

#include "core/KioskMetrics.h"

#include <QList>
#include <QSet>
#include <QtGlobal>

#include <chrono>

// The kiosk's ceiling on the memory of each web process, decided from a cheap look at each of
// them once a second: its anonymous memory, resident or swapped out (what a page's scripts,
// pictures and WebAssembly take; files mapped from disk and the memory shared with the kiosk
// for painting are not counted). The engine has a ceiling of its own, but it looks by reading
// the whole of /proc/self/smaps, which costs tens of milliseconds of CPU for a web process of
// the kiosk's size (the kernel accounts every resident page of it): at one look a second that
// was most of an idle kiosk's CPU. The engine now looks seldom, as a backstop.
//
// A process above the ceiling is ended, once. The engine then reports a crash (the end is a
// signal, not the engine's own): an end reported soon after one of the kiosk's is that one, and
// is named a memory end, as the engine's own would be. Time is passed in (a monotonic clock) so
// that the rule can be tested.
class WebProcessMemoryCeiling {
public:
    using Time = std::chrono::steady_clock::time_point;
    enum class Verdict { Keep, End };

    // How long after the kiosk ends a process the engine's report of an end is taken for it:
    // the kernel frees the process's memory (a gigabyte and more) before its connection to the
    // engine closes, which on a loaded machine takes a while.
    static constexpr std::chrono::seconds ReportedWithin{5};

    explicit WebProcessMemoryCeiling(qint64 limitBytes) : limit_(limitBytes) {}

    // One look at the web process `pid`, which has `bytes` of memory at `now`: End once when it
    // is above the ceiling; Keep after that, while the end is under way.
    Verdict Look(qint64 pid, qint64 bytes, Time now);
    // The process is gone; its id may be handed out again.
    void Gone(qint64 pid);
    // The engine reports the end of a web process at `now`, as `reported`: what the end is.
    WebProcessEnd Reported(WebProcessEnd reported, Time now);

private:
    qint64 limit_;
    QSet<qint64> ended_;  // the processes the kiosk ended that are not gone yet
    QList<Time> pending_; // when the kiosk ended each process whose end is not reported yet
};
