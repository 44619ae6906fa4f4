#include "ContentPanel.h"

#include "BrowserControl.h"
#include "KioskForm.h"
#include "KioskSettings.h"

#include <QElapsedTimer>
#include <QPixmap>
#include <QVariant>

#include <algorithm>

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

namespace {

qint64 SteadyMs() {
    QElapsedTimer clock;
    clock.start();
    return clock.msecsSinceReference();
}

// While the engine scrolls a page with software rendering it starves the event loop, and a
// 10 ms timer then ticks only 35 to 55 times a second. A tick that comes late sends the keys
// that fell due since the one before, so a held button still gives a key every 10 ms on
// average. The cap keeps a long stall (a modal box) from ending in a burst.
constexpr int MaxKeysPerTick = 8;

} // namespace

void PagePress(DesktopServices& desktop, QTimer* repeat, VirtualKey key) {
    desktop.SendKeyDown(key);
    if (!repeat->isActive()) {
        repeat->setProperty("kioskPressedAt", SteadyMs());
        repeat->setProperty("kioskRepeatsSent", 0);
    }
    SwitchOn(repeat);
}

void PageRepeat(DesktopServices& desktop, QTimer* repeat, VirtualKey key) {
    // Setting the interval of a running QTimer restarts it; only the first tick changes it.
    if (repeat->interval() != RepeatIntervalMs)
        repeat->setInterval(RepeatIntervalMs);
    const QVariant pressedAt = repeat->property("kioskPressedAt");
    const int sent = repeat->property("kioskRepeatsSent").toInt();
    int keys = 1;
    if (pressedAt.isValid()) {
        const qint64 held = SteadyMs() - pressedAt.toLongLong();
        const qint64 due = held < RepeatDelayMs ? 0 : (held - RepeatDelayMs) / RepeatIntervalMs + 1;
        keys = int(std::clamp<qint64>(due - sent, 1, MaxKeysPerTick));
    }
    repeat->setProperty("kioskRepeatsSent", sent + keys);
    for (int i = 0; i < keys; ++i)
        desktop.SendKeyDown(key);
}

void PageRelease(QTimer* repeat) {
    repeat->stop();
    repeat->setProperty("kioskPressedAt", QVariant());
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
