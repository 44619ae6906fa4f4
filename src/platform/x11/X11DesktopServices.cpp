#include "platform/x11/X11DesktopServices.h"

#include "core/KioskMetrics.h"
#include "core/OperatorCommand.h"
#include "core/OperatorLog.h"
#include "platform/widgets/FitMaximizedWindows.h"
#include "platform/widgets/KioskDialogs.h"
#include "platform/x11/VisitorInput.h"

#include <QApplication>
#include <QCursor>
#include <QDeadlineTimer>
#include <QDir>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QProcess>
#include <QRect>
#include <QScreen>
#include <QSet>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xrandr.h>
#include <X11/extensions/dpms.h>
// Xlib's event-type macros clash with QEvent's names.
#undef KeyPress
#undef KeyRelease

#include <cmath>
#include <memory>
#include <optional>
#include <utility>

namespace {

Display* X11Display() {
    if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
        return x11->display();
    return nullptr;
}

struct ScreenResources {
    explicit ScreenResources(Display* d, Window root)
        : res(XRRGetScreenResourcesCurrent(d, root)) {}
    ~ScreenResources() {
        if (res)
            XRRFreeScreenResources(res);
    }
    XRRScreenResources* res;
};

const XRRModeInfo* FindMode(XRRScreenResources* res, RRMode id) {
    for (int i = 0; i < res->nmode; ++i)
        if (res->modes[i].id == id)
            return &res->modes[i];
    return nullptr;
}

double RefreshRate(const XRRModeInfo& mode) {
    if (mode.hTotal == 0 || mode.vTotal == 0)
        return 0;
    return double(mode.dotClock) / (double(mode.hTotal) * double(mode.vTotal));
}

Qt::Key QtKey(VirtualKey key) {
    switch (key) {
    case VirtualKey::PageUp:
        return Qt::Key_PageUp;
    case VirtualKey::PageDown:
        return Qt::Key_PageDown;
    case VirtualKey::Up:
        return Qt::Key_Up;
    case VirtualKey::Down:
        return Qt::Key_Down;
    }
    return Qt::Key_unknown;
}

QSize RootSize(Display* d) {
    Window root = DefaultRootWindow(d);
    Window unusedRoot;
    int x, y;
    unsigned int w, h, border, depth;
    if (!XGetGeometry(d, root, &unusedRoot, &x, &y, &w, &h, &border, &depth))
        return {};
    return QSize(int(w), int(h));
}

// The primary output (or else the first one connected and showing) with the CRTC that shows
// it.
struct PrimaryOutput {
    RROutput output = None;
    std::shared_ptr<XRROutputInfo> info;
    std::shared_ptr<XRRCrtcInfo> crtc;
};

std::optional<PrimaryOutput> FindPrimary(Display* d, XRRScreenResources* res) {
    if (!res || res->noutput == 0)
        return std::nullopt;
    const auto outputInfo = [&](RROutput output) {
        return std::shared_ptr<XRROutputInfo>(XRRGetOutputInfo(d, res, output), [](auto* info) {
            if (info)
                XRRFreeOutputInfo(info);
        });
    };
    PrimaryOutput primary;
    primary.output = XRRGetOutputPrimary(d, DefaultRootWindow(d));
    if (primary.output != None)
        primary.info = outputInfo(primary.output);
    for (int i = 0; i < res->noutput && (!primary.info || primary.info->crtc == None); ++i) {
        primary.output = res->outputs[i];
        primary.info = outputInfo(primary.output);
        if (primary.info && primary.info->connection != RR_Connected)
            primary.info.reset();
    }
    if (!primary.info || primary.info->crtc == None)
        return std::nullopt;
    primary.crtc =
        std::shared_ptr<XRRCrtcInfo>(XRRGetCrtcInfo(d, res, primary.info->crtc), [](auto* crtc) {
            if (crtc)
                XRRFreeCrtcInfo(crtc);
        });
    if (!primary.crtc)
        return std::nullopt;
    return primary;
}

// The size a mode takes on the screen, turned with its output.
QSize ModeSize(const XRRModeInfo& mode, Rotation rotation) {
    const bool turned = rotation & (RR_Rotate_90 | RR_Rotate_270);
    return turned ? QSize(int(mode.height), int(mode.width))
                  : QSize(int(mode.width), int(mode.height));
}

// The least screen that holds every output that shows something, the primary one at
// `primarySize`.
QSize ScreenAround(Display* d, XRRScreenResources* res, QSize primarySize,
                   const PrimaryOutput& primary) {
    QSize screen(primary.crtc->x + primarySize.width(), primary.crtc->y + primarySize.height());
    for (int i = 0; i < res->ncrtc; ++i) {
        if (res->crtcs[i] == primary.info->crtc)
            continue;
        XRRCrtcInfo* crtc = XRRGetCrtcInfo(d, res, res->crtcs[i]);
        if (!crtc)
            continue;
        if (crtc->mode != None)
            screen =
                screen.expandedTo(QSize(crtc->x + int(crtc->width), crtc->y + int(crtc->height)));
        XRRFreeCrtcInfo(crtc);
    }
    return screen;
}

// Shows `mode` on the primary output and makes the screen `screen` big. The screen's physical
// size stays what it is: setting it anew would tell every program another DPI.
bool ApplyMode(Display* d, XRRScreenResources* res, const PrimaryOutput& primary,
               const XRRModeInfo& mode, QSize screen) {
    const QSize before = RootSize(d);
    if (mode.id == primary.crtc->mode && screen == before)
        return true; // already so
    // As the connection found it at start; nothing here has changed it since.
    const int mmWidth = DisplayWidthMM(d, DefaultScreen(d));
    const int mmHeight = DisplayHeightMM(d, DefaultScreen(d));
    // Every output must fit inside the screen at every step: grow it before the mode, shrink it
    // after.
    const QSize during = before.expandedTo(screen);
    XGrabServer(d);
    if (during != before)
        XRRSetScreenSize(d, DefaultRootWindow(d), during.width(), during.height(), mmWidth,
                         mmHeight);
    const Status status = XRRSetCrtcConfig(d, res, primary.info->crtc, CurrentTime, primary.crtc->x,
                                           primary.crtc->y, mode.id, primary.crtc->rotation,
                                           primary.crtc->outputs, primary.crtc->noutput);
    const QSize after = status == RRSetConfigSuccess ? screen : before;
    if (after != during)
        XRRSetScreenSize(d, DefaultRootWindow(d), after.width(), after.height(), mmWidth, mmHeight);
    XUngrabServer(d);
    XSync(d, False);
    if (status != RRSetConfigSuccess)
        WriteOperatorLog(
            QStringLiteral("display mode %1x%2 could not be set; display left as it is")
                .arg(mode.width)
                .arg(mode.height));
    return status == RRSetConfigSuccess;
}

// Lets Qt see the new geometry of the primary output before the windows are fitted to it.
void FollowNewMode(QRect area) {
    QDeadlineTimer deadline(3000);
    QScreen* screen = QGuiApplication::primaryScreen();
    while (screen && screen->geometry().size() != area.size() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 50);
        QThread::msleep(5);
    }
    FitMaximizedWindows(area);
}

} // namespace

