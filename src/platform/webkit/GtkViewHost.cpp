#include "platform/webkit/GtkViewHost.h"

#include "core/KioskMetrics.h"

#include <QKeyEvent>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

// Xlib's macros (Status, None, KeyPress) would break Qt's headers, so these come last.
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>
// Xlib's event-type macros clash with QEvent's names.
#undef KeyPress
#undef KeyRelease
#undef FocusIn
#undef FocusOut

#include <algorithm>
#include <utility>

namespace {

// The keys the side panels inject, and the ones a keyboard on a service visit may send
// through Qt without a native code.
guint KeyvalOf(const QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_PageUp:
        return GDK_KEY_Page_Up;
    case Qt::Key_PageDown:
        return GDK_KEY_Page_Down;
    case Qt::Key_Up:
        return GDK_KEY_Up;
    case Qt::Key_Down:
        return GDK_KEY_Down;
    case Qt::Key_Left:
        return GDK_KEY_Left;
    case Qt::Key_Right:
        return GDK_KEY_Right;
    case Qt::Key_Home:
        return GDK_KEY_Home;
    case Qt::Key_End:
        return GDK_KEY_End;
    case Qt::Key_Space:
        return GDK_KEY_space;
    case Qt::Key_Tab:
        return GDK_KEY_Tab;
    case Qt::Key_Return:
        return GDK_KEY_Return;
    case Qt::Key_Enter:
        return GDK_KEY_KP_Enter;
    case Qt::Key_Escape:
        return GDK_KEY_Escape;
    case Qt::Key_Backspace:
        return GDK_KEY_BackSpace;
    case Qt::Key_Delete:
        return GDK_KEY_Delete;
    default:
        break;
    }
    const QString text = event->text();
    return text.isEmpty() ? 0 : gdk_unicode_to_keyval(text.toUcs4().value(0));
}

guint GdkModifiers(Qt::KeyboardModifiers modifiers) {
    guint state = 0;
    if (modifiers & Qt::ShiftModifier)
        state |= GDK_SHIFT_MASK;
    if (modifiers & Qt::ControlModifier)
        state |= GDK_CONTROL_MASK;
    if (modifiers & Qt::AltModifier)
        state |= GDK_MOD1_MASK;
    return state;
}

GdkDevice* Keyboard() {
    GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
    return seat ? gdk_seat_get_keyboard(seat) : nullptr;
}

bool OpensAWindowOfGtksOwn(const GdkEventKey* event) {
    const guint modifiers =
        event->state & (GDK_CONTROL_MASK | GDK_SHIFT_MASK | GDK_MOD1_MASK | GDK_SUPER_MASK);
    switch (gdk_keyval_to_lower(event->keyval)) {
    case GDK_KEY_period:
    case GDK_KEY_semicolon:
        return modifiers & GDK_CONTROL_MASK;
    case GDK_KEY_Menu:
        return true;
    case GDK_KEY_F10:
        return modifiers & GDK_SHIFT_MASK;
    default:
        return false;
    }
}

} // namespace

GtkViewHost::GtkViewHost(QWidget* widget, WebKitWebView* view) : widget_(widget) {
    // The view's own GTK window, embedded as a foreign X window. It is shown off-screen first:
    // it must exist as an X window before Qt can take it in.
    gtkWindow_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_decorated(GTK_WINDOW(gtkWindow_), FALSE);
    gtk_window_move(GTK_WINDOW(gtkWindow_), -32000, -32000);
    QWidget* site = widget->parentWidget() ? widget->parentWidget() : widget;
    gtk_window_set_default_size(GTK_WINDOW(gtkWindow_), std::max(1, site->width()),
                                std::max(1, site->height()));
    Show(view);
    gtk_widget_show_all(gtkWindow_);
    gtk_widget_grab_focus(GTK_WIDGET(view_));
    const WId xid = gdk_x11_window_get_xid(gtk_widget_get_window(gtkWindow_));
    // GTK announced the window for drag and drop while the view was a drop target.
    GdkDisplay* display = gtk_widget_get_display(gtkWindow_);
    XDeleteProperty(gdk_x11_display_get_xdisplay(display), xid,
                    gdk_x11_get_xatom_by_name_for_display(display, "XdndAware"));
    container_ = QWidget::createWindowContainer(QWindow::fromWinId(xid), widget);
    container_->setFocusPolicy(Qt::NoFocus);
    container_->setAcceptDrops(false);
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(container_);
}

