#include "app/OfficeHoursControl.h"

#include "app/WindowSet.h"

#include "core/KioskMetrics.h"
#include "core/KioskSettings.h"
#include "core/OperatorLog.h"
#include "core/StateFolder.h"
#include "shell/MainMenuWindow.h"
#include "ui/HandlerBoundary.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QSaveFile>
#include <QWidget>

namespace {

QString Local(const QDateTime& t) {
    return t.toString(QStringLiteral("yyyy-MM-dd HH:mm t"));
}

bool StartsTouch(QEvent::Type type) {
    return type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick ||
           type == QEvent::TouchBegin;
}

bool PartOfTouch(QEvent::Type type) {
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::Wheel:
        return true;
    default:
        return false;
    }
}

bool EndsTouch(QEvent::Type type) {
    return type == QEvent::MouseButtonRelease || type == QEvent::TouchEnd ||
           type == QEvent::TouchCancel;
}

} // namespace

QString OfficeHoursControl::WakeAlarmFilePath() {
    return KioskStateFile(QStringLiteral("wakealarm"));
}

OfficeHoursControl::OfficeHoursControl(Platform& platform, OfficeSchedule schedule,
                                       std::function<QDateTime()> clock, QObject* parent)
    : QObject(parent), platform_(platform), desktop_(platform.desktop),
      settings_(platform.settings), schedule_(std::move(schedule)), clock_(std::move(clock)) {
    cover_ = std::make_unique<QWidget>(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                                                    Qt::X11BypassWindowManagerHint);
    cover_->setObjectName(QStringLiteral("ScreenOffCover"));
    cover_->setWindowTitle(cover_->objectName());
    cover_->setAttribute(Qt::WA_NoSystemBackground, false);
    cover_->setStyleSheet(QStringLiteral("background: black;"));
    cover_->setCursor(Qt::BlankCursor);
    qApp->installEventFilter(this);
    nextMaintenance_ = NextTimeOfDay(clock_(), settings_.MaintenanceTime);
    timer_.setInterval(CheckInterval);
    connect(&timer_, &QTimer::timeout, this, [this] { RunHandler(desktop_, [this] { Check(); }); });
    timer_.start();
    // A start outside the hours is dark at once, not a look later.
    QTimer::singleShot(0, this, [this] { RunHandler(desktop_, [this] { Check(); }); });
}

OfficeHoursControl::~OfficeHoursControl() {
    qApp->removeEventFilter(this);
}

QWidget* OfficeHoursControl::Cover() const {
    return cover_.get();
}

void OfficeHoursControl::Check() {
    const QDateTime now = clock_();
    const bool open = schedule_.IsOpen(now);
    const std::optional<bool> was = std::exchange(wasOpen_, open);
    if (was != open) {
        // The IT desk's alerts take a screen dark by the hours, or a PC shut down by them, for
        // what it is until the opening.
        const auto seconds = [](const std::optional<QDateTime>& t) {
            return t ? double(t->toSecsSinceEpoch()) : 0.0;
        };
        KioskMetrics::Instance().SetScreenShouldBeOn(open);
        KioskMetrics::Instance().SetOfficeHours(open ? seconds(schedule_.NextChange(now)) : 0.0,
                                                seconds(schedule_.NextOpening(now)));
    }
    if (open) {
        woken_ = false;
        resetPending_ = false;
        if (screen_ == ScreenPower::Off || was != true) {
            if (was.has_value())
                WriteOperatorLog(QStringLiteral("office hours begin: screen on until %1")
                                     .arg(Local(schedule_.NextChange(now).value_or(now))));
            if (screen_ == ScreenPower::Off)
                Light();
        }
        return;
    }
    if (was != false) {
        // The end of the hours seen by this run; a start outside them (a restart at night, a
        // PC switched on by hand) darkens the screen but never shuts the PC down.
        Closed(now, was == true);
        return;
    }
    if (resetPending_)
        resetPending_ = !ResetForNextVisitor();
    if (woken_ && desktop_.SinceLastInput() >= std::chrono::minutes(settings_.WakeMinutes)) {
        woken_ = false;
        resetPending_ = !ResetForNextVisitor();
        WriteOperatorLog(QStringLiteral("no touch for %1 min outside the office hours: screen off")
                             .arg(settings_.WakeMinutes));
        Darken();
    }
    Maintenance(now);
}

