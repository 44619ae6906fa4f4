#include "platform/x11/VisitorInput.h"

#include <QSocketNotifier>

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

namespace {

// An injected event that never came back (it cannot be lost, short of a server fault) must not
// make a visitor's touch through the same device the kiosk's for good.
constexpr qint64 InjectedExpiryMs = 10000;

} // namespace

VisitorInput::VisitorInput(const char* displayName, QObject* parent) : QObject(parent) {
    sinceInput_.start();
    if (!displayName)
        return;
    Display* d = XOpenDisplay(displayName);
    if (!d)
        return;
    int event = 0, error = 0;
    int major = 2, minor = 2;
    if (!XQueryExtension(d, "XInputExtension", &opcode_, &event, &error) ||
        XIQueryVersion(d, &major, &minor) != Success || major < 2 || (major == 2 && minor < 2)) {
        XCloseDisplay(d);
        return;
    }
    unsigned char raw[XIMaskLen(XI_LASTEVENT)] = {};
    for (int type : {XI_RawKeyPress, XI_RawKeyRelease, XI_RawButtonPress, XI_RawButtonRelease,
                     XI_RawMotion, XI_RawTouchBegin, XI_RawTouchUpdate, XI_RawTouchEnd})
        XISetMask(raw, type);
    unsigned char hierarchy[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(hierarchy, XI_HierarchyChanged);
    // Raw events of the master devices name the device that made them (sourceid) once; those
    // of every device would come twice.
    XIEventMask masks[] = {{XIAllMasterDevices, int(sizeof raw), raw},
                           {XIAllDevices, int(sizeof hierarchy), hierarchy}};
    XISelectEvents(d, DefaultRootWindow(d), masks, 2);
    XSync(d, False);
    display_ = d;
    notifier_ = new QSocketNotifier(ConnectionNumber(d), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { Read(); });
}

VisitorInput::~VisitorInput() {
    delete notifier_;
    if (display_)
        XCloseDisplay(display_);
}

void VisitorInput::Injecting(unsigned int button) {
    if (!display_)
        return;
    // What came before is the visitor's (the touch whose handler injects, above all): taken in
    // first, so that it is not matched with the kiosk's own events.
    XSync(display_, False);
    Read();
    injected_.push_back({XI_RawButtonPress, button, {}});
    injected_.back().since.start();
    injected_.push_back({XI_RawButtonRelease, button, {}});
    injected_.back().since.start();
}

std::chrono::milliseconds VisitorInput::SinceLastInput() {
    if (display_) {
        XSync(display_, False);
        Read();
    }
    return std::chrono::milliseconds(sinceInput_.elapsed());
}

void VisitorInput::Read() {
    while (XPending(display_)) {
        XEvent event;
        XNextEvent(display_, &event);
        XGenericEventCookie* cookie = &event.xcookie;
        if (cookie->type != GenericEvent || cookie->extension != opcode_ ||
            !XGetEventData(display_, cookie))
            continue;
        if (cookie->evtype == XI_HierarchyChanged) {
            xtestDevices_.clear(); // ids may now name other devices
        } else {
            const auto* raw = static_cast<const XIRawEvent*>(cookie->data);
            const bool button =
                raw->evtype == XI_RawButtonPress || raw->evtype == XI_RawButtonRelease;
            const bool own = button && IsXTestDevice(raw->sourceid) &&
                             OwnButtonEvent(raw->evtype, unsigned(raw->detail));
            // A release ends what its press began: the key let go after the press that closed
            // a box is no new touch.
            const bool release = raw->evtype == XI_RawButtonRelease ||
                                 raw->evtype == XI_RawKeyRelease || raw->evtype == XI_RawTouchEnd;
            if (!own && !release) {
                sinceInput_.restart();
                if (onInput)
                    onInput();
            }
        }
        XFreeEventData(display_, cookie);
    }
}

bool VisitorInput::IsXTestDevice(int deviceId) {
    const auto known = xtestDevices_.find(deviceId);
    if (known != xtestDevices_.end())
        return known->second;
    // The server marks the devices that carry XTEST's input with this property.
    bool xtest = false;
    const Atom property = XInternAtom(display_, "XTEST Device", True);
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    if (property != None &&
        XIGetProperty(display_, deviceId, property, 0, 1, False, AnyPropertyType, &type, &format,
                      &items, &after, &data) == Success &&
        data) {
        xtest = items > 0 && format == 8 && data[0] != 0;
        XFree(data);
    }
    xtestDevices_[deviceId] = xtest;
    return xtest;
}

bool VisitorInput::OwnButtonEvent(int type, unsigned int button) {
    while (!injected_.empty() && injected_.front().since.elapsed() > InjectedExpiryMs)
        injected_.pop_front();
    if (injected_.empty() || injected_.front().type != type || injected_.front().button != button)
        return false;
    injected_.pop_front();
    return true;
}
