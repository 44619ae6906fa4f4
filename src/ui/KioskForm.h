#pragma once

#include "platform/Platform.h"

#include <QList>
#include <QSize>
#include <QWidget>

#include <stdexcept>
#include <string>

// Where a window stands on the screen.
enum class Placement { Maximized, Centred };

// Whether a window's layout marks it visible, so the start sequence shows it once created.
enum class Visibility { Hidden, Shown };

// An error raised inside a handler and reported by the default exception box.
class KioskError : public std::runtime_error {
public:
    explicit KioskError(const QString& message)
        : std::runtime_error(message.toUtf8().toStdString()) {}
};

// What every window of the kiosk shares: no border, in front of ordinary windows, maximized to
// the screen or centred on it, and a stacking order that holds with no window manager running
// (the window shown last is in front and active).
class KioskForm : public QWidget {
    Q_OBJECT
public:
    KioskForm(Platform& platform, const QString& name, Placement placement, QSize clientSize,
              Visibility visibility);
    ~KioskForm() override;

    // The window's OnCreate handler; runs after the constructor body, before the window is
    // shown.
    virtual void FormCreate() {}

    Visibility VisibleAtCreation() const { return visibility_; }
    Placement WindowPlacement() const { return placement_; }

    // Makes the window visible and brings it to the front, above every other kiosk window.
    void ShowInFront();
    // Hides the window; whatever lies beneath comes back into view.
    void Hide();

    // Kiosk windows that are shown, from the bottom to the front.
    static QList<KioskForm*> StackingOrder();
    // The window in front, or null when none is shown.
    static KioskForm* FrontWindow();

    Platform& KioskPlatform() const { return platform_; }

protected:
    Platform& platform_;
    void hideEvent(QHideEvent* event) override;

private:
    void Place();
    Placement placement_;
    QSize clientSize_;
    Visibility visibility_;
};