X11DesktopServices::X11DesktopServices(QString applicationTitle)
    : title_(std::move(applicationTitle)) {
    SetDialogCaption(title_);
    Display* d = X11Display();
    if (!d)
        return;
    visitorInput_ = std::make_unique<VisitorInput>(DisplayString(d));
    int opcode = 0, event = 0, error = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
    XkbStateRec state;
    if (XkbQueryExtension(d, &opcode, &event, &error, &major, &minor) &&
        XkbGetState(d, XkbUseCoreKbd, &state) == Success) {
        startLockedModifiers_ = state.locked_mods;
        startLockedGroup_ = state.locked_group;
    }
}

X11DesktopServices::~X11DesktopServices() = default;

bool X11DesktopServices::SetDisplayResolution(int width, int height) {
    Display* d = X11Display();
    if (!d)
        return false;
    ScreenResources resources(d, DefaultRootWindow(d));
    const std::optional<PrimaryOutput> primary = FindPrimary(d, resources.res);
    if (!primary)
        return false;
    const QSize target(width, height);
    // Among the output's modes of this size, keep the current refresh rate where we can.
    const XRRModeInfo* current = FindMode(resources.res, primary->crtc->mode);
    const double currentRate = current ? RefreshRate(*current) : 60.0;
    const XRRModeInfo* chosen = nullptr;
    for (int i = 0; i < primary->info->nmode; ++i) {
        const XRRModeInfo* mode = FindMode(resources.res, primary->info->modes[i]);
        if (!mode || ModeSize(*mode, primary->crtc->rotation) != target)
            continue;
        if (!chosen || std::abs(RefreshRate(*mode) - currentRate) <
                           std::abs(RefreshRate(*chosen) - currentRate))
            chosen = mode;
    }
    if (!chosen) {
        WriteOperatorLog(QStringLiteral("display mode %1x%2 not available; display left as it is")
                             .arg(width)
                             .arg(height));
        return false;
    }
    // The screen just holds every output; the others keep their modes and places.
    const QSize screen = ScreenAround(d, resources.res, target, *primary);
    if (!ApplyMode(d, resources.res, *primary, *chosen, screen))
        return false;
    FollowNewMode(QRect(QPoint(primary->crtc->x, primary->crtc->y), target));
    return true;
}

