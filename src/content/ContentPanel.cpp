#include "ContentPanel.h"

#include "BrowserControl.h"
#include "KioskForm.h"
#include "KioskSettings.h"

#include <QPixmap>

namespace ContentPanel {

QTimer* NewTimer(QObject* owner, int intervalMs) {
    auto* timer = new QTimer(owner);
    timer->setTimerType(Qt::PreciseTimer);
    timer->setInterval(intervalMs);
    return timer;
}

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

void SwitchOn(QTimer* timer) {
    // QTimer::start() restarts a running timer.
    if (!timer->isActive())
        timer->start();
}

void PagePress(DesktopServices& desktop, QTimer* repeat, VirtualKey key) {
    desktop.SendKeyDown(key);
    SwitchOn(repeat);
}

void PageRepeat(DesktopServices& desktop, QTimer* repeat, VirtualKey key) {
    // Setting the interval of a running QTimer restarts it; only the first tick changes it.
    if (repeat->interval() != RepeatIntervalMs)
        repeat->setInterval(RepeatIntervalMs);
    desktop.SendKeyDown(key);
}

void PageRelease(QTimer* repeat) {
    repeat->stop();
    repeat->setInterval(RepeatDelayMs);
}

void AutoScroll(DesktopServices& desktop, SpeedButton* button, QTimer* restore) {
    button->LoadGlyphFromFile(QString::fromLatin1(TouchedGlyphFile));
    // The left edge of the browser area, where the middle click starts the engine's own
    // scrolling, then back onto the button that was touched.
    desktop.SetPointerPos(QPoint(0, 500));
    desktop.ClickAtPointer(PointerButton::Middle);
    desktop.SetPointerPos(QPoint(970, 515));
    SwitchOn(restore);
}

void AutoScrollRestore(SpeedButton* button, QTimer* restore) {
    restore->stop();
    button->LoadGlyphFromFile(QString::fromLatin1(RestingGlyphFile));
}

void Home(KioskForm& window, BrowserControl& browser, QString& navigateTarget) {
    window.Hide();
    navigateTarget = window.KioskPlatform().settings.BlankPage();
    browser.Navigate(navigateTarget);
}

} // namespace ContentPanel
