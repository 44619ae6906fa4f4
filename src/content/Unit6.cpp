/*
 * Runs a maximized browser window that starts loading a local page during construction, so it has
 * content without any button being touched. After that the side-panel handlers pass this window's
 * browser, timers and address to the ContentPanel helpers, while the two line buttons send their
 * key straight to the desktop.
 */
#include "Unit6.h"

#include "ContentPanel.h"
#include "KioskSettings.h"

TForm6* Form6 = nullptr;

namespace Unit6 {
QString NavigateTarget;
} // namespace Unit6

TForm6::TForm6(Platform& platform)
    : KioskForm(platform, QStringLiteral("Form6"), Placement::Maximized, QSize(1024, 768),
                Visibility::Shown) {
    setupUi(this);
    CppWebBrowser1 = platform.browsers.Create(CppWebBrowser1Site);
    ContentPanel::Build(this);

    // The introduction is loaded before the window first comes to the front.
    Unit6::NavigateTarget = platform_.settings.LocalPage(QStringLiteral("单位简介.htm"));
    // Navigate needs the browser created above, and the address is stored first because
    // SpeedButton1Click later hands the same variable to ContentPanel::Home.
    CppWebBrowser1->Navigate(Unit6::NavigateTarget);
}

void TForm6::SpeedButton1Click() {
    ContentPanel::Home(*this, *CppWebBrowser1, Unit6::NavigateTarget);
}

void TForm6::SpeedButton2MouseDown() {
    ContentPanel::PagePress(platform_.desktop, Timer2, VirtualKey::PageUp);
}

void TForm6::SpeedButton2MouseUp() {
    ContentPanel::PageRelease(Timer2);
}

void TForm6::Timer2Timer() {
    ContentPanel::PageRepeat(platform_.desktop, Timer2, VirtualKey::PageUp);
}

// Page Down repeats on Timer3 and Page Up on Timer2, so each release handler passes on only its
// own button's timer.
void TForm6::SpeedButton3MouseDown() {
    ContentPanel::PagePress(platform_.desktop, Timer3, VirtualKey::PageDown);
}

void TForm6::SpeedButton3MouseUp() {
    ContentPanel::PageRelease(Timer3);
}

void TForm6::Timer3Timer() {
    ContentPanel::PageRepeat(platform_.desktop, Timer3, VirtualKey::PageDown);
}

void TForm6::SpeedButton4Click() {
    platform_.desktop.SendKeyDown(VirtualKey::Up);
}

void TForm6::SpeedButton5Click() {
    platform_.desktop.SendKeyDown(VirtualKey::Down);
}

void TForm6::SpeedButton8Click() {
    ContentPanel::AutoScroll(platform_.desktop, SpeedButton8, Timer1);
}

void TForm6::Timer1Timer() {
    ContentPanel::AutoScrollRestore(SpeedButton8, Timer1);
}
