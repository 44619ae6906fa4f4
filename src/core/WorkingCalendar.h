#pragma once

#include <QByteArray>
#include <QDate>
#include <QMap>
#include <QString>

#include <optional>
#include <variant>

// Whether a day is one the office works.
enum class DayKind { Working, Rest };

// The office's exceptions to its week: holidays on weekdays ("off") and weekend days worked
// ("on"). Monday to Friday are working days and Saturday and Sunday rest days unless the
// calendar says otherwise. The file holds one ISO date a line followed by the word:
//
//   # National Day
//   2026-10-01 off
//   2026-10-10 on
//
// with '#' comments and blank lines.
class WorkingCalendar {
public:
    // Nothing but the week.
    WorkingCalendar() = default;

    struct Error {
        int line = 0; // 1-based; 0: about the file as a whole
        QString message;
    };
    static std::variant<WorkingCalendar, Error> Parse(const QByteArray& text);
    // The file at `path`; a message naming it (its file name and the line) when it cannot be
    // used.
    static std::variant<WorkingCalendar, QString> Load(const QString& path);

    DayKind Day(QDate date) const;
    // What the calendar itself says of the day; nothing when it leaves the day to the week.
    std::optional<DayKind> Says(QDate date) const;

private:
    QMap<QDate, DayKind> days_;
};