void OfficeHoursControl::Closed(const QDateTime& now, bool endOfHours) {
    resetPending_ = !ResetForNextVisitor();
    const std::optional<QDateTime> opening = schedule_.NextOpening(now);
    WriteOperatorLog(QStringLiteral("outside the office hours: screen off until %1")
                         .arg(opening ? Local(*opening) : QStringLiteral("no opening ahead")));
    // Dark before a shutdown too: a shutdown command that fails (refused, not installed) leaves
    // a kiosk that keeps the hours as screen-off does.
    Darken();
    if (endOfHours && settings_.OffHours == OffHoursAction::PowerOff)
        PowerOff(now);
}

void OfficeHoursControl::PowerOff(const QDateTime& now) {
    const std::optional<QDateTime> opening = schedule_.NextOpening(now);
    QString wake = QStringLiteral("no opening ahead: no wake time set");
    if (opening) {
        // The package's unit, as root, takes this file at shutdown and sets the real-time
        // clock from it; the kiosk itself never touches the clock.
        const QString path = WakeAlarmFilePath();
        QDir().mkpath(QFileInfo(path).absolutePath());
        QSaveFile file(path);
        const QByteArray text = QByteArray::number(opening->toSecsSinceEpoch()) + '\n';
        if (file.open(QIODevice::WriteOnly) && file.write(text) == text.size() && file.commit())
            wake = QStringLiteral("wake time %1 left in %2 for the real-time clock")
                       .arg(Local(*opening), path);
        else
            wake = QStringLiteral("the wake time cannot be written to %1: %2")
                       .arg(path, file.errorString());
    }
    WriteOperatorLog(
        QStringLiteral("office hours over: shutting down (ShutdownCommand); %1").arg(wake));
    FlushOperatorLog();
    desktop_.RunCommand(settings_.ShutdownCommand);
}

void OfficeHoursControl::Darken() {
    swallowing_ = false;
    cover_->setGeometry(QRect(desktop_.ScreenOrigin(), desktop_.ScreenSize()));
    cover_->show();
    cover_->raise();
    // Nobody sees the banner beneath: it rests (its player, or its loop of frames, would go on
    // drawing all night).
    if (Form1)
        Form1->SetScreenDark(true);
    if (!desktop_.SetScreenPower(ScreenPower::Off))
        WriteOperatorLog(QStringLiteral("the display cannot switch its screen off (DPMS); it "
                                        "stays on, dark"));
    screen_ = ScreenPower::Off;
}

void OfficeHoursControl::Light() {
    desktop_.SetScreenPower(ScreenPower::On);
    screen_ = ScreenPower::On;
    if (Form1)
        Form1->SetScreenDark(false);
    if (!swallowing_)
        cover_->hide();
}

void OfficeHoursControl::Maintenance(const QDateTime& now) {
    if (now < nextMaintenance_)
        return;
    if (desktop_.SinceLastInput() < MaintenanceQuiet) {
        // A visitor at the kiosk at night: not now.
        nextMaintenance_ = now.addSecs(std::chrono::seconds(MaintenanceQuiet).count());
        return;
    }
    nextMaintenance_ = NextTimeOfDay(now, settings_.MaintenanceTime);
    WriteOperatorLog(QStringLiteral("nightly restart (MaintenanceTime %1): the kiosk starts "
                                    "afresh")
                         .arg(settings_.MaintenanceTime.toString(QStringLiteral("HH:mm"))));
    EndAsFromTheExitButton(platform_);
}

bool OfficeHoursControl::ResetForNextVisitor() {
    return ::ResetForNextVisitor(platform_, ResetCause::OfficeHours) == ResetOutcome::Done;
}

bool OfficeHoursControl::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (screen_ == ScreenPower::Off && StartsTouch(type)) {
        // The touch that lights the screen is the visitor's way to wake it, not a choice.
        swallowing_ = true;
        woken_ = true;
        WriteOperatorLog(QStringLiteral("touched outside the office hours: screen on for %1 min")
                             .arg(settings_.WakeMinutes));
        Light();
        return true;
    }
    if (swallowing_ && PartOfTouch(type)) {
        if (EndsTouch(type)) {
            swallowing_ = false;
            cover_->hide();
        }
        return true;
    }
    return QObject::eventFilter(watched, event);
}
