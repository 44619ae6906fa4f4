/*
 * Reads opening hours and the off-hours action from settings text, and tells whether a time of day
 * falls within the hours. Parse splits the text into ranges, has ParseTimeOfDay read both ends of
 * each, and stops at the first fault with a message instead of hours. ContainsTimeOfDay serves
 * both callers and Parse itself, which uses it to find overlaps.
 */
#include "core/OfficeHours.h"

#include <QRegularExpression>

#include <utility>

std::variant<QTime, QString> ParseTimeOfDay(const QString& text) {
    // Two digits each, as a timetable writes them: "8:00" or "08:00:00" would be read by
    // QTime differently from what an operator meant as often as not.
    static const QRegularExpression form(QStringLiteral("^([0-9]{2}):([0-9]{2})$"));
    const QRegularExpressionMatch match = form.match(text.trimmed());
    // QTime is invalid for numbers out of range, so the one check below refuses "25:00" as well as
    // text of the wrong form. "24:00" is refused too; a range up to midnight is written
    // "18:00-00:00" and counts as passing midnight.
    const QTime time =
        match.hasMatch() ? QTime(match.captured(1).toInt(), match.captured(2).toInt()) : QTime();
    if (!time.isValid())
        return QStringLiteral("\"%1\" is not a time of day (HH:MM, 00:00 to 23:59)").arg(text);
    return time;
}

std::variant<OfficeHours, QString> OfficeHours::Parse(const QString& text) {
    OfficeHours hours;
    const QStringList parts = text.split(QLatin1Char(','));
    for (const QString& written : parts) {
        const QString part = written.trimmed();
        const QStringList ends = part.split(QLatin1Char('-'));
        const auto wrong = [&](const QString& why) {
            return QStringLiteral("\"%1\" %2 (ranges like 08:00-17:30, separated by commas)")
                .arg(part, why);
        };
        // An empty text or a trailing comma leaves an empty part, which has one end and is refused
        // here.
        if (ends.size() != 2)
            return wrong(QStringLiteral("is not a range of two times"));
        const auto open = ParseTimeOfDay(ends[0]);
        const auto close = ParseTimeOfDay(ends[1]);
        if (!std::holds_alternative<QTime>(open) || !std::holds_alternative<QTime>(close))
            return wrong(QStringLiteral("is not a range of two times of day"));
        const Range range{std::get<QTime>(open), std::get<QTime>(close)};
        // An empty range is a slip of the pen; a whole day is no schedule.
        if (range.open == range.close)
            return wrong(QStringLiteral("opens and closes at the same time"));
        for (const Range& other : hours.ranges_) {
            // Two ranges overlap exactly when one of them opens inside the other, so testing both
            // opening times is enough, also past midnight. The closing time is outside a range, so
            // "08:00-12:00,12:00-17:30" is accepted.
            const bool overlap = OfficeHours(QList<Range>{other}).ContainsTimeOfDay(range.open) ||
                                 OfficeHours(QList<Range>{range}).ContainsTimeOfDay(other.open);
            if (overlap)
                return wrong(QStringLiteral("overlaps another range"));
        }
        hours.ranges_ << range;
    }
    return hours;
}

OfficeHours::OfficeHours(QList<Range> ranges) : ranges_(std::move(ranges)) {}

bool OfficeHours::ContainsTimeOfDay(QTime time) const {
    for (const Range& r : ranges_) {
        // For 22:00-02:00, 23:00 passes the first test and 01:00 the second, while 02:00 is
        // already outside.
        const bool inside = r.PassesMidnight() ? (time >= r.open || time < r.close)
                                               : (time >= r.open && time < r.close);
        if (inside)
            return true;
    }
    return false;
}

std::variant<OffHoursAction, QString> ParseOffHoursAction(const QString& text) {
    if (text == QLatin1String("screen-off"))
        return OffHoursAction::ScreenOff;
    if (text == QLatin1String("power-off"))
        return OffHoursAction::PowerOff;
    return QStringLiteral("\"%1\" is neither screen-off nor power-off").arg(text);
}
