#pragma once

#include <QPoint>
#include <QSize>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

// Virtual key codes of the keys the side panels inject.
enum class VirtualKey { PageUp = 0x21, PageDown = 0x22, Up = 0x26, Down = 0x28 };

enum class PointerButton { Left, Middle };

// The screen's own power: lit, or dark as the monitor's power saving makes it.
enum class ScreenPower { On, Off };

// A mode of the display's primary output, as the desktop read it.
struct DisplayMode {
    QSize size;     // of the primary output
    quint64 id = 0; // the desktop's own name for the mode (one size may have several)
    QSize screen;   // the whole screen, every output, around it
};

// What the kiosk needs of the desktop and of the application object. Results are for the
// operator log only; callers go on whatever happens.
class DesktopServices {
public:
    virtual ~DesktopServices() = default;

    // Sets the primary output to a mode of this size. Returns false (and changes nothing) when
    // the display or its modes cannot be read or no such mode exists. Other outputs and the
    // screen's physical size stay as they are.
    virtual bool SetDisplayResolution(int width, int height) = 0;
    // The primary output's own mode now; nothing when it cannot be read.
    virtual std::optional<DisplayMode> ReadDisplayMode() = 0;
    // Puts exactly that mode back on the primary output and the screen's size with it. Returns
    // false (and changes nothing) when it cannot.
    virtual bool SetDisplayMode(const DisplayMode& mode) = 0;
    // Current size of the primary display in pixels.
    virtual QSize ScreenSize() = 0;
    // Where the primary display's top-left corner lies on the X screen, which other outputs
    // may share: the kiosk's windows are placed relative to it, and the pointer positions below
    // are relative to it too.
    virtual QPoint ScreenOrigin() = 0;
    // One key-down to the widget holding the keyboard focus; no key is left held down.
    virtual void SendKeyDown(VirtualKey key) = 0;
    // A press and a release at the pointer's current position.
    virtual void ClickAtPointer(PointerButton button) = 0;
    // The pointer, relative to the primary display's top-left corner.
    virtual QPoint GetPointerPos() = 0;
    virtual void SetPointerPos(QPoint pos) = 0;
    // Starts a command line without a shell; returns at once.
    virtual void RunCommand(const QString& commandLine) = 0;
    // Modal notice above the kiosk's windows, application title as caption, one OK button.
    virtual void ShowNotice(const QString& text) = 0;
    virtual void SetWorkingDirectory(const QString& path) = 0;
    virtual QString ModuleFileName() = 0;
    // How long since the visitor's last input anywhere on the display (a touch, a key),
    // whichever window took it, the engine's own included. What the kiosk injects itself (its
    // clicks, its keys, its pointer moves) is no visitor's input.
    virtual std::chrono::milliseconds SinceLastInput() = 0;
    // Calls `handler` at each of the visitor's inputs that SinceLastInput counts, as it is read
    // (from the event loop, or from inside a call that reads the input, SinceLastInput's
    // included). False where the desktop cannot tell of input as it comes: then the idle time
    // is all there is to look at.
    virtual bool OnVisitorInput(std::function<void()> handler) = 0;
    // Reads a small grid of points of the primary display back and counts their distinct
    // colours: a screen showing anything has many, a blank or dark one has one. Nothing is kept.
    // Nothing when the display cannot be read.
    virtual std::optional<int> CountScreenColours() = 0;
    // Empties what a visitor's keys leave in the display for the next one: the clipboard and
    // the primary selection (whichever program holds them), and the keyboard's locked and
    // latched modifiers and its group (Caps Lock left on), back as they were at start.
    virtual void ForgetVisitorInput() = 0;
    // Lights the screen or makes it dark (the monitor's power saving, the display's own
    // timeouts left off either way). Returns false when the display cannot; the kiosk goes on.
    virtual bool SetScreenPower(ScreenPower power) = 0;

    // The application object's default exception box: the message (full stop added) under the
    // application title, error icon, one OK button.
    virtual void ShowExceptionBox(const QString& message) = 0;
    // Asks the application to terminate; takes effect once the current handler has returned.
    virtual void Terminate() = 0;
};
