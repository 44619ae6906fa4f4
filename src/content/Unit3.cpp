/*
 * Runs a maximized browser window whose side-panel handlers pass this window's own browser,
 * timers, button and address to the ContentPanel helpers. Each page button has a press, a release
 * and a timer handler that must agree on one timer, and press and repeat must also agree on the
 * key.
 */
#include "Unit3.h"

#include "ContentPanel.h"

TForm3* Form3 = nullptr;

namespace Unit3 {
QString NavigateTarget;
} // namespace Unit3

TForm3::TForm3(Platform& platform)
    : KioskForm(platform, QStringLiteral("Form3"), Placement::Maximized, QSize(1024, 768),
                Visibility::Shown) {
    // setupUi creates CppWebBrowser1Site, so it has to run before the browser is created on it.
    setupUi(this);
    CppWebBrowser1 = platform.browsers.Create(CppWebBrowser1Site);
    ContentPanel::Build(this);
}

void TForm3::SpeedButton1Click() {
    ContentPanel::Home(*this, *CppWebBrowser1, Unit3::NavigateTarget);
}

void TForm3::SpeedButton2MouseDown() {
    ContentPanel::PagePress(platform_.desktop, Timer2, VirtualKey::PageUp);
}

void TForm3::SpeedButton2MouseUp() {
    ContentPanel::PageRelease(Timer2);
}

void TForm3::Timer2Timer() {
    ContentPanel::PageRepeat(platform_.desktop, Timer2, VirtualKey::PageUp);
}

void TForm3::SpeedButton3MouseDown() {
    ContentPanel::PagePress(platform_.desktop, Timer3, VirtualKey::PageDown);
}

void TForm3::SpeedButton3MouseUp() {
    ContentPanel::PageRelease(Timer3);
}

void TForm3::Timer3Timer() {
    ContentPanel::PageRepeat(platform_.desktop, Timer3, VirtualKey::PageDown);
}

// Sends a single key-down per call; no timer repeats it as for the page buttons.
void TForm3::SpeedButton4Click() {
    platform_.desktop.SendKeyDown(VirtualKey::Up);
}

void TForm3::SpeedButton5Click() {
    platform_.desktop.SendKeyDown(VirtualKey::Down);
}

void TForm3::SpeedButton8Click() {
    ContentPanel::AutoScroll(platform_.desktop, SpeedButton8, Timer1);
}

void TForm3::Timer1Timer() {
    ContentPanel::AutoScrollRestore(SpeedButton8, Timer1);
}
