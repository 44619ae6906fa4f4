/*
 * Plays the desktop and the browser engine for window tests without touching the real screen,
 * pointer or power. Requests go as text into the one FakeLog that the desktop, the factory and its
 * controls share, so their order can be compared across all of them. Answers come from public
 * fields that a test sets beforehand, and setters write some of those fields back, so a later read
 * sees the change. Engine events run the other way: a test calls a Raise method, which forwards to
 * the BrowserEvents given at creation.
 */
#include "FakePlatform.h"

#include <QDir>
#include <QWidget>

#include <algorithm>
#include <utility>

QString VirtualKeyName(VirtualKey key) {
    switch (key) {
    case VirtualKey::PageUp:
        return QStringLiteral("PageUp");
    case VirtualKey::PageDown:
        return QStringLiteral("PageDown");
    case VirtualKey::Up:
        return QStringLiteral("Up");
    case VirtualKey::Down:
        return QStringLiteral("Down");
    }
    return QStringLiteral("?");
}

// Callers log first and change state afterwards, so a call that fails on purpose is in the log but
// has had no effect. throwFrom is not reset here: the named call throws each time until the test
// clears it.
void FakeDesktopServices::MaybeThrow(const char* call) {
    if (throwFrom == QLatin1String(call))
        throw FakeFailure(std::string(call) + " failed on purpose");
}

bool FakeDesktopServices::SetDisplayResolution(int width, int height) {
    log_.Add(QStringLiteral("SetDisplayResolution %1x%2").arg(width).arg(height));
    MaybeThrow("SetDisplayResolution");
    if (!displayModeReadable)
        return false;
    screenSize = QSize(width, height);
    // Each resolution change gets a fresh id, even at the same size. From id 7 this makes 8, and
    // SetDisplayMode with the mode read earlier brings back 7, so a test can tell a true restore
    // from a mere match in size.
    ++modeId;
    return true;
}

std::optional<DisplayMode> FakeDesktopServices::ReadDisplayMode() {
    if (!displayModeReadable)
        return std::nullopt;
    return DisplayMode{screenSize, modeId, wholeScreen.isEmpty() ? screenSize : wholeScreen};
}

bool FakeDesktopServices::SetDisplayMode(const DisplayMode& mode) {
    log_.Add(QStringLiteral("SetDisplayMode %1x%2").arg(mode.size.width()).arg(mode.size.height()));
    MaybeThrow("SetDisplayMode");
    if (!displayModeReadable)
        return false;
    // Holds only the modes that took effect; a refused or throwing call appears in the log alone.
    modesSet << mode;
    screenSize = mode.size;
    modeId = mode.id;
    return true;
}

QSize FakeDesktopServices::ScreenSize() {
    return screenSize;
}

QPoint FakeDesktopServices::ScreenOrigin() {
    return screenOrigin;
}

void FakeDesktopServices::SendKeyDown(VirtualKey key) {
    ++keyDowns;
    log_.Add(QStringLiteral("SendKeyDown %1").arg(VirtualKeyName(key)));
}

// Only records the click; no widget receives it. The front window is asked for at this moment, so
// the entry shows which window was in front when the click was injected, as in "ClickAtPointer
// Left at 500,400 on Form3".
void FakeDesktopServices::ClickAtPointer(PointerButton button) {
    QString entry =
        QStringLiteral("ClickAtPointer %1 at %2,%3")
            .arg(button == PointerButton::Left ? QStringLiteral("Left") : QStringLiteral("Middle"))
            .arg(pointer.x())
            .arg(pointer.y());
    if (frontWindow)
        entry += QStringLiteral(" on ") + frontWindow();
    log_.Add(entry);
}

QPoint FakeDesktopServices::GetPointerPos() {
    log_.Add(QStringLiteral("GetPointerPos"));
    return pointer;
}

void FakeDesktopServices::SetPointerPos(QPoint pos) {
    log_.Add(QStringLiteral("SetPointerPos %1,%2").arg(pos.x()).arg(pos.y()));
    pointer = pos;
}

void FakeDesktopServices::RunCommand(const QString& commandLine) {
    log_.Add(QStringLiteral("RunCommand ") + commandLine);
}

void FakeDesktopServices::ShowNotice(const QString& text) {
    log_.Add(QStringLiteral("ShowNotice ") + text);
    // Throws before the hook runs, so a failing notice never counts as shown.
    MaybeThrow("ShowNotice");
    if (whileNoticeShown)
        whileNoticeShown();
}

