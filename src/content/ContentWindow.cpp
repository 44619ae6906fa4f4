#include "content/ContentWindow.h"

#include "core/ContentFiles.h"
#include "core/KeyRepeat.h"
#include "core/KioskSettings.h"
#include "platform/BrowserControl.h"
#include "ui/DisplayModeSwitch.h"
#include "ui/HandlerBoundary.h"
#include "ui/SpeedButton.h"

#include <QPixmap>
#include <QVariant>

namespace {

// A window timer, switched off. Precise, since a coarse timer stretches a 10 ms repeat and
// moves the end of the auto-scroll button's touched second.
QTimer* NewTimer(QObject* owner, int intervalMs) {
    auto* timer = new QTimer(owner);
    timer->setTimerType(Qt::PreciseTimer);
    timer->setInterval(intervalMs);
    return timer;
}

// Gives every speed button under `root` the glyph its layout names in the "glyph" property.
void ApplyLayoutGlyphs(QWidget* root) {
    for (SpeedButton* button : root->findChildren<SpeedButton*>()) {
        const QVariant glyph = button->property("glyph");
        if (!glyph.isValid())
            continue;
        // A picture missing from the resources leaves the button blank, not the kiosk down.
        button->SetGlyph(glyph.value<QPixmap>());
        button->setProperty("glyph", QVariant());
    }
}

// Switches a timer on unless it runs already: a running timer keeps its phase, as a window
// timer that is enabled twice does.
void SwitchOn(QTimer* timer) {
    // QTimer::start() restarts a running timer.
    if (!timer->isActive())
        timer->start();
}

} // namespace

ContentWindow::ContentWindow(Platform& platform, const QString& name)
    : KioskForm(platform, name, Placement::Maximized, LayoutSize, Visibility::Shown),
      Timer1(NewTimer(this, TouchedGlyphMs)), Timer2(NewTimer(this, KeyRepeat::RepeatDelayMs)),
      Timer3(NewTimer(this, KeyRepeat::RepeatDelayMs)), pageUp_{Timer2, VirtualKey::PageUp, nullptr,
                                                                QElapsedTimer(), 0},
      pageDown_{Timer3, VirtualKey::PageDown, nullptr, QElapsedTimer(), 0} {}

void ContentWindow::BuildContentWindow(QWidget* browserSite, BrowserEvents* events,
                                       const SidePanel& panel) {
    CppWebBrowser1 = platform_.browsers.Create(browserSite, events);
    ApplyLayoutGlyphs(this);
    autoScroll_ = panel.autoScroll;
    pageUp_.button = panel.pageUp;
    pageDown_.button = panel.pageDown;
    ConnectHandler(panel.home, &SpeedButton::Click, this, &ContentWindow::SpeedButton1Click);
    ConnectHandler(panel.pageUp, &SpeedButton::MouseDown, this,
                   &ContentWindow::SpeedButton2MouseDown);
    ConnectHandler(panel.pageUp, &SpeedButton::MouseUp, this, &ContentWindow::SpeedButton2MouseUp);
    ConnectHandler(panel.pageDown, &SpeedButton::MouseDown, this,
                   &ContentWindow::SpeedButton3MouseDown);
    ConnectHandler(panel.pageDown, &SpeedButton::MouseUp, this,
                   &ContentWindow::SpeedButton3MouseUp);
    ConnectHandler(panel.lineUp, &SpeedButton::Click, this, &ContentWindow::SpeedButton4Click);
    ConnectHandler(panel.lineDown, &SpeedButton::Click, this, &ContentWindow::SpeedButton5Click);
    ConnectHandler(panel.autoScroll, &SpeedButton::Click, this, &ContentWindow::SpeedButton8Click);
    ConnectHandler(Timer1, &QTimer::timeout, this, &ContentWindow::Timer1Timer);
    ConnectHandler(Timer2, &QTimer::timeout, this, &ContentWindow::Timer2Timer);
    ConnectHandler(Timer3, &QTimer::timeout, this, &ContentWindow::Timer3Timer);
}

