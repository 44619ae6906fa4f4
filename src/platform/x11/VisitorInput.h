#pragma once

#include <QElapsedTimer>
#include <QObject>

#include <chrono>
#include <deque>
#include <functional>
#include <map>

class QSocketNotifier;
struct _XDisplay;

// The visitor's own input on the display, told from the kiosk's: every key and button press,
// motion and touch of every device, as XInput 2 raw events on a connection of its own (raw
// events reach the root window whichever client or grab takes the input, the engine's windows
// included), less the button events the kiosk itself injects through XTEST. The server's idle time
// cannot tell them apart: the kiosk's own click after a notice, and even a pointer warp, count
// there as input, so a page that keeps raising notices would keep the kiosk "touched" for ever.
class VisitorInput : public QObject {
public:
    // `displayName` as the kiosk's own connection was opened; null when there is no display.
    explicit VisitorInput(const char* displayName, QObject* parent = nullptr);
    ~VisitorInput() override;

    // Whether raw input events can be had (a server with XInput 2.2).
    bool Available() const { return display_ != nullptr; }
    // The kiosk is about to inject a press and a release of this button through XTEST.
    void Injecting(unsigned int button);
    // Since the visitor's last input (or since this object was made, when there was none).
    std::chrono::milliseconds SinceLastInput();
    // Called at each of the visitor's inputs as it is read (what SinceLastInput counts).
    std::function<void()> onInput;

private:
    void Read();
    bool IsXTestDevice(int deviceId);
    // Whether a button event of an XTEST device is one the kiosk injected (and takes it off).
    bool OwnButtonEvent(int type, unsigned int button);

    struct Injected {
        int type; // XI_RawButtonPress or XI_RawButtonRelease
        unsigned int button;
        QElapsedTimer since;
    };

    _XDisplay* display_ = nullptr;
    int opcode_ = 0;
    QSocketNotifier* notifier_ = nullptr;
    QElapsedTimer sinceInput_;
    std::deque<Injected> injected_;
    std::map<int, bool> xtestDevices_; // device id -> an XTEST device, as asked once
};
