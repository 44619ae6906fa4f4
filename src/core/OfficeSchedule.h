#pragma once

#include "core/OfficeHours.h"
#include "core/WorkingCalendar.h"

#include <QDateTime>
#include <QTimeZone>

#include <optional>

// The office's hours on its working days. Every answer is for the instant given and in that
// instant's own time zone: the same instant read in another zone (the machine's zone changed)
// is another local time and may get another answer. Nothing here reads the clock.
class OfficeSchedule {
public:
    OfficeSchedule(OfficeHours hours, WorkingCalendar calendar);

    // Whether the office is open at `now`. A range that passes midnight is open after midnight
    // when the day it opened on was a working day.
    bool IsOpen(const QDateTime& now) const;
    // The first instant after `now` at which IsOpen changes; nothing within a year and a half.
    std::optional<QDateTime> NextChange(const QDateTime& now) const;
    // The next instant after `now` at which the office opens (closed just before, open from
    // then): the next working day's opening when it is closed for the day.
    std::optional<QDateTime> NextOpening(const QDateTime& now) const;

    const OfficeHours& Hours() const { return hours_; }
    const WorkingCalendar& Calendar() const { return calendar_; }

private:
    bool OpenAt(QDate date, QTime time) const;
    // Every opening and closing instant after `now`, in order, until the horizon.
    QList<QDateTime> Boundaries(const QDateTime& now) const;

    OfficeHours hours_;
    WorkingCalendar calendar_;
};

// The next instant after `now` whose local time (in `now`'s zone) is `time` of day.
QDateTime NextTimeOfDay(const QDateTime& now, QTime time);
