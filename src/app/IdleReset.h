#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>

class DesktopServices;

// Puts the kiosk back for the next visitor once nobody has touched it for a while, so that no
// one finds the pages, history or forms of the visitor before. Looks at the display's idle time
// once a second; resets once for each stretch without input.
class IdleReset : public QObject {
    Q_OBJECT
public:
    // `reset` returns false when it could not finish yet (a box still had to be closed); it is
    // tried again at the next look.
    IdleReset(DesktopServices& desktop, std::chrono::seconds after, std::function<bool()> reset,
              QObject* parent = nullptr);

    // One look at the idle time, as the timer takes it.
    void Check();

    static constexpr std::chrono::milliseconds CheckInterval{1000};

private:
    DesktopServices& desktop_;
    std::chrono::milliseconds after_;
    std::function<bool()> reset_;
    QTimer timer_;
    // Reset already for the present stretch without input. So it starts: nothing has been
    // touched yet, and there is nothing to forget.
    bool done_ = true;
};
