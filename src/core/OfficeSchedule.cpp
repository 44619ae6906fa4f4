/*
 * Joins the hours with the working calendar to tell whether the office is open and when that next
 * changes. OpenAt decides for one date and time; the searches run it over the sorted opening and
 * closing times from Boundaries, since the state can change at no other time of day. Results are
 * in the time zone of the time passed in.
 */
#include "core/OfficeSchedule.h"

#include <algorithm>
#include <utility>

namespace {
// Far enough for the longest holiday and a calendar that closes weeks on end.
constexpr int HorizonDays = 550;

QDateTime At(QDate date, QTime time, const QDateTime& like) {
    // A time of day that a change to summer time skips is taken as the first time after the
    // gap (Qt moves it on by the gap's length).
    return QDateTime(date, time, like.timeZone());
}
} // namespace

OfficeSchedule::OfficeSchedule(OfficeHours hours, WorkingCalendar calendar)
    : hours_(std::move(hours)), calendar_(std::move(calendar)) {}

bool OfficeSchedule::OpenAt(QDate date, QTime time) const {
    for (const OfficeHours::Range& r : hours_.Ranges()) {
        if (!r.PassesMidnight()) {
            if (time >= r.open && time < r.close && calendar_.Day(date) == DayKind::Working)
                return true;
            continue;
        }
        if (time >= r.open && calendar_.Day(date) == DayKind::Working)
            return true;
        // The part after midnight hangs on the day before: with 22:00-02:00, 01:00 on a Saturday
        // is open when Friday was a working day, whatever Saturday is.
        if (time < r.close && calendar_.Day(date.addDays(-1)) == DayKind::Working)
            return true;
    }
    return false;
}

bool OfficeSchedule::IsOpen(const QDateTime& now) const {
    return OpenAt(now.date(), now.time());
}

QList<QDateTime> OfficeSchedule::Boundaries(const QDateTime& now) const {
    QList<QDateTime> instants;
    const QDate first = now.date().addDays(-1);
    for (int day = 0; day <= HorizonDays; ++day) {
        const QDate date = first.addDays(day);
        for (const OfficeHours::Range& r : hours_.Ranges()) {
            instants << At(date, r.open, now);
            instants << At(date, r.close, now);
        }
    }
    std::sort(instants.begin(), instants.end());
    // A boundary equal to now is dropped too, so both searches return a time strictly after now.
    instants.erase(std::remove_if(instants.begin(), instants.end(),
                                  [&now](const QDateTime& t) { return t <= now; }),
                   instants.end());
    return instants;
}

std::optional<QDateTime> OfficeSchedule::NextChange(const QDateTime& now) const {
    const bool open = IsOpen(now);
    for (const QDateTime& t : Boundaries(now)) {
        // Boundaries are listed for closed days as well, so many change nothing: after closing on
        // Friday, those of a free weekend are passed over until Monday's opening.
        if (IsOpen(t) != open)
            return t;
    }
    return std::nullopt;
}

std::optional<QDateTime> OfficeSchedule::NextOpening(const QDateTime& now) const {
    for (const QDateTime& t : Boundaries(now)) {
        // The second before must be closed: where one range ends at 12:00 and the next begins
        // then, 12:00 is no opening.
        if (IsOpen(t) && !IsOpen(t.addSecs(-1)))
            return t;
    }
    return std::nullopt;
}

QDateTime NextTimeOfDay(const QDateTime& now, QTime time) {
    QDateTime next = At(now.date(), time, now);
    // At exactly the wanted time the answer is tomorrow's, so a caller that asks again at that
    // moment does not get the same instant back.
    if (next <= now)
        next = At(now.date().addDays(1), time, now);
    return next;
}
