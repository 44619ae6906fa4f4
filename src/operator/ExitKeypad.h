// TForm26, Form26: the exit keypad. The operator leaves the kiosk, shuts the computer down or
// starts the desktop shell by code. It is never modal, so the web window around it keeps taking
// touches.
#pragma once

#include "secrets/KeypadDecision.h"
#include "secrets/KeypadThrottle.h"
#include "secrets/KeypadVerifier.h"
#include "ui/KioskForm.h"
#include "ui_ExitKeypad.h"

#include <QSize>
#include <QString>

#include <functional>
#include <optional>

class QPushButton;

class TForm26 : public KioskForm, public Ui::TForm26 {
    Q_OBJECT
public:
    explicit TForm26(Platform& platform);

    // The digits entered since the keypad was last opened. Never written anywhere: it may be
    // an operator code.
    QString EnteredCode;

    // The display mode the kiosk found at start, which the exit codes put back: the main
    // menu's SavedMode; nothing without a main menu (the exit codes then leave the display as
    // it is).
    std::optional<DisplayMode> SavedDisplayMode() const;

    // The digit buttons "1" to "5".
    void Button2Click();
    void Button3Click();
    void Button4Click();
    void Button5Click();
    void Button6Click();
    // "退出系统": acts on the whole entry; a wrong one gives no feedback and clears nothing.
    // The entry is checked on a worker thread and acted on when the answer comes (the keypad
    // and every window stay responsive meanwhile). A confirmation touched while one is being
    // checked is checked after it, if that one was wrong (a wrong code costs four checks, and
    // an operator who types on would otherwise lose the touch without a trace); while the
    // throttle holds after wrong ones, a confirmation does nothing, exactly as a wrong one.
    void Button1Click();
    // Whether a confirmed entry is still being checked.
    bool Deciding() const { return verifier_.Busy(); }
    // Whether the throttle ignores confirmations now (the IT desk's metrics).
    bool ThrottleDelaying() const { return !throttle_.Accepts(Now()); }
    // The clocks of the throttle: the monotonic one it runs on, and the wall clock of its state
    // file. Tests set their own.
    std::function<KeypadThrottle::Time()> Now = [] { return std::chrono::steady_clock::now(); };
    std::function<KeypadThrottle::WallTime()> WallNow = [] {
        return std::chrono::system_clock::now();
    };
    // "返  回": hides the keypad; the entry stays until the next opening clears it.
    void SpeedButton1Click();

    // Brings the keypad in front with no digits entered: every opening starts a new entry.
    void OpenEmpty();
    // Forgets the digits entered and their dots; the keypad stays as it is, shown or hidden.
    void ClearEntry();

private:
    void AppendDigit(const QPushButton* digitButton);
    // The answer for a confirmed entry.
    void Decided(KeypadAction action);

    KeypadVerifier verifier_;
    // Kept in the kiosk user's state folder: a restart (the main menu's exit is open to
    // everyone) does not give fresh tries.
    const QString throttleFile_;
    KeypadThrottle throttle_;
    bool confirmWaiting_ = false; // touched while an entry was being checked
};

extern TForm26* Form26;
