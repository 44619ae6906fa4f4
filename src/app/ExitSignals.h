#pragma once

#include <QObject>

#include <functional>

class QSocketNotifier;

// SIGTERM, SIGINT and SIGHUP (a supervised session ends the kiosk that way, and so does the
// system's shutdown) end the kiosk through its own exit path, which puts the display mode back;
// by default they killed it where it stood. The signal handler only writes the signal's number
// into a pipe; `exit` runs from the event loop when the pipe is read.
class ExitSignals : public QObject {
    Q_OBJECT
public:
    explicit ExitSignals(std::function<void()> exit, QObject* parent = nullptr);
    // Gives the three signals their default action back.
    ~ExitSignals() override;

private:
    std::function<void()> exit_;
    QSocketNotifier* notifier_ = nullptr;
};
