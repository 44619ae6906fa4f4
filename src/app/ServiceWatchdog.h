#pragma once

#include <QObject>

class QTimer;
class QWidget;

// What the kiosk tells systemd, which supervises its session (kiosk.service, Type=notify,
// WatchdogSec=, NotifyAccess=all): READY=1 once the main menu is first painted, and WATCHDOG=1
// from the UI thread's event loop at a third of the interval systemd gives, so that the pings
// stop when that loop stops (a deadlock, a busy loop, a stopped process) and systemd's watchdog
// ends the session. Without systemd (no NOTIFY_SOCKET: tests, scripts/run) nothing is sent.
class ServiceWatchdog : public QObject {
    Q_OBJECT
public:
    explicit ServiceWatchdog(QObject* parent = nullptr);

    // READY=1 once `window` has been painted for the first time.
    void ReadyWhenPainted(QWidget* window);

    // The ping interval in ms; 0 when systemd asked for no watchdog.
    int PingIntervalMs() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QTimer* ping_ = nullptr;
    QWidget* awaited_ = nullptr;
};
