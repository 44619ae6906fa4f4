#pragma once

#include "DesktopServices.h"
#include "SpeedButton.h"

#include <QObject>
#include <QString>
#include <QTimer>

class BrowserControl;
class KioskForm;
class QWidget;

// The side panel that the three content windows share: page keys with repeat while held, line
// keys, the middle-click auto-scroll and the home button. Each window keeps its own handlers
// and timers; the behaviour behind them lives here once.
namespace ContentPanel {

// A page button repeats its key first after this delay...
inline constexpr int RepeatDelayMs = 300;
// ...and then at this rate until it is released.
inline constexpr int RepeatIntervalMs = 10;
// How long the auto-scroll button shows its touched look.
inline constexpr int TouchedGlyphMs = 1000;

// Glyph bitmaps of the deployment, read from the working directory (the content directory).
inline constexpr const char* TouchedGlyphFile = "snap1r.BMP";
inline constexpr const char* RestingGlyphFile = "snap1.BMP";

// A window timer, switched off. Precise, since a coarse timer stretches a 10 ms repeat and
// moves the end of the auto-scroll button's touched second.
QTimer* NewTimer(QObject* owner, int intervalMs);

// Gives every speed button under `root` the glyph its layout names in the "glyph" property.
void ApplyLayoutGlyphs(QWidget* root);

// Switches a timer on unless it runs already: a running timer keeps its phase, as a window
// timer that is enabled twice does.
void SwitchOn(QTimer* timer);

// Page button pressed (any mouse button): one key at once, repeats from the timer.
void PagePress(DesktopServices& desktop, QTimer* repeat, VirtualKey key);
// A tick of the repeat timer: from the first tick on it runs at the fast rate.
// A tick that comes late (the engine starving the event loop) also sends the keys that fell
// due since the last one, so the page gets one key per 10 ms on average.
void PageRepeat(DesktopServices& desktop, QTimer* repeat, VirtualKey key);
// Page button released: no more repeats, and the next press waits the full delay again.
void PageRelease(QTimer* repeat);

// The auto-scroll touch: touched glyph, a middle click at the left edge of the page, the
// pointer back onto the button, and the timer that restores the glyph.
void AutoScroll(DesktopServices& desktop, SpeedButton* button, QTimer* restore);
// The restore timer's tick. The timer goes off first, so an unreadable glyph file is
// reported once and not at every tick.
void AutoScrollRestore(SpeedButton* button, QTimer* restore);

// Home: hides the window, which uncovers the one beneath, and empties its browser with the
// blank page.
void Home(KioskForm& window, BrowserControl& browser, QString& navigateTarget);

// Connects the side panel's buttons and timers, shared by all three windows, to the window's
// handlers of the same names.
template <typename Form> void Connect(Form* form) {
    QObject::connect(form->SpeedButton1, &SpeedButton::Click, form,
                     [form] { form->SpeedButton1Click(); });
    QObject::connect(form->SpeedButton2, &SpeedButton::MouseDown, form,
                     [form] { form->SpeedButton2MouseDown(); });
    QObject::connect(form->SpeedButton2, &SpeedButton::MouseUp, form,
                     [form] { form->SpeedButton2MouseUp(); });
    QObject::connect(form->SpeedButton3, &SpeedButton::MouseDown, form,
                     [form] { form->SpeedButton3MouseDown(); });
    QObject::connect(form->SpeedButton3, &SpeedButton::MouseUp, form,
                     [form] { form->SpeedButton3MouseUp(); });
    QObject::connect(form->SpeedButton4, &SpeedButton::Click, form,
                     [form] { form->SpeedButton4Click(); });
    QObject::connect(form->SpeedButton5, &SpeedButton::Click, form,
                     [form] { form->SpeedButton5Click(); });
    QObject::connect(form->SpeedButton8, &SpeedButton::Click, form,
                     [form] { form->SpeedButton8Click(); });
    QObject::connect(form->Timer1, &QTimer::timeout, form, [form] { form->Timer1Timer(); });
    QObject::connect(form->Timer2, &QTimer::timeout, form, [form] { form->Timer2Timer(); });
    QObject::connect(form->Timer3, &QTimer::timeout, form, [form] { form->Timer3Timer(); });
}

// Creates the three timers of a content window, off, and builds the side panel.
template <typename Form> void Build(Form* form) {
    form->Timer1 = NewTimer(form, TouchedGlyphMs);
    form->Timer2 = NewTimer(form, RepeatDelayMs);
    form->Timer3 = NewTimer(form, RepeatDelayMs);
    ApplyLayoutGlyphs(form);
    Connect(form);
}

} // namespace ContentPanel