void ContentWindow::SpeedButton1Click() {
    // Hiding the window uncovers the one beneath; the blank page empties the browser.
    Hide();
    NavigateTarget = platform_.settings.BlankPage();
    CppWebBrowser1->Navigate(NavigateTarget);
}

void ContentWindow::ResetForNextVisitor() {
    NavigateTarget = platform_.settings.BlankPage();
    CppWebBrowser1->Navigate(NavigateTarget);
}

void ContentWindow::SpeedButton2MouseDown() {
    PagePress(pageUp_);
}

void ContentWindow::SpeedButton2MouseUp() {
    PageRelease(pageUp_);
}

void ContentWindow::Timer2Timer() {
    PageTick(pageUp_);
}

void ContentWindow::SpeedButton3MouseDown() {
    PagePress(pageDown_);
}

void ContentWindow::SpeedButton3MouseUp() {
    PageRelease(pageDown_);
}

void ContentWindow::Timer3Timer() {
    PageTick(pageDown_);
}

void ContentWindow::PagePress(PageRepeat& repeat) {
    // Any mouse button: one key at once, the repeats from the timer.
    platform_.desktop.SendKeyDown(repeat.key);
    if (!repeat.timer->isActive()) {
        repeat.held.start();
        repeat.sent = 0;
    }
    SwitchOn(repeat.timer);
}

void ContentWindow::PageTick(PageRepeat& repeat) {
    // The repeat never outlives the press: a release that went elsewhere (a box that came up
    // during the hold took it) ends it here at the latest.
    if (repeat.button && !repeat.button->IsHeld()) {
        PageRelease(repeat);
        return;
    }
    // From the first tick on the timer runs at the fast rate. Setting the interval of a
    // running QTimer restarts it, so only the first tick changes it.
    if (repeat.timer->interval() != KeyRepeat::RepeatIntervalMs)
        repeat.timer->setInterval(KeyRepeat::RepeatIntervalMs);
    const int keys =
        repeat.held.isValid() ? KeyRepeat::KeysDueAtTick(repeat.held.elapsed(), repeat.sent) : 1;
    repeat.sent += keys;
    for (int i = 0; i < keys; ++i)
        platform_.desktop.SendKeyDown(repeat.key);
}

void ContentWindow::PageRelease(PageRepeat& repeat) {
    // No more repeats, and the next press waits the full delay again.
    repeat.timer->stop();
    repeat.held.invalidate();
    repeat.timer->setInterval(KeyRepeat::RepeatDelayMs);
}

void ContentWindow::SpeedButton4Click() {
    platform_.desktop.SendKeyDown(VirtualKey::Up);
}

void ContentWindow::SpeedButton5Click() {
    platform_.desktop.SendKeyDown(VirtualKey::Down);
}

void ContentWindow::SpeedButton8Click() {
    // The touched glyph first: a missing file ends the handler before anything moves.
    autoScroll_->LoadGlyphFromFile(QString::fromLatin1(ContentFiles::TouchedGlyph));
    // The left edge of the browser area, where the middle click starts the control's own
    // scrolling, then back onto the button that was touched.
    DesktopServices& desktop = platform_.desktop;
    desktop.SetPointerPos(QPoint(0, 500));
    desktop.ClickAtPointer(PointerButton::Middle);
    desktop.SetPointerPos(QPoint(970, 515));
    SwitchOn(Timer1);
}

void ContentWindow::Timer1Timer() {
    // The timer goes off first, so an unreadable glyph file is reported once and not at every
    // tick.
    Timer1->stop();
    autoScroll_->LoadGlyphFromFile(QString::fromLatin1(ContentFiles::RestingGlyph));
}

void OpenPage(ContentWindow* window, const QString& address) {
    window->CppWebBrowser1->Navigate(address);
    // Shown before the click, so that the click lands on this window's page.
    window->ShowInFront();
    window->KioskPlatform().desktop.ClickAtPointer(PointerButton::Left);
}