std::optional<DisplayMode> X11DesktopServices::ReadDisplayMode() {
    Display* d = X11Display();
    if (!d)
        return std::nullopt;
    ScreenResources resources(d, DefaultRootWindow(d));
    const std::optional<PrimaryOutput> primary = FindPrimary(d, resources.res);
    if (!primary)
        return std::nullopt;
    const XRRModeInfo* mode = FindMode(resources.res, primary->crtc->mode);
    if (!mode)
        return std::nullopt;
    return DisplayMode{ModeSize(*mode, primary->crtc->rotation), quint64(mode->id), RootSize(d)};
}

bool X11DesktopServices::SetDisplayMode(const DisplayMode& saved) {
    Display* d = X11Display();
    if (!d)
        return false;
    ScreenResources resources(d, DefaultRootWindow(d));
    const std::optional<PrimaryOutput> primary = FindPrimary(d, resources.res);
    if (!primary)
        return false;
    // Exactly the mode that was read, if the output still has it: another of the same size may
    // run at another refresh rate.
    const XRRModeInfo* mode = nullptr;
    for (int i = 0; i < primary->info->nmode && !mode; ++i) {
        if (quint64(primary->info->modes[i]) == saved.id)
            mode = FindMode(resources.res, primary->info->modes[i]);
    }
    if (!mode) {
        WriteOperatorLog(QStringLiteral("display mode %1x%2 no longer available; display left as "
                                        "it is")
                             .arg(saved.size.width())
                             .arg(saved.size.height()));
        return false;
    }
    const QSize size = ModeSize(*mode, primary->crtc->rotation);
    const QSize screen = ScreenAround(d, resources.res, size, *primary).expandedTo(saved.screen);
    if (!ApplyMode(d, resources.res, *primary, *mode, screen))
        return false;
    FollowNewMode(QRect(QPoint(primary->crtc->x, primary->crtc->y), size));
    return true;
}

QPoint X11DesktopServices::ScreenOrigin() {
    if (Display* d = X11Display()) {
        ScreenResources resources(d, DefaultRootWindow(d));
        if (const std::optional<PrimaryOutput> primary = FindPrimary(d, resources.res))
            return QPoint(primary->crtc->x, primary->crtc->y);
        return QPoint();
    }
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().topLeft() : QPoint();
}

