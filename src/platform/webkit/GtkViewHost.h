#pragma once

#include <functional>

class QEvent;
class QKeyEvent;
class QWidget;
typedef struct _GtkWidget GtkWidget;
typedef struct _WebKitWebView WebKitWebView;
typedef struct _GdkEventButton GdkEventButton;

// Shows a WebKitGTK view inside a Qt widget: the view lives in a GTK window of its own whose X
// window is embedded in the widget as a foreign window (Qt speaks no XEMBED). Qt keeps the
// keyboard focus; the widget hands its keys and its focus on to the view. Nothing is dropped on
// the page, from Qt or from another X client.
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

    // Buttons in the view: the filter sees each one first (true: the engine does not see it);
    // a press the filter lets through is then reported.
    std::function<bool(const GdkEventButton*)> pressFilter;
    std::function<bool(const GdkEventButton*)> releaseFilter;
    std::function<void()> pressed;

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

    QWidget* widget_;
    WebKitWebView* view_ = nullptr;
    GtkWidget* gtkWindow_ = nullptr;
    QWidget* container_ = nullptr;
    bool viewFocused_ = false;
};
