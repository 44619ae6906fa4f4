#pragma once

#include <QPoint>

#include <functional>

class QEvent;
class QKeyEvent;
class QWidget;
typedef struct _GtkWidget GtkWidget;
typedef struct _WebKitWebView WebKitWebView;
typedef struct _GdkEventButton GdkEventButton;
typedef struct _GdkEventMotion GdkEventMotion;
typedef union _GdkEvent GdkEvent;

// Shows a WebKitGTK view inside a Qt widget: the view lives in a GTK window of its own whose X
// window is embedded in the widget as a foreign window (Qt speaks no XEMBED). Qt keeps the
// keyboard focus; the widget hands its keys and its focus on to the view. Nothing is dropped on
// the page, from Qt or from another X client.
//
// A finger on the page is a touch browser's finger: the left press is held back until the finger
// lifts or moves. Lifted in place it is a tap, and the engine gets the press and the release as
// they came. Moved beyond a few pixels it is a drag, which the engine never sees (no selection,
// no link dragged, no click): the page moves with the finger instead.
class GtkViewHost {
public:
    // Fills `widget` with `view`, which it then owns.
    GtkViewHost(QWidget* widget, WebKitWebView* view);
    ~GtkViewHost();
    GtkViewHost(const GtkViewHost&) = delete;
    GtkViewHost& operator=(const GtkViewHost&) = delete;

    WebKitWebView* View() const { return view_; }
    // Shows `view` in place of the one shown, which is destroyed.
    void Replace(WebKitWebView* view);
    // Shows the view in the widget, or takes it out of sight (the engine then tells its page
    // that it is hidden).
    void ShowView(bool shown);

    // Buttons in the view: the filter sees each one first (true: the engine does not see it);
    // a press the filter lets through is then reported.
    std::function<bool(const GdkEventButton*)> pressFilter;
    std::function<bool(const GdkEventButton*)> releaseFilter;
    std::function<void()> pressed;
    // A drag on the page: where the finger went down (in the view), how far it moved since the
    // last step, and whether this is the drag's first step.
    std::function<void(QPoint at, QPoint moved, bool start)> dragged;

    // The widget's keys and focus, handed on to the view. A key from the X server carries its
    // own codes; one the kiosk makes itself (a side panel's page key) is built from the keymap
    // and reaches the page as one trusted key event, leaving no key held anywhere.
    void ForwardKey(QKeyEvent* event, bool press);
    void ForwardFocus(bool in);
    // Tab and Backtab belong to the page (its form fields), not to Qt's focus chain: true when
    // `event` was such a key and has been handed on.
    bool TakeFocusKey(QEvent* event);

private:
    void Show(WebKitWebView* view);
    bool Press(GdkEventButton* event);
    bool Release(GdkEventButton* event);
    bool Motion(GdkEventMotion* event);
    // Follows the finger to `root` (screen coordinates): true once the touch is a drag.
    bool Follow(QPoint root);
    // Forgets the touch under way: the engine gets nothing of it.
    void DropTouch();

    // A left press on the page, from the press to the finger's lift.
    enum class Touch { Lifted, Held, Dragged };
    Touch touch_ = Touch::Lifted;
    GdkEvent* held_ = nullptr; // the press, while the engine has not had it
    QPoint touchAt_;           // where it went down, in the view
    QPoint touchStart_;        // and on the screen
    QPoint touchLast_;
    bool replaying_ = false; // the held press is being handed to the engine

    QWidget* widget_;
    WebKitWebView* view_ = nullptr;
    GtkWidget* gtkWindow_ = nullptr;
    QWidget* container_ = nullptr;
    bool viewFocused_ = false;
};
