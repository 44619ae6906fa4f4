#pragma once

#include "platform/Platform.h"

#include <QColor>
#include <QElapsedTimer>
#include <QPoint>
#include <QSize>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>

class QWidget;

// One ordered record of everything the windows asked of the platform, shared by the fake
// desktop and every fake browser, so a test reads the visit in the order it happened.
struct FakeLog {
    QStringList entries;
    void Add(const QString& entry) { entries << entry; }
    void Clear() { entries.clear(); }
};

class FakeDesktopServices : public DesktopServices {
public:
    explicit FakeDesktopServices(FakeLog& log) : log_(log) {}

    bool SetDisplayResolution(int width, int height) override;
    std::optional<DisplayMode> ReadDisplayMode() override;
    bool SetDisplayMode(const DisplayMode& mode) override;
    QSize ScreenSize() override;
    QPoint ScreenOrigin() override;
    void SendKeyDown(VirtualKey key) override;
    void ClickAtPointer(PointerButton button) override;
    QPoint GetPointerPos() override;
    void SetPointerPos(QPoint pos) override;
    void RunCommand(const QString& commandLine) override;
    void ShowNotice(const QString& text) override;
    void SetWorkingDirectory(const QString& path) override;
    QString ModuleFileName() override;
    std::chrono::milliseconds SinceLastInput() override;
    bool OnVisitorInput(std::function<void()> handler) override;
    void ForgetVisitorInput() override;
    bool SetScreenPower(ScreenPower power) override;
    std::optional<int> CountScreenColours() override { return screenColours; }
    void ShowExceptionBox(const QString& message) override;
    void Terminate() override;

    // What the fake answers and how it behaves.
    QSize screenSize{1280, 1024};
    QPoint screenOrigin;             // another output may lie left of the primary one
    bool displayModeReadable = true; // false: no mode is read, none is set
    quint64 modeId = 7;              // the id of the primary output's present mode
    QSize wholeScreen;               // every output together; empty: the primary output alone
    QList<DisplayMode> modesSet;     // what SetDisplayMode was given, in order
    QPoint pointer{500, 400};
    QString moduleFileName = QStringLiteral("/opt/kiosk/kiosk");
    std::chrono::milliseconds sinceLastInput{0};
    std::optional<int> screenColours = 40;     // a painted screen; 1: blank
    ScreenPower screenPower = ScreenPower::On; // as last set
    // A visitor's touch now: from here on the idle time is the real time since it (and
    // sinceLastInput is no longer read).
    void Touched() { lastTouch_.start(); }
    // Whether the fake tells of input as it comes (a real display does; by default the fake
    // does not, and the idle time is all there is), and an input told of now.
    bool tellsOfInput = false;
    int idleTimeReads = 0; // SinceLastInput's calls
    void InputCame() {
        if (inputHandler_)
            inputHandler_();
    }
    // Names the window in front when a click is injected ("" when unknown); set by fixtures.
    std::function<QString()> frontWindow;
    // Runs inside ShowNotice, while the notice would be on screen (a nested loop in real life).
    std::function<void()> whileNoticeShown;
    // Name of a call ("SetWorkingDirectory", "SetDisplayResolution", ...) that throws.
    QString throwFrom;

    int keyDowns = 0;

private:
    void MaybeThrow(const char* call);
    FakeLog& log_;
    QElapsedTimer lastTouch_;
    std::function<void()> inputHandler_;
};

class FakeBrowserControl : public BrowserControl {
public:
    FakeBrowserControl(FakeLog& log, QWidget* site, BrowserEvents* events);
    ~FakeBrowserControl() override;

    void Navigate(const QString& address) override;
    void GoBack() override;
    QWidget* Widget() override;
    void SetBackgroundColor(const QColor& color) override { background = color; }

    // Raise the control's events as the engine would, to the window that the control was made
    // for (nothing happens when it listens to none); return the handler's Cancel.
    bool RaiseBeforeNavigate2(const QString& address);
    // `engineAddress`: what the engine names for the new window, "" for nothing.
    bool RaiseNewWindow2(const QString& engineAddress = QString());
    void RaiseStatusTextChange(const QString& text);
    void RaiseDocumentComplete();

    QString WindowName() const;
    QStringList navigated; // addresses handed to Navigate, in order
    int goBacks = 0;
    QColor background; // the ground last set

private:
    FakeLog& log_;
    QWidget* widget_;
    BrowserEvents* events_;
};

class FakeBrowserFactory : public BrowserFactory {
public:
    explicit FakeBrowserFactory(FakeLog& log) : log_(log) {}
    std::unique_ptr<BrowserControl> Create(QWidget* site, BrowserEvents* events) override;
    void ClearBrowsingData() override;

    // The control made for a window, by the window's name ("Form2"); null when none.
    FakeBrowserControl* For(const QString& windowName) const;
    std::vector<FakeBrowserControl*> all;
    // Runs inside ClearBrowsingData, which serves events while the engine clears (as the real
    // one does).
    std::function<void()> whileClearing;

private:
    FakeLog& log_;
};

// A whole fake platform for a test fixture.
struct FakePlatform {
    explicit FakePlatform(const KioskSettings& settings)
        : desktop(log), browsers(log), platform{desktop, browsers, settings} {}
    FakeLog log;
    FakeDesktopServices desktop;
    FakeBrowserFactory browsers;
    Platform platform;
};

// Raised by a fake call that a test told to fail.
struct FakeFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

QString VirtualKeyName(VirtualKey key);