GtkViewHost::~GtkViewHost() {
    DropTouch();
    g_signal_handlers_disconnect_by_data(view_, this);
    // Qt lets go of the X window before GTK destroys it.
    delete container_;
    container_ = nullptr;
    gtk_widget_destroy(gtkWindow_);
}

void GtkViewHost::ShowView(bool shown) {
    container_->setVisible(shown);
}

void GtkViewHost::Show(WebKitWebView* view) {
    view_ = view;
    gtk_container_add(GTK_CONTAINER(gtkWindow_), GTK_WIDGET(view_));
    // Nothing is dropped on the page: not a link, not a file.
    gtk_drag_dest_unset(GTK_WIDGET(view_));
    g_signal_connect(
        view_, "button-press-event",
        G_CALLBACK(+[](GtkWidget*, GdkEventButton* event, GtkViewHost* self) -> gboolean {
            return self->Press(event) ? TRUE : FALSE;
        }),
        this);
    g_signal_connect(
        view_, "motion-notify-event",
        G_CALLBACK(+[](GtkWidget*, GdkEventMotion* event, GtkViewHost* self) -> gboolean {
            return self->Motion(event) ? TRUE : FALSE;
        }),
        this);
    // Another client's grab (a box of the kiosk's, a menu) took the pointer from the view: the
    // finger's lift will not come here.
    g_signal_connect(view_, "grab-broken-event",
                     G_CALLBACK(+[](GtkWidget*, GdkEvent*, GtkViewHost* self) -> gboolean {
                         self->DropTouch();
                         return FALSE;
                     }),
                     this);
    // Keys of a keyboard hidden behind the kiosk that would open a window of GTK's own above
    // it: the emoji chooser (with a text field whose menu offers cut, copy and paste) and the
    // menu keys. The page never sees them either.
    g_signal_connect(view_, "key-press-event",
                     G_CALLBACK(+[](GtkWidget*, GdkEventKey* event, GtkViewHost*) -> gboolean {
                         return OpensAWindowOfGtksOwn(event) ? TRUE : FALSE;
                     }),
                     this);
    g_signal_connect(
        view_, "button-release-event",
        G_CALLBACK(+[](GtkWidget*, GdkEventButton* event, GtkViewHost* self) -> gboolean {
            return self->Release(event) ? TRUE : FALSE;
        }),
        this);
}

bool GtkViewHost::Press(GdkEventButton* event) {
    if (replaying_)
        return false;
    // A new touch: whatever was left of the one before (its lift went elsewhere) is forgotten.
    if (event->type == GDK_BUTTON_PRESS && event->button == 1) {
        DropTouch();
        KioskMetrics::Instance().CountTouch();
    }
    if (pressFilter && pressFilter(event))
        return true;
    if (event->type == GDK_BUTTON_PRESS && pressed)
        pressed();
    if (event->button != 1)
        return false;
    switch (touch_) {
    case Touch::Lifted:
        if (event->type != GDK_BUTTON_PRESS)
            return false;
        touch_ = Touch::Held;
        touchAt_ = QPoint(int(event->x), int(event->y));
        touchStart_ = touchLast_ = QPoint(int(event->x_root), int(event->y_root));
        held_ = gdk_event_copy(reinterpret_cast<GdkEvent*>(event));
        return true;
    case Touch::Held:
    case Touch::Dragged:
        // GDK's double and triple press, after the second press of a quick double tap: the
        // engine counts the presses it is given itself, and would count this one again.
        return true;
    }
    return false;
}

bool GtkViewHost::Motion(GdkEventMotion* event) {
    if (touch_ == Touch::Lifted)
        return false;
    if (!(event->state & GDK_BUTTON1_MASK)) {
        // The finger was lifted where the view did not hear it.
        DropTouch();
        return false;
    }
    Follow(QPoint(int(event->x_root), int(event->y_root)));
    return true;
}

bool GtkViewHost::Release(GdkEventButton* event) {
    if (releaseFilter && releaseFilter(event)) {
        if (event->button == 1)
            DropTouch();
        return true;
    }
    if (event->button != 1)
        return false;
    switch (touch_) {
    case Touch::Lifted:
        return false;
    case Touch::Held: {
        if (Follow(QPoint(int(event->x_root), int(event->y_root)))) {
            touch_ = Touch::Lifted;
            return true;
        }
        // A tap: the engine gets the press it was kept from, then this release, as they came.
        GdkEvent* press = std::exchange(held_, nullptr);
        touch_ = Touch::Lifted;
        replaying_ = true;
        gtk_widget_event(GTK_WIDGET(view_), press);
        replaying_ = false;
        gdk_event_free(press);
        return false;
    }
    case Touch::Dragged:
        touch_ = Touch::Lifted;
        return true;
    }
    return false;
}