QSize X11DesktopServices::ScreenSize() {
    // The primary output's size: the windows fill it, whatever other outputs show. After a mode
    // change DisplayWidth() is stale; the server's answer is not.
    if (Display* d = X11Display()) {
        ScreenResources resources(d, DefaultRootWindow(d));
        if (const std::optional<PrimaryOutput> primary = FindPrimary(d, resources.res)) {
            if (const XRRModeInfo* mode = FindMode(resources.res, primary->crtc->mode))
                return ModeSize(*mode, primary->crtc->rotation);
        }
        const QSize size = RootSize(d);
        if (size.isValid())
            return size;
    }
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().size() : QSize();
}

void X11DesktopServices::SendKeyDown(VirtualKey key) {
    // A key press alone injected through XTest stays down in the X server and auto-repeats;
    // a key event posted to the focused widget reaches the page as one trusted keydown and
    // leaves no key state behind.
    QWidget* target = QApplication::focusWidget();
    if (!target)
        return;
    QCoreApplication::postEvent(target,
                                new QKeyEvent(QEvent::KeyPress, QtKey(key), Qt::NoModifier));
}

void X11DesktopServices::ClickAtPointer(PointerButton button) {
    const unsigned int xButton = button == PointerButton::Left ? 1 : 2;
    if (button == PointerButton::Left)
        KioskMetrics::Instance().InjectingClick();
    if (Display* d = X11Display()) {
        // Through the X server, so the click lands on whatever lies under the pointer when it
        // is processed, activating its window like a real touch. It is no visitor's touch.
        if (visitorInput_)
            visitorInput_->Injecting(xButton);
        XTestFakeButtonEvent(d, xButton, True, CurrentTime);
        XTestFakeButtonEvent(d, xButton, False, CurrentTime);
        XFlush(d);
        return;
    }
    const QPoint global = QCursor::pos();
    QWidget* target = QApplication::widgetAt(global);
    if (!target)
        return;
    const Qt::MouseButton qtButton =
        button == PointerButton::Left ? Qt::LeftButton : Qt::MiddleButton;
    const QPointF local = target->mapFromGlobal(QPointF(global));
    QCoreApplication::postEvent(target,
                                new QMouseEvent(QEvent::MouseButtonPress, local, QPointF(global),
                                                qtButton, qtButton, Qt::NoModifier));
    QCoreApplication::postEvent(target,
                                new QMouseEvent(QEvent::MouseButtonRelease, local, QPointF(global),
                                                qtButton, Qt::NoButton, Qt::NoModifier));
}

QPoint X11DesktopServices::GetPointerPos() {
    return QCursor::pos() - ScreenOrigin();
}

void X11DesktopServices::SetPointerPos(QPoint pos) {
    QCursor::setPos(ScreenOrigin() + pos);
    if (Display* d = X11Display())
        XSync(d, False);
}

void X11DesktopServices::RunCommand(const QString& commandLine) {
    StartOperatorCommand(
        commandLine, [this](const QString& notice) { ShowNotice(notice); },
        staysOpen_.contains(commandLine) ? CommandLife::StaysOpen : CommandLife::Ends);
}

void X11DesktopServices::ShowNotice(const QString& text) {
    QMessageBox box(QMessageBox::Information, title_, text, QMessageBox::Ok);
    ExecAbove(box);
}

void X11DesktopServices::SetWorkingDirectory(const QString& path) {
    if (!QDir::setCurrent(path))
        WriteOperatorLog(QStringLiteral("cannot change to ") + path);
}

QString X11DesktopServices::ModuleFileName() {
    return QCoreApplication::applicationFilePath();
}

std::chrono::milliseconds X11DesktopServices::SinceLastInput() {
    // Without raw input (no display, or a server without XInput 2.2) the idle time stays 0:
    // the kiosk is never reset behind a visitor's back.
    if (!visitorInput_ || !visitorInput_->Available()) {
        static bool told = false;
        if (!std::exchange(told, true))
            WriteOperatorLog(QStringLiteral("the display reports no raw input (XInput 2.2); idle "
                                            "reset off"));
        return std::chrono::milliseconds(0);
    }
    return visitorInput_->SinceLastInput();
}

bool X11DesktopServices::OnVisitorInput(std::function<void()> handler) {
    if (!visitorInput_ || !visitorInput_->Available())
        return false;
    visitorInput_->onInput = std::move(handler);
    return true;
}

