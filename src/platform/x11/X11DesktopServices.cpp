#include "X11DesktopServices.h"

#include "FitMaximizedWindows.h"
#include "KioskDialogs.h"
#include "OperatorCommand.h"
#include "OperatorLog.h"

#include <QApplication>
#include <QCursor>
#include <QDeadlineTimer>
#include <QDir>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QProcess>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xrandr.h>
#include <X11/extensions/sync.h>
// Xlib's event-type macros clash with QEvent's names.
#undef KeyPress
#undef KeyRelease

#include <cmath>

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

} // namespace

X11DesktopServices::X11DesktopServices(QString applicationTitle)
    : title_(std::move(applicationTitle)) {
    SetDialogCaption(title_);
}

bool X11DesktopServices::SetDisplayResolution(int width, int height) {
    Display* d = X11Display();
    if (!d)
        return false;
    Window root = DefaultRootWindow(d);
    ScreenResources resources(d, root);
    XRRScreenResources* res = resources.res;
    if (!res || res->noutput == 0)
        return false;

    RROutput output = XRRGetOutputPrimary(d, root);
    if (output == None) {
        for (int i = 0; i < res->noutput && output == None; ++i) {
            XRROutputInfo* info = XRRGetOutputInfo(d, res, res->outputs[i]);
            if (info && info->connection == RR_Connected && info->crtc != None)
                output = res->outputs[i];
            if (info)
                XRRFreeOutputInfo(info);
        }
    }
    if (output == None)
        return false;
    XRROutputInfo* outputInfo = XRRGetOutputInfo(d, res, output);
    if (!outputInfo || outputInfo->crtc == None) {
        if (outputInfo)
            XRRFreeOutputInfo(outputInfo);
        return false;
    }
    XRRCrtcInfo* crtc = XRRGetCrtcInfo(d, res, outputInfo->crtc);
    if (!crtc) {
        XRRFreeOutputInfo(outputInfo);
        return false;
    }

    // Among the output's modes of this size, keep the current refresh rate where we can.
    const XRRModeInfo* current = FindMode(res, crtc->mode);
    const double currentRate = current ? RefreshRate(*current) : 60.0;
    const XRRModeInfo* chosen = nullptr;
    for (int i = 0; i < outputInfo->nmode; ++i) {
        const XRRModeInfo* mode = FindMode(res, outputInfo->modes[i]);
        if (!mode || int(mode->width) != width || int(mode->height) != height)
            continue;
        if (!chosen || std::abs(RefreshRate(*mode) - currentRate) <
                           std::abs(RefreshRate(*chosen) - currentRate))
            chosen = mode;
    }

    bool changed = false;
    if (chosen && chosen->id != crtc->mode) {
        const QSize before = RootSize(d);
        // The output must fit inside the screen at every step: grow the screen before the
        // mode, shrink it after.
        const int mmWidth = int(std::lround(width * 25.4 / 96.0));
        const int mmHeight = int(std::lround(height * 25.4 / 96.0));
        const bool grows = width > before.width() || height > before.height();
        XGrabServer(d);
        if (grows)
            XRRSetScreenSize(d, root, std::max(width, before.width()),
                             std::max(height, before.height()), mmWidth, mmHeight);
        const Status status =
            XRRSetCrtcConfig(d, res, outputInfo->crtc, CurrentTime, 0, 0, chosen->id,
                             crtc->rotation, crtc->outputs, crtc->noutput);
        if (status == RRSetConfigSuccess)
            XRRSetScreenSize(d, root, width, height, mmWidth, mmHeight);
        XUngrabServer(d);
        XSync(d, False);
        changed = status == RRSetConfigSuccess;
    } else if (chosen) {
        changed = true; // already in that mode
    }
    XRRFreeCrtcInfo(crtc);
    XRRFreeOutputInfo(outputInfo);

    if (!changed) {
        WriteOperatorLog(QStringLiteral("display mode %1x%2 not available; display left as it is")
                             .arg(width)
                             .arg(height));
        return false;
    }
    // Let Qt see the new screen geometry before windows are fitted to it.
    const QSize target(width, height);
    QDeadlineTimer deadline(3000);
    QScreen* screen = QGuiApplication::primaryScreen();
    while (screen && screen->geometry().size() != target && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 50);
        QThread::msleep(5);
    }
    FitMaximizedWindows(target);
    return true;
}

QSize X11DesktopServices::ScreenSize() {
    // After a mode change DisplayWidth() is stale; the root window's geometry is not.
    if (Display* d = X11Display()) {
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
    // A web view takes key events through the widget it renders into, its focus proxy.
    if (QWidget* proxy = target->focusProxy())
        target = proxy;
    QCoreApplication::postEvent(target,
                                new QKeyEvent(QEvent::KeyPress, QtKey(key), Qt::NoModifier));
}

void X11DesktopServices::ClickAtPointer(PointerButton button) {
    const unsigned int xButton = button == PointerButton::Left ? 1 : 2;
    if (Display* d = X11Display()) {
        // Through the X server, so the click lands on whatever lies under the pointer when it
        // is processed, activating its window like a real touch.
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
    return QCursor::pos();
}

void X11DesktopServices::SetPointerPos(QPoint pos) {
    QCursor::setPos(pos);
    if (Display* d = X11Display())
        XSync(d, False);
}

void X11DesktopServices::RunCommand(const QString& commandLine) {
    StartOperatorCommand(commandLine, [this](const QString& notice) { ShowNotice(notice); });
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
    // The server's IDLETIME counter: input to any client counts, the engine's own windows
    // included, which Qt never sees.
    Display* d = X11Display();
    static XSyncCounter idleTime = None;
    static bool looked = false;
    if (d && !looked) {
        looked = true;
        int eventBase = 0, errorBase = 0, major = 0, minor = 0, count = 0;
        if (XSyncQueryExtension(d, &eventBase, &errorBase) && XSyncInitialize(d, &major, &minor)) {
            XSyncSystemCounter* counters = XSyncListSystemCounters(d, &count);
            for (int i = 0; i < count; ++i) {
                if (qstrcmp(counters[i].name, "IDLETIME") == 0)
                    idleTime = counters[i].counter;
            }
            if (counters)
                XSyncFreeSystemCounterList(counters);
        }
        if (idleTime == None)
            WriteOperatorLog(QStringLiteral("the display reports no idle time; idle reset off"));
    }
    XSyncValue value;
    if (!d || idleTime == None || !XSyncQueryCounter(d, idleTime, &value))
        return std::chrono::milliseconds(0);
    return std::chrono::milliseconds((qint64(quint32(XSyncValueHigh32(value))) << 32) |
                                     qint64(XSyncValueLow32(value)));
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
    // Quits once the running handler has returned to the event loop.
    QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}
