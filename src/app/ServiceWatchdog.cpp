#include "app/ServiceWatchdog.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <systemd/sd-daemon.h>

#include <algorithm>
#include <cstdint>

ServiceWatchdog::ServiceWatchdog(QObject* parent) : QObject(parent) {
    uint64_t usec = 0;
    // The session that starts the kiosk leaves WATCHDOG_PID out (it names the unit's main
    // process, the session itself), so the interval is this process's to keep.
    if (sd_watchdog_enabled(0, &usec) <= 0 || usec == 0)
        return;
    ping_ = new QTimer(this);
    ping_->setInterval(int(std::max<uint64_t>(1, usec / 3000)));
    connect(ping_, &QTimer::timeout, this, [] { sd_notify(0, "WATCHDOG=1"); });
    ping_->start();
    // The first ping at once: a kiosk started again by its session has the rest of the
    // interval since the last ping of the one before.
    sd_notify(0, "WATCHDOG=1");
}

void ServiceWatchdog::ReadyWhenPainted(QWidget* window) {
    if (!window)
        return;
    awaited_ = window;
    window->installEventFilter(this);
}

int ServiceWatchdog::PingIntervalMs() const {
    return ping_ ? ping_->interval() : 0;
}

bool ServiceWatchdog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == awaited_ && event->type() == QEvent::Paint) {
        awaited_->removeEventFilter(this);
        awaited_ = nullptr;
        // After the paint has been handed to the X server, from the loop.
        QTimer::singleShot(0, this, [] { sd_notify(0, "READY=1"); });
    }
    return QObject::eventFilter(watched, event);
}
