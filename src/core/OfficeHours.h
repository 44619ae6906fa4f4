#pragma once

#include <QList>
#include <QString>
#include <QTime>

#include <variant>

// The office's opening hours on a working day, as a deployment writes them: "08:00-17:30", or
// several ranges separated by commas ("08:00-12:00,13:30-17:30"). A range whose end is before
// its start passes midnight ("22:00-02:00"): its part after midnight belongs to the day it
// opened on.
class OfficeHours {
public:
    struct Range {
        QTime open;
        QTime close; // before `open`: the range passes midnight
        bool PassesMidnight() const { return close < open; }
    };

    // The hours, or a message for the deployer saying what is wrong with the text.
    static std::variant<OfficeHours, QString> Parse(const QString& text);

    const QList<Range>& Ranges() const { return ranges_; }
    // Whether a time of day lies inside one of the ranges, whatever the day.
    bool ContainsTimeOfDay(QTime time) const;

private:
    OfficeHours() = default;
    explicit OfficeHours(QList<Range> ranges);
    QList<Range> ranges_;
};

// What the kiosk does outside the hours.
enum class OffHoursAction { ScreenOff, PowerOff };

// "screen-off" or "power-off"; a message for the deployer otherwise.
std::variant<OffHoursAction, QString> ParseOffHoursAction(const QString& text);

// A time of day written "HH:MM" (MaintenanceTime); a message for the deployer otherwise.
std::variant<QTime, QString> ParseTimeOfDay(const QString& text);
