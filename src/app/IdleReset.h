#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>

class DesktopServices;

// Puts the kiosk back for the next visitor once nobody has touched it for a while, so that no
// one finds the pages, history or forms of the visitor before. Looks at the display's idle time
// once a second, and resets once after each visit: after input was seen (the idle time went
// back since the last look), when the idle time reaches the limit. A display that has been idle
// since before the kiosk started (its idle time only grows) is not a visit.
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
    // How much the display's idle time and the kiosk's clock may drift apart between two looks.
    static constexpr std::chrono::milliseconds ClockSlack{250};

private:
    DesktopServices& desktop_;
    std::chrono::milliseconds after_;
    std::function<bool()> reset_;
    QTimer timer_;
    QElapsedTimer sinceLook_;
    std::optional<std::chrono::milliseconds> lastIdle_;
    // Input seen since the last reset (or the start).
    bool visited_ = false;
};
