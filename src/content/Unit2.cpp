/*
 * Drives a browser window whose paging, auto-scroll and home behaviour comes from ContentPanel.
 * The handlers here supply the window's own timers, keys and browser, while going back, the Form26
 * window and the news page are handled directly.
 */
#include "Unit2.h"

#include "ContentPanel.h"
#include "KioskSettings.h"
#include "Unit26.h"

TForm2* Form2 = nullptr;

namespace Unit2 {
// Holds the address last set by the home or news button; Home writes it through a reference.
QString NavigateTarget;
} // namespace Unit2

TForm2::TForm2(Platform& platform)
    : KioskForm(platform, QStringLiteral("Form2"), Placement::Maximized, QSize(1024, 768),
                Visibility::Shown) {
    setupUi(this);
    CppWebBrowser1 = platform.browsers.Create(CppWebBrowser1Site);
    // Needs the buttons from setupUi, and creates the timers before connecting them.
    ContentPanel::Build(this);
    connect(SpeedButton6, &SpeedButton::Click, this, [this] { SpeedButton6Click(); });
    connect(SpeedButton9, &SpeedButton::Click, this, [this] { SpeedButton9Click(); });
    connect(SpeedButton12, &SpeedButton::Click, this, [this] { SpeedButton12Click(); });
    ConnectBrowserEvents();
}

void TForm2::SpeedButton6Click() {
    CppWebBrowser1->GoBack();
}

void TForm2::SpeedButton1Click() {
    ContentPanel::Home(*this, *CppWebBrowser1, Unit2::NavigateTarget);
}

void TForm2::SpeedButton2MouseDown() {
    ContentPanel::PagePress(platform_.desktop, Timer2, VirtualKey::PageUp);
}

void TForm2::SpeedButton2MouseUp() {
    ContentPanel::PageRelease(Timer2);
}

// Late ticks catch up: with one repeat sent, a tick 350 ms after the press finds (350 - 300) / 10
// + 1 = 6 due and sends 5.
void TForm2::Timer2Timer() {
    ContentPanel::PageRepeat(platform_.desktop, Timer2, VirtualKey::PageUp);
}

void TForm2::SpeedButton3MouseDown() {
    ContentPanel::PagePress(platform_.desktop, Timer3, VirtualKey::PageDown);
}

void TForm2::SpeedButton3MouseUp() {
    ContentPanel::PageRelease(Timer3);
}

void TForm2::Timer3Timer() {
    ContentPanel::PageRepeat(platform_.desktop, Timer3, VirtualKey::PageDown);
}

void TForm2::SpeedButton4Click() {
    platform_.desktop.SendKeyDown(VirtualKey::Up);
}

void TForm2::SpeedButton5Click() {
    platform_.desktop.SendKeyDown(VirtualKey::Down);
}

// A second touch while Timer1 runs does not extend the touched look, because the running timer is
// left alone.
void TForm2::SpeedButton8Click() {
    ContentPanel::AutoScroll(platform_.desktop, SpeedButton8, Timer1);
}

void TForm2::Timer1Timer() {
    ContentPanel::AutoScrollRestore(SpeedButton8, Timer1);
}

void TForm2::SpeedButton9Click() {
    // Code and label are emptied before the window shows, so an earlier entry never reappears.
    Form26->EnteredCode.clear();
    Form26->Label1->setText(QString());
    Form26->ShowInFront();
}

void TForm2::SpeedButton12Click() {
    // The window is in front already: nothing to show, nothing to click.
    Unit2::NavigateTarget = platform_.settings.NewsPortalUrl;
    CppWebBrowser1->Navigate(Unit2::NavigateTarget);
}
