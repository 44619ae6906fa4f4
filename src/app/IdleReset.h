#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <optional>

struct Platform;

// What one try of the reset did.
enum class ResetOutcome {
    Done,
    // A modal box was up and has been closed; the rest waits until its loop has ended.
    BoxClosed,
};

// Puts the kiosk back for the next visitor once nobody has touched it for a while, so that no
// one finds the pages, history or forms of the visitor before. Looks at the visitor's idle time
// once a second, and resets once after each visit: after input was seen (the idle time went
// back since the last look), when the idle time reaches the limit. A display that has been idle
// since before the kiosk started (its idle time only grows) is not a visit.
//
// Where the desktop tells of the visitor's input as it comes, a look comes only when it can
// find something: a second after a touch (as before), then when the idle time would reach the
// limit (a touch meanwhile puts that later: the look finds it and waits for the rest), and none
// while nobody has touched since the last reset or since the start (most of a kiosk's day).
// The kiosk is then not woken once a second, nor is the X server by the look's round trip; the
// reset comes at the same moment, within the second after the limit.
class IdleReset : public QObject {
    Q_OBJECT
public:
    // The reset is the window set's (ResetForNextVisitor). It is tried again as soon as the
    // event loop is back from a box it had to close, and again until it is done: whatever
    // happens meanwhile, the reset that began completes.
    IdleReset(Platform& platform, std::chrono::seconds after, QObject* parent = nullptr);
    ~IdleReset() override;

    // One look at the idle time, as the timer takes it.
    void Check();
    // Whether the looks run (they pause until the next input while nobody has touched), and
    // how soon the next one comes.
    bool Looking() const { return timer_.isActive(); }
    std::chrono::milliseconds NextLookIn() const {
        return std::chrono::milliseconds(timer_.remainingTime());
    }

    static constexpr std::chrono::milliseconds CheckInterval{1000};
    // How much the display's idle time and the kiosk's clock may drift apart between two looks.
    static constexpr std::chrono::milliseconds ClockSlack{250};

private:
    void Reset();

    Platform& platform_;
    std::chrono::seconds after_;
    QTimer timer_;
    QElapsedTimer sinceLook_;
    std::optional<std::chrono::milliseconds> lastIdle_;
    // Input seen since the last reset (or the start).
    bool visited_ = false;
    // A reset is under way, or waits for a box's loop to end.
    bool resetting_ = false;
    // The desktop tells of input as it comes: the looks may wait for it.
    bool pausable_ = false;
    // Input told of since the last look began (a touch while a reset serves events).
    bool inputSinceLook_ = false;
};
