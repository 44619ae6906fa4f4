#pragma once

#include "core/OfficeSchedule.h"
#include "platform/DesktopServices.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>

class QWidget;
struct KioskSettings;
struct Platform;

// The office's hours on the running kiosk. Outside them the screen is dark (OffHours
// screen-off) or the PC is shut down with its next start set (power-off); at the end of the
// hours the kiosk is put back for the next visitor first. A touch on the dark screen lights it
// for WakeMinutes and does nothing else: the press, the moves and the release of that touch
// never reach a window, a button or a page. At MaintenanceTime, outside the hours and when no
// one has touched it for a few minutes, the kiosk ends so that its service starts it afresh.
class OfficeHoursControl : public QObject {
    Q_OBJECT
public:
    // The reset for the next visitor and the nightly restart are the window set's
    // (ResetForNextVisitor, EndAsFromTheExitButton: status 0, which its service starts again).
    OfficeHoursControl(Platform& platform, OfficeSchedule schedule,
                       std::function<QDateTime()> clock, QObject* parent = nullptr);
    ~OfficeHoursControl() override;

    // One look at the clock, as the timer takes it.
    void Check();

    ScreenPower Screen() const { return screen_; }
    // The dark window above every other while the screen is off: a touch lands on it, not on
    // a page (the engine's views take their X input directly, past any Qt filter).
    QWidget* Cover() const;

    static constexpr std::chrono::milliseconds CheckInterval{5000};
    // The nightly restart waits for this long without a touch, and looks again this much later.
    static constexpr std::chrono::minutes MaintenanceQuiet{5};

    // Where the next wake time is left for the package's shutdown unit, which sets the PC's
    // real-time clock from it: $XDG_STATE_HOME/kiosk/wakealarm.
    static QString WakeAlarmFilePath();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Closed(const QDateTime& now, bool endOfHours);
    void PowerOff(const QDateTime& now);
    void Darken();
    void Light();
    void Maintenance(const QDateTime& now);

    // The reset for the next visitor; false while a box had to be closed first (tried again at
    // the next look).
    bool ResetForNextVisitor();

    Platform& platform_;
    DesktopServices& desktop_;
    const KioskSettings& settings_;
    OfficeSchedule schedule_;
    std::function<QDateTime()> clock_;
    QTimer timer_;
    std::unique_ptr<QWidget> cover_;
    ScreenPower screen_ = ScreenPower::On;
    // Open at the last look; nothing before the first.
    std::optional<bool> wasOpen_;
    // Lit by a touch outside the hours: dark again after WakeMinutes without one.
    bool woken_ = false;
    // A reset the schedule asked for is still to be done (a box was closed first).
    bool resetPending_ = false;
    // The waking touch is under way: its events are eaten until its release.
    bool swallowing_ = false;
    QDateTime nextMaintenance_;
};