void X11DesktopServices::ForgetVisitorInput() {
    Display* d = X11Display();
    if (!d)
        return;
    // Whoever holds a selection (the engine's clipboard in this process, after a Ctrl+C on a
    // page) is told it has lost it; the next visitor's paste finds nothing.
    for (Atom selection : {XInternAtom(d, "CLIPBOARD", False), Atom(XA_PRIMARY)})
        XSetSelectionOwner(d, selection, None, CurrentTime);
    // A hidden keyboard's Caps Lock or Num Lock stays locked in the server, and a modifier
    // latched, until someone presses it again.
    XkbLockModifiers(d, XkbUseCoreKbd, 0xff, startLockedModifiers_);
    XkbLatchModifiers(d, XkbUseCoreKbd, 0xff, 0);
    XkbLockGroup(d, XkbUseCoreKbd, unsigned(startLockedGroup_));
    XSync(d, False);
}

bool X11DesktopServices::SetScreenPower(ScreenPower power) {
    Display* d = X11Display();
    int event = 0;
    int error = 0;
    if (!d || !DPMSQueryExtension(d, &event, &error) || !DPMSCapable(d))
        return false;
    // The session starts X with power saving off (-dpms) so that an idle kiosk never goes dark
    // by itself: the server refuses a forced level while it is off. It is switched on with
    // every timeout at 0 (none), so that only the kiosk ever darkens the screen; a touch on a
    // dark screen lights it in the server, whatever the kiosk does with the touch.
    DPMSSetTimeouts(d, 0, 0, 0);
    DPMSEnable(d);
    // A forced level while power saving is still off is an X error, which would end the
    // process: ask first.
    CARD16 level = 0;
    BOOL enabled = False;
    if (!DPMSInfo(d, &level, &enabled) || !enabled)
        return false;
    switch (power) {
    case ScreenPower::On:
        DPMSForceLevel(d, DPMSModeOn);
        break;
    case ScreenPower::Off:
        DPMSForceLevel(d, DPMSModeOff);
        break;
    }
    XSync(d, False);
    return true;
}

void X11DesktopServices::ShowExceptionBox(const QString& message) {
    QString text = message;
    if (!text.endsWith(QLatin1Char('.')))
        text += QLatin1Char('.');
    WriteOperatorLog(QStringLiteral("error: ") + text);
    QMessageBox box(QMessageBox::Critical, title_, text, QMessageBox::Ok);
    ExecAbove(box);
}

void X11DesktopServices::Terminate() {
    endAsked_ = true;
    // Quits once the running handler has returned to the event loop.
    QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}

std::optional<int> X11DesktopServices::CountScreenColours() {
    // A few one-pixel rows of the root window (what the screen shows, every window in it) and
    // a few points of each: about 200 points a look, in a dozen small requests.
    constexpr int Rows = 12;
    constexpr int PointsPerRow = 16;
    Display* d = X11Display();
    if (!d)
        return std::nullopt;
    const QSize root = RootSize(d);
    // The primary output's rectangle, inside the root window: Xlib ends the process on a
    // request that reaches outside it.
    const QRect area = QRect(ScreenOrigin(), ScreenSize()).intersected(QRect(QPoint(), root));
    if (area.width() < PointsPerRow || area.height() < Rows)
        return std::nullopt;
    QSet<unsigned long> colours;
    for (int row = 0; row < Rows; ++row) {
        const int y = area.top() + (2 * row + 1) * area.height() / (2 * Rows);
        XImage* image = XGetImage(d, DefaultRootWindow(d), area.left(), y, unsigned(area.width()),
                                  1, AllPlanes, ZPixmap);
        if (!image)
            return std::nullopt;
        for (int point = 0; point < PointsPerRow; ++point)
            colours.insert(
                XGetPixel(image, (2 * point + 1) * area.width() / (2 * PointsPerRow), 0));
        XDestroyImage(image);
    }
    return int(colours.size());
}