bool GtkViewHost::Follow(QPoint root) {
    // How far a finger may move between its press and its lift and still tap: a finger rolls
    // and a touch screen jitters by a few pixels. Beyond it the touch is a drag, as on a
    // touch browser.
    constexpr int TapSlopPx = 10;
    if (touch_ == Touch::Held) {
        const QPoint moved = root - touchStart_;
        if (moved.x() * moved.x() + moved.y() * moved.y() <= TapSlopPx * TapSlopPx)
            return false;
        DropTouch();
        touch_ = Touch::Dragged;
        touchLast_ = root;
        if (dragged)
            dragged(touchAt_, moved, true);
        return true;
    }
    const QPoint moved = root - touchLast_;
    touchLast_ = root;
    if (dragged && !moved.isNull())
        dragged(touchAt_, moved, false);
    return true;
}

void GtkViewHost::DropTouch() {
    if (held_)
        gdk_event_free(held_);
    held_ = nullptr;
    touch_ = Touch::Lifted;
}

void GtkViewHost::Replace(WebKitWebView* view) {
    WebKitWebView* old = view_;
    g_signal_handlers_disconnect_by_data(old, this);
    // A touch on the view that goes ends with it.
    DropTouch();
    // The window holds the only reference: removed, the old view is gone.
    gtk_container_remove(GTK_CONTAINER(gtkWindow_), GTK_WIDGET(old));
    Show(view);
    gtk_widget_show(GTK_WIDGET(view_));
    gtk_widget_grab_focus(GTK_WIDGET(view_));
}

bool GtkViewHost::TakeFocusKey(QEvent* event) {
    if (event->type() != QEvent::KeyPress)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab)
        return false;
    ForwardKey(key, true);
    return true;
}

void GtkViewHost::ForwardKey(QKeyEvent* event, bool press) {
    guint keyval = event->nativeVirtualKey();
    guint keycode = event->nativeScanCode();
    guint state = event->nativeModifiers();
    guint group = 0;
    if (keycode == 0) {
        keyval = KeyvalOf(event);
        state = GdkModifiers(event->modifiers());
        GdkKeymapKey* keys = nullptr;
        gint count = 0;
        if (keyval &&
            gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gdk_display_get_default()),
                                              keyval, &keys, &count) &&
            count > 0) {
            keycode = keys[0].keycode;
            group = guint(keys[0].group);
        }
        g_free(keys);
    }
    if (!keyval)
        return;
    GdkWindow* target = gtk_widget_get_window(GTK_WIDGET(view_));
    if (!target)
        return;
    GdkEvent* key = gdk_event_new(press ? GDK_KEY_PRESS : GDK_KEY_RELEASE);
    key->key.window = GDK_WINDOW(g_object_ref(target));
    key->key.send_event = FALSE;
    key->key.time = GDK_CURRENT_TIME;
    key->key.state = state;
    key->key.keyval = keyval;
    key->key.hardware_keycode = guint16(keycode);
    key->key.group = guint8(group);
    key->key.length = 0;
    key->key.string = g_strdup("");
    if (GdkDevice* keyboard = Keyboard())
        gdk_event_set_device(key, keyboard);
    gtk_widget_event(GTK_WIDGET(view_), key);
    gdk_event_free(key);
}

void GtkViewHost::ForwardFocus(bool in) {
    // The GTK window is no top-level of the X server's any more and never gets the focus
    // itself: the view is told it is focused, in an active window, exactly while this widget
    // holds Qt's focus.
    if (in == viewFocused_)
        return;
    GdkWindow* window = gtk_widget_get_window(gtkWindow_);
    if (!window)
        return;
    viewFocused_ = in;
    GdkEvent* focus = gdk_event_new(GDK_FOCUS_CHANGE);
    focus->focus_change.window = GDK_WINDOW(g_object_ref(window));
    focus->focus_change.send_event = TRUE;
    focus->focus_change.in = in;
    if (GdkDevice* keyboard = Keyboard())
        gdk_event_set_device(focus, keyboard);
    gtk_widget_send_focus_change(gtkWindow_, focus);
    gdk_event_free(focus);
}