std::chrono::milliseconds FakeDesktopServices::SinceLastInput() {
    ++idleTimeReads;
    // The timer is invalid until Touched() starts it; until then the fixed sinceLastInput is the
    // answer.
    return lastTouch_.isValid() ? std::chrono::milliseconds(lastTouch_.elapsed()) : sinceLastInput;
}

// The handler is kept even when the answer is false, so InputCame() reaches it either way. A
// second call replaces the first handler.
bool FakeDesktopServices::OnVisitorInput(std::function<void()> handler) {
    inputHandler_ = std::move(handler);
    return tellsOfInput;
}

void FakeDesktopServices::ForgetVisitorInput() {
    log_.Add(QStringLiteral("ForgetVisitorInput"));
}

bool FakeDesktopServices::SetScreenPower(ScreenPower power) {
    switch (power) {
    case ScreenPower::On:
        log_.Add(QStringLiteral("SetScreenPower on"));
        break;
    case ScreenPower::Off:
        log_.Add(QStringLiteral("SetScreenPower off"));
        break;
    }
    screenPower = power;
    return true;
}

void FakeDesktopServices::SetWorkingDirectory(const QString& path) {
    log_.Add(QStringLiteral("SetWorkingDirectory ") + path);
    MaybeThrow("SetWorkingDirectory");
    // Really changes it: relative file names (the glyph bitmaps) are read from there.
    QDir::setCurrent(path);
}

QString FakeDesktopServices::ModuleFileName() {
    return moduleFileName;
}

void FakeDesktopServices::ShowExceptionBox(const QString& message) {
    log_.Add(QStringLiteral("ShowExceptionBox ") + message);
}

// Returns to the caller, unlike a real end of the process, so code after the call still runs in a
// test.
void FakeDesktopServices::Terminate() {
    log_.Add(QStringLiteral("Terminate"));
}

// The site must not be null, as its rect sizes the view. The widget is a child of the site, and Qt
// deletes it with that parent; the control holds a plain pointer and does not delete it.
FakeBrowserControl::FakeBrowserControl(FakeLog& log, QWidget* site, BrowserEvents* events)
    : log_(log), widget_(new QWidget(site)), events_(events) {
    widget_->setObjectName(QStringLiteral("FakeBrowserView"));
    widget_->setGeometry(site->rect());
}

FakeBrowserControl::~FakeBrowserControl() = default;

// Looked up through the top-level window on each call, so a name given to the window after the
// control was made is still found.
QString FakeBrowserControl::WindowName() const {
    return widget_->window()->objectName();
}

void FakeBrowserControl::Navigate(const QString& address) {
    navigated << address;
    log_.Add(QStringLiteral("Navigate %1 %2").arg(WindowName(), address));
}

void FakeBrowserControl::GoBack() {
    ++goBacks;
    log_.Add(QStringLiteral("GoBack %1").arg(WindowName()));
}

QWidget* FakeBrowserControl::Widget() {
    return widget_;
}

bool FakeBrowserControl::RaiseBeforeNavigate2(const QString& address) {
    bool cancel = false;
    if (events_)
        events_->OnBeforeNavigate2(address, cancel);
    return cancel;
}

bool FakeBrowserControl::RaiseNewWindow2(const QString& engineAddress) {
    bool cancel = false;
    if (events_)
        events_->OnNewWindow2(engineAddress, cancel);
    return cancel;
}

void FakeBrowserControl::RaiseStatusTextChange(const QString& text) {
    if (events_)
        events_->OnStatusTextChange(text);
}

void FakeBrowserControl::RaiseDocumentComplete() {
    if (events_)
        events_->OnDocumentComplete();
}

std::unique_ptr<BrowserControl> FakeBrowserFactory::Create(QWidget* site, BrowserEvents* events) {
    auto control = std::make_unique<FakeBrowserControl>(log_, site, events);
    // The caller owns the control; this list only observes it and is not told when it is
    // destroyed. For() reads the entries, so call it while the controls live.
    all.push_back(control.get());
    return control;
}

FakeBrowserControl* FakeBrowserFactory::For(const QString& windowName) const {
    auto it = std::find_if(all.begin(), all.end(),
                           [&](FakeBrowserControl* c) { return c->WindowName() == windowName; });
    return it == all.end() ? nullptr : *it;
}

void FakeBrowserFactory::ClearBrowsingData() {
    log_.Add(QStringLiteral("ClearBrowsingData"));
    if (whileClearing)
        whileClearing();
}
