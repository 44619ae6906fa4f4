#include "TCppWebBrowser.h"

#include "KioskDialogs.h"
#include "OperatorLog.h"
#include "WebKitBrowserFactory.h"

#include <QApplication>
#include <QColor>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QFocusEvent>
#include <QInputDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QVBoxLayout>
#include <QWindow>

// Built with QT_NO_KEYWORDS: GLib's headers use "signals" as a name. Xlib's macros (Status,
// None, KeyPress) would break Qt's headers, so these come last.
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>
// Xlib's event-type macros clash with QEvent's names.
#undef KeyPress
#undef KeyRelease
#undef FocusIn
#undef FocusOut

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace {

constexpr int FirstReloadDelayMs = 1000;
constexpr int MaxReloadDelayMs = 30000;
// How long a web process the engine found not answering may stay so before it is ended (the
// engine itself waits 3 s for an answer before it says so), and how long the kiosk's own
// question may go unanswered.
constexpr int HangGraceMs = 2000;
constexpr int ProbeTimeoutMs = 5000;

// The kiosk's scripts run in a world of their own, out of reach of the page's scripts: a page
// can neither read nor call the channel to the kiosk, nor change what these scripts see.
constexpr const char* KioskWorld = "kiosk";
constexpr const char* KioskHandler = "kiosk";

// The engine runs a javascript: link (or a form's javascript: action) without asking the
// application and reports nothing about it, so a click on one is held back here and put to
// OnBeforeNavigate2 first; the script runs only when the kiosk lets it. A link is a script link
// when the engine reads it as one (in any letter case, after leading blanks, with tabs and line
// breaks left out, its character references decoded); the kiosk gets the address as the page wrote
// it, less what the engine leaves out, so that its own reading of the scheme decides.
constexpr const char* ScriptLinkWatch = R"JS(
(function () {
  'use strict';
  var kiosk = window.webkit.messageHandlers.kiosk;
  function scriptLink(node) {
    for (; node; node = node.parentNode) {
      if (node.nodeType === 1 && (node.localName === 'a' || node.localName === 'area') &&
          typeof node.href === 'string' && node.hasAttribute('href')) {
        return /^javascript:/i.test(node.href) ? node : null;
      }
    }
    return null;
  }
  function asWritten(attribute) {
    return attribute.replace(/^[\u0000-\u0020]+|[\u0000-\u0020]+$/g, '').replace(/[\t\n\r]/g, '');
  }
  function ask(written, parsed) {
    kiosk.postMessage({kind: 'link', address: written}).then(function (go) {
      if (go) window.location.href = parsed;
    });
  }
  window.addEventListener('click', function (event) {
    if (event.defaultPrevented || event.button !== 0) return;
    var link = scriptLink(event.target);
    if (link === null) return;
    event.preventDefault();
    ask(asWritten(link.getAttribute('href')), link.href);
  });
  // A form whose action (or its button's formaction) is a script runs it on submit, just as
  // unasked. A form's fields can hide its own properties by their names (a field named
  // "action"), so the form is read through the prototypes.
  var formAction = Object.getOwnPropertyDescriptor(HTMLFormElement.prototype, 'action').get;
  var attribute = Element.prototype.getAttribute, hasAttribute = Element.prototype.hasAttribute;
  window.addEventListener('submit', function (event) {
    if (event.defaultPrevented) return;
    var form = event.target, button = event.submitter;
    var own = !!button && hasAttribute.call(button, 'formaction');
    var parsed = own ? button.formAction : formAction.call(form);
    if (typeof parsed !== 'string' || !/^javascript:/i.test(parsed)) return;
    event.preventDefault();
    ask(asWritten(attribute.call(own ? button : form, own ? 'formaction' : 'action') || ''),
        parsed);
  });
  document.addEventListener('kiosk-window-close', function () {
    kiosk.postMessage({kind: 'close'});
  }, true);
})();
)JS";

// The engine ignores window.close() on a page with history and reports nothing; the web
// window turns a close request into a step back, so every close must reach the kiosk. The
// page's close is replaced (in its own world, where the page calls it) by one that tells the
// kiosk's world.
constexpr const char* WindowCloseWatch = R"JS(
(function () {
  var dispatch = EventTarget.prototype.dispatchEvent, PlainEvent = Event, doc = document;
  window.close = function close() {
    dispatch.call(doc, new PlainEvent('kiosk-window-close'));
  };
})();
)JS";

void AddScript(WebKitUserContentManager* content, const char* source, const char* world) {
    WebKitUserScript* script =
        world
            ? webkit_user_script_new_for_world(source, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world,
                                               nullptr, nullptr)
            : webkit_user_script_new(source, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                     WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
}

// One step of auto-scroll: the element under the anchor that scrolls vertically (inside frames
// of the page's own origin as well), else its document. Run in the kiosk's world, where the
// page cannot replace what it calls.
constexpr const char* AutoScrollStepScript = R"JS(
(function (x, y, dy) {
  var doc = document, el = null;
  for (;;) {
    el = doc.elementFromPoint(x, y);
    if (!el || (el.localName !== 'iframe' && el.localName !== 'frame')) break;
    var inner = null;
    try { inner = el.contentDocument; } catch (e) {}
    if (!inner) break;
    var r = el.getBoundingClientRect();
    x -= r.left + el.clientLeft;
    y -= r.top + el.clientTop;
    doc = inner;
  }
  for (; el && el !== doc.documentElement && el !== doc.body; el = el.parentElement) {
    var overflow = doc.defaultView.getComputedStyle(el).overflowY;
    if ((overflow === 'auto' || overflow === 'scroll') && el.scrollHeight > el.clientHeight) {
      el.scrollTop += dy;
      return;
    }
  }
  doc.defaultView.scrollBy(0, dy);
})(%1, %2, %3)
)JS";

// Auto-scroll speed: nothing within the dead zone around the anchor, then growing with the
// distance, so a pointer just beyond it creeps and one far away races.
constexpr int AutoScrollDeadZonePx = 10;
constexpr double AutoScrollPxPerSecondPerPx = 6.0;
constexpr double AutoScrollMaxPxPerSecond = 4000.0;
constexpr int AutoScrollIntervalMs = 16;

QString Text(const char* utf8) {
    return QString::fromUtf8(utf8 ? utf8 : "");
}

QString StringProperty(JSCValue* object, const char* name) {
    if (!jsc_value_is_object(object))
        return QString();
    JSCValue* value = jsc_value_object_get_property(object, name);
    QString text;
    if (jsc_value_is_string(value)) {
        char* utf8 = jsc_value_to_string(value);
        text = QString::fromUtf8(utf8);
        g_free(utf8);
    }
    g_object_unref(value);
    return text;
}

QUrl RequestUrl(WebKitURIRequest* request) {
    return QUrl(Text(request ? webkit_uri_request_get_uri(request) : nullptr));
}

QUrl ActionUrl(WebKitNavigationAction* action) {
    return RequestUrl(webkit_navigation_action_get_request(action));
}

// The engine reports a file's address percent-encoded, the kiosk asks for it by its path.
bool SameAddress(const QUrl& a, const QUrl& b) {
    if (a.isLocalFile() && b.isLocalFile())
        return QDir::cleanPath(a.toLocalFile()) == QDir::cleanPath(b.toLocalFile());
    return a == b;
}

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

} // namespace

// The engine's signals, each handed to the control it belongs to.
struct WebViewSignals {
    static gboolean DecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                 WebKitPolicyDecisionType type, TCppWebBrowser* self) {
        switch (type) {
        case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
            // The page, each of its frames, a step back and a server's redirect alike.
            auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
            const QUrl url =
                ActionUrl(webkit_navigation_policy_decision_get_navigation_action(navigation));
            // The kiosk's own load (requested_) is the one navigation that is not a page's.
            const auto origin = SameAddress(url, self->requested_) ? TCppWebBrowser::Origin::Kiosk
                                                                   : TCppWebBrowser::Origin::Page;
            if (self->AcceptNavigation(url, origin)) {
                webkit_policy_decision_use(decision);
            } else {
                webkit_policy_decision_ignore(decision);
                if (url == self->requested_)
                    self->requested_.clear();
            }
            return TRUE;
        }
        case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION: {
            // A link with a target of its own (target=_blank) or a middle click on a link.
            auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
            const QUrl url =
                ActionUrl(webkit_navigation_policy_decision_get_navigation_action(navigation));
            webkit_policy_decision_ignore(decision);
            if (self->NewWindowRequested(url))
                self->OpenHereLater(url);
            return TRUE;
        }
        case WEBKIT_POLICY_DECISION_TYPE_RESPONSE: {
            // What the engine cannot show it would save: never. The page stays as it was (the
            // banner's ground, where its animation cannot be played).
            auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
            if (webkit_response_policy_decision_is_mime_type_supported(response))
                webkit_policy_decision_use(decision);
            else
                webkit_policy_decision_ignore(decision);
            return TRUE;
        }
        }
        return FALSE;
    }

    static GtkWidget* Create(WebKitWebView*, WebKitNavigationAction* action, TCppWebBrowser* self) {
        // window.open arrives only here; returning no view suppresses the window.
        const QUrl url = ActionUrl(action);
        if (self->NewWindowRequested(url))
            self->OpenHereLater(url);
        return nullptr;
    }

    static void Close(WebKitWebView*, TCppWebBrowser* self) { self->WindowCloseRequested(); }

    static gboolean ScriptMessage(WebKitUserContentManager*, JSCValue* message,
                                  WebKitScriptMessageReply* reply, TCppWebBrowser* self) {
        const QString kind = StringProperty(message, "kind");
        const QString address = StringProperty(message, "address");
        bool go = false;
        if (kind == QLatin1String("link") &&
            address.startsWith(QLatin1String("javascript:"), Qt::CaseInsensitive))
            go = self->BeforeNavigate(address);
        else if (kind == QLatin1String("close"))
            self->WindowCloseRequested();
        JSCValue* answer = jsc_value_new_boolean(jsc_value_get_context(message), go);
        webkit_script_message_reply_return_value(reply, answer);
        g_object_unref(answer);
        return TRUE;
    }

    static void LoadChanged(WebKitWebView* view, WebKitLoadEvent event, TCppWebBrowser* self) {
        switch (event) {
        case WEBKIT_LOAD_STARTED:
            // The engine's error page for a load that failed is a load of its own, at the
            // failed address; it completes no document either.
            self->loadFailed_ = !self->failedAddress_.isEmpty() &&
                                Text(webkit_web_view_get_uri(view)) == self->failedAddress_;
            self->failedAddress_.clear();
            // A new page: nothing is under the pointer until it moves.
            self->StatusText(QString());
            self->PageLeft();
            return;
        case WEBKIT_LOAD_REDIRECTED:
            return;
        case WEBKIT_LOAD_COMMITTED:
            self->requested_.clear();
            self->shown_ = QUrl(Text(webkit_web_view_get_uri(view)));
            return;
        case WEBKIT_LOAD_FINISHED:
            // A load that failed or was cancelled has reported load-failed first.
            if (self->loadFailed_)
                return;
            self->sinceLoaded_.start();
            if (self->OnDocumentComplete)
                self->OnDocumentComplete();
            return;
        }
    }

    static gboolean LoadFailed(WebKitWebView*, WebKitLoadEvent, const char* uri, GError* error,
                               TCppWebBrowser* self) {
        self->loadFailed_ = true;
        self->requested_.clear();
        // A load that was cancelled or refused leaves the page as it was; any other failure
        // gets the engine's error page.
        if (!g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) &&
            !g_error_matches(error, WEBKIT_POLICY_ERROR,
                             WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE))
            self->failedAddress_ = Text(uri);
        return FALSE;
    }

    static gboolean TlsFailed(WebKitWebView*, const char* uri, GTlsCertificate*,
                              GTlsCertificateFlags, TCppWebBrowser* self) {
        self->loadFailed_ = true;
        WriteOperatorLogCoalesced(QStringLiteral("refused certificate"),
                                  LoggableAddress(TCppWebBrowser::AddressText(QUrl(Text(uri)))));
        return FALSE;
    }

    static void MouseTarget(WebKitWebView*, WebKitHitTestResult* hit, guint, TCppWebBrowser* self) {
        self->StatusText(webkit_hit_test_result_context_is_link(hit)
                             ? Text(webkit_hit_test_result_get_link_uri(hit))
                             : QString());
    }

    static void Terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                           TCppWebBrowser* self) {
        switch (reason) {
        case WEBKIT_WEB_PROCESS_CRASHED:
            self->WebProcessTerminated(QStringLiteral("crashed"));
            return;
        case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT:
            self->WebProcessTerminated(QStringLiteral("ran out of memory"));
            return;
        case WEBKIT_WEB_PROCESS_TERMINATED_BY_API:
            // Ended by the kiosk because it stopped answering (every view it served is told).
            self->WebProcessTerminated(QStringLiteral("stopped responding"));
            return;
        }
    }

    static gboolean ScriptDialog(WebKitWebView*, WebKitScriptDialog* dialog, TCppWebBrowser* self) {
        self->ShowScriptDialog(dialog);
        return TRUE;
    }

    static gboolean Refuse(WebKitWebView*, TCppWebBrowser*) { return TRUE; }
    static gboolean RefuseWithArgument(WebKitWebView*, gpointer, TCppWebBrowser*) { return TRUE; }

    static gboolean ContextMenu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*,
                                TCppWebBrowser*) {
        // Right click and touch long-press alike: no menu (back, reload, save, inspect...).
        return TRUE;
    }

    static gboolean FileChooser(WebKitWebView*, WebKitFileChooserRequest* request,
                                TCppWebBrowser*) {
        // The kiosk's disk is not the visitor's: an upload field gets no file.
        webkit_file_chooser_request_cancel(request);
        return TRUE;
    }

    static gboolean Permission(WebKitWebView*, WebKitPermissionRequest* request, TCppWebBrowser*) {
        // Location, camera, microphone, notifications, pointer lock, clipboard, storage access:
        // asked anew each time and never granted.
        webkit_permission_request_deny(request);
        return TRUE;
    }

    static gboolean PermissionState(WebKitWebView*, WebKitPermissionStateQuery* query,
                                    TCppWebBrowser*) {
        webkit_permission_state_query_finish(query, WEBKIT_PERMISSION_STATE_DENIED);
        return TRUE;
    }

    static gboolean ColorChooser(WebKitWebView*, WebKitColorChooserRequest* request,
                                 TCppWebBrowser*) {
        webkit_color_chooser_request_cancel(request);
        return TRUE;
    }

    static gboolean Authenticate(WebKitWebView*, WebKitAuthenticationRequest* request,
                                 TCppWebBrowser*) {
        // No keyboard and a public screen: a page behind a password stays closed.
        webkit_authentication_request_cancel(request);
        return TRUE;
    }

    static gboolean PressInView(GtkWidget*, GdkEventButton* event, TCppWebBrowser* self) {
        if (self->AutoScrolling()) {
            // The touch that ends auto-scroll does nothing else, as in a browser.
            if (event->type == GDK_BUTTON_PRESS) {
                self->StopAutoScroll();
                self->swallowRelease_ = true;
            }
            return TRUE;
        }
        // A middle click never reaches the engine: it would paste the X selection (what an
        // earlier visitor selected) into the field under the pointer. It starts auto-scroll.
        if (event->button == 2) {
            if (event->type == GDK_BUTTON_PRESS)
                self->StartAutoScroll(QPoint(int(event->x_root), int(event->y_root)));
            return TRUE;
        }
        if (event->type == GDK_BUTTON_PRESS)
            self->ButtonPressedInView();
        return FALSE;
    }

    static gboolean ReleaseInView(GtkWidget*, GdkEventButton* event, TCppWebBrowser* self) {
        if (self->swallowRelease_) {
            self->swallowRelease_ = false;
            return TRUE;
        }
        return event->button == 2;
    }
};

TCppWebBrowser::TCppWebBrowser(WebKitBrowserFactory* factory, const KioskSettings& kiosk,
                               QWidget* site)
    : QWidget(site), factory_(factory), kiosk_(kiosk) {
    setObjectName(QStringLiteral("CppWebBrowser1"));
    // Qt holds the keyboard focus for the view and hands keys and focus on to it.
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(false);
    auto* siteLayout = new QVBoxLayout(site);
    siteLayout->setContentsMargins(0, 0, 0, 0);
    siteLayout->addWidget(this);

    WebKitUserContentManager* content = webkit_user_content_manager_new();
    AddScript(content, WindowCloseWatch, nullptr);
    AddScript(content, ScriptLinkWatch, KioskWorld);
    g_signal_connect(
        content, (QByteArray("script-message-with-reply-received::") + KioskHandler).constData(),
        G_CALLBACK(WebViewSignals::ScriptMessage), this);
    webkit_user_content_manager_register_script_message_handler_with_reply(content, KioskHandler,
                                                                           KioskWorld);
    view_ = factory_->NewView(content);
    g_object_unref(content);
    ConnectView();

    // The view's own GTK window, embedded as a foreign X window. It is shown off-screen first:
    // it must exist as an X window before Qt can take it in.
    gtkWindow_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_decorated(GTK_WINDOW(gtkWindow_), FALSE);
    gtk_window_move(GTK_WINDOW(gtkWindow_), -32000, -32000);
    gtk_window_set_default_size(GTK_WINDOW(gtkWindow_), std::max(1, site->width()),
                                std::max(1, site->height()));
    gtk_container_add(GTK_CONTAINER(gtkWindow_), GTK_WIDGET(view_));
    // Nothing is dropped on the page: not a link, not a file.
    gtk_drag_dest_unset(GTK_WIDGET(view_));
    gtk_widget_show_all(gtkWindow_);
    gtk_widget_grab_focus(GTK_WIDGET(view_));
    const WId xid = gdk_x11_window_get_xid(gtk_widget_get_window(gtkWindow_));
    // GTK announced the window for drag and drop while the view was a drop target.
    GdkDisplay* display = gtk_widget_get_display(gtkWindow_);
    XDeleteProperty(gdk_x11_display_get_xdisplay(display), xid,
                    gdk_x11_get_xatom_by_name_for_display(display, "XdndAware"));
    container_ = QWidget::createWindowContainer(QWindow::fromWinId(xid), this);
    container_->setFocusPolicy(Qt::NoFocus);
    container_->setAcceptDrops(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(container_);

    autoScroll_.setInterval(AutoScrollIntervalMs);
    connect(&autoScroll_, &QTimer::timeout, this, [this] { AutoScrollStep(); });
    // The next touch anywhere ends auto-scroll; a middle click pastes nowhere.
    qApp->installEventFilter(this);

    reloadTimer_.setSingleShot(true);
    connect(&reloadTimer_, &QTimer::timeout, this, [this] {
        // A view whose process the kiosk ended has forgotten its address; it is loaded anew.
        const char* uri = webkit_web_view_get_uri(view_);
        if (uri && *uri)
            webkit_web_view_reload(view_);
        else if (shown_.isValid())
            webkit_web_view_load_uri(view_, shown_.toEncoded().constData());
    });
    hangTimer_.setSingleShot(true);
    connect(&hangTimer_, &QTimer::timeout, this, [this] { EndHungWebProcess(); });
    factory_->Adopt(this);
    setFocus();
}

void TCppWebBrowser::ConnectView() {
    auto on = [this](const char* name, GCallback callback) {
        g_signal_connect(view_, name, callback, this);
    };
    on("decide-policy", G_CALLBACK(WebViewSignals::DecidePolicy));
    on("create", G_CALLBACK(WebViewSignals::Create));
    on("close", G_CALLBACK(WebViewSignals::Close));
    on("load-changed", G_CALLBACK(WebViewSignals::LoadChanged));
    on("load-failed", G_CALLBACK(WebViewSignals::LoadFailed));
    on("load-failed-with-tls-errors", G_CALLBACK(WebViewSignals::TlsFailed));
    on("mouse-target-changed", G_CALLBACK(WebViewSignals::MouseTarget));
    on("web-process-terminated", G_CALLBACK(WebViewSignals::Terminated));
    on("script-dialog", G_CALLBACK(WebViewSignals::ScriptDialog));
    on("context-menu", G_CALLBACK(WebViewSignals::ContextMenu));
    on("run-file-chooser", G_CALLBACK(WebViewSignals::FileChooser));
    on("permission-request", G_CALLBACK(WebViewSignals::Permission));
    on("query-permission-state", G_CALLBACK(WebViewSignals::PermissionState));
    on("run-color-chooser", G_CALLBACK(WebViewSignals::ColorChooser));
    on("authenticate", G_CALLBACK(WebViewSignals::Authenticate));
    // window.print() and full screen: nothing opens, nothing covers the kiosk.
    on("print", G_CALLBACK(WebViewSignals::RefuseWithArgument));
    on("enter-fullscreen", G_CALLBACK(WebViewSignals::Refuse));
    on("show-notification", G_CALLBACK(WebViewSignals::RefuseWithArgument));
    on("notify::is-web-process-responsive",
       G_CALLBACK(+[](WebKitWebView* view, GParamSpec*, TCppWebBrowser* self) {
           self->Responsiveness(webkit_web_view_get_is_web_process_responsive(view));
       }));
    on("button-press-event", G_CALLBACK(WebViewSignals::PressInView));
    on("button-release-event", G_CALLBACK(WebViewSignals::ReleaseInView));
}

void TCppWebBrowser::StartAfresh() {
    // The engine offers no call that empties a view's history: the view is replaced by a new
    // one, in the same GTK window and with the same scripts.
    CloseScriptDialog();
    StopAutoScroll();
    reloadTimer_.stop();
    reloadDelayMs_ = 0;
    hangTimer_.stop();
    probing_ = false;
    requested_.clear();
    shown_.clear();
    sinceLoaded_.invalidate();
    statusText_.clear();
    loadFailed_ = false;
    failedAddress_.clear();
    newWindows_.Reset();
    dialogs_.Reset();
    WebKitWebView* old = view_;
    g_signal_handlers_disconnect_by_data(old, this);
    webkit_web_view_stop_loading(old);
    view_ = factory_->NewView(webkit_web_view_get_user_content_manager(old));
    ConnectView();
    // The window holds the only reference: removed, the old view is gone.
    gtk_container_remove(GTK_CONTAINER(gtkWindow_), GTK_WIDGET(old));
    gtk_container_add(GTK_CONTAINER(gtkWindow_), GTK_WIDGET(view_));
    gtk_drag_dest_unset(GTK_WIDGET(view_));
    gtk_widget_show(GTK_WIDGET(view_));
    gtk_widget_grab_focus(GTK_WIDGET(view_));
}

TCppWebBrowser::~TCppWebBrowser() {
    factory_->Forget(this);
    qApp->removeEventFilter(this);
    CloseScriptDialog();
    autoScroll_.stop();
    reloadTimer_.stop();
    g_signal_handlers_disconnect_by_data(view_, this);
    g_signal_handlers_disconnect_by_data(webkit_web_view_get_user_content_manager(view_), this);
    // Qt lets go of the X window before GTK destroys it.
    delete container_;
    container_ = nullptr;
    gtk_widget_destroy(gtkWindow_);
}

QString TCppWebBrowser::AddressText(const QUrl& url) {
    return url.toString();
}

bool TCppWebBrowser::IsLoadable(const QUrl& url, Origin origin) const {
    const QString scheme = url.scheme();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
        scheme == QLatin1String("data") || scheme == QLatin1String("blob"))
        return true;
    if (scheme == QLatin1String("file")) {
        switch (origin) {
        case Origin::Kiosk:
            return true;
        case Origin::Page:
            return kiosk_.HoldsLocalPage(url.toString(QUrl::FullyEncoded));
        }
    }
    // Frames start out empty or from their srcdoc text.
    return scheme == QLatin1String("about") &&
           (url.path() == QLatin1String("blank") || url.path() == QLatin1String("srcdoc"));
}

void TCppWebBrowser::Navigate(const QString& address) {
    // Whatever was pending for a dead web process is superseded.
    reloadTimer_.stop();
    if (address.startsWith(QLatin1String("javascript:"), Qt::CaseInsensitive)) {
        if (!BeforeNavigate(address))
            return;
        // A script given to answer a new-window request (a link's script that calls
        // window.open) would only ask again: its own request is not heard, or the two would
        // run each other for ever.
        RunScript(address, inNewWindow_ || openingHere_);
        return;
    }
    const QUrl url = QFileInfo(address).isAbsolute() && !address.contains(QLatin1String("://"))
                         ? QUrl::fromLocalFile(address)
                         : QUrl(address);
    // An address the window opens in place of a page's new window is the page's, not the
    // kiosk's: the engine's own rule that a web page may not open a file does not hold for
    // what the kiosk loads, so it is judged here as the page's.
    const Origin origin = inNewWindow_ || openingHere_ ? Origin::Page : Origin::Kiosk;
    if (!IsLoadable(url, origin)) {
        // Judged here, and never given to the engine: its own pages (webkit://gpu), schemes
        // it cannot load, and files a page asks for.
        AcceptNavigation(url, origin);
        return;
    }
    Leaving();
    requested_ = url;
    webkit_web_view_load_uri(view_, url.toEncoded().constData());
    ProbeWebProcess();
}

void TCppWebBrowser::GoBack() {
    if (!webkit_web_view_can_go_back(view_))
        return;
    Leaving();
    webkit_web_view_go_back(view_);
    ProbeWebProcess();
}

void TCppWebBrowser::SetBackgroundColor(const QColor& color) {
    const GdkRGBA rgba{color.redF(), color.greenF(), color.blueF(), color.alphaF()};
    webkit_web_view_set_background_color(view_, &rgba);
}

bool TCppWebBrowser::BeforeNavigate(const QString& address) {
    bool cancel = false;
    if (OnBeforeNavigate2)
        OnBeforeNavigate2(address, cancel);
    return !cancel;
}

bool TCppWebBrowser::AcceptNavigation(const QUrl& url, Origin origin) {
    const QString address = AddressText(url);
    // The window's own policy sees (and logs) every navigation first.
    if (!BeforeNavigate(address))
        return false;
    if (IsLoadable(url, origin))
        return true;
    LogRefusal(Refusal::Navigation, address);
    return false;
}

void TCppWebBrowser::RunScript(const QString& address, bool quiet) {
    // As a browser runs a script address: decoded first.
    const QByteArray script =
        QUrl::fromPercentEncoding(address.mid(int(qstrlen("javascript:"))).toUtf8()).toUtf8();
    if (!quiet) {
        webkit_web_view_evaluate_javascript(view_, script.constData(), script.size(), nullptr,
                                            nullptr, nullptr, nullptr, nullptr);
        return;
    }
    // The engine asks for the script's new windows before it reports the script done.
    ++quietScripts_;
    webkit_web_view_evaluate_javascript(
        view_, script.constData(), script.size(), nullptr, nullptr, nullptr,
        +[](GObject*, GAsyncResult*, gpointer data) {
            auto* self = static_cast<QPointer<TCppWebBrowser>*>(data);
            if (*self)
                --(*self)->quietScripts_;
            delete self;
        },
        new QPointer<TCppWebBrowser>(this));
}

bool TCppWebBrowser::NewWindowRequested(const QUrl& url) {
    // A page that asks again while the kiosk is still answering, that asks from a script run
    // to answer it, or that keeps asking one request after another is not heard: a loop of
    // window.open would otherwise hold the visitor answering notices.
    if (inNewWindow_ || quietScripts_ > 0 || !newWindows_.Admit())
        return false;
    if (!OnNewWindow2)
        return true; // the control opens the address in its own view
    bool cancel = false;
    newWindowAddress_ = url.isEmpty() ? QString() : AddressText(url);
    inNewWindow_ = true;
    OnNewWindow2(cancel);
    inNewWindow_ = false;
    newWindowAddress_.clear();
    newWindows_.Answered();
    // A window is never opened either way.
    return !cancel;
}

void TCppWebBrowser::OpenHereLater(const QUrl& url) {
    // After the engine has had its answer; the first page stays behind it in the history.
    const QString address = url.toString();
    QMetaObject::invokeMethod(
        this,
        [this, address] {
            openingHere_ = true;
            Navigate(address);
            openingHere_ = false;
        },
        Qt::QueuedConnection);
}

void TCppWebBrowser::PageLeft() {
    newWindows_.Reset();
    dialogs_.Reset();
    CloseScriptDialog();
}

void TCppWebBrowser::Leaving() {
    // The page's box goes with it. The engine takes up the navigation only once the page's
    // script has run on, so what the page raises after its box (a page that raises one box
    // after another) is dismissed unseen until the next page starts.
    if (scriptBox_) {
        CloseScriptDialog();
        dialogs_.Silence();
    }
}

void TCppWebBrowser::ShowScriptDialog(WebKitScriptDialog* dialog) {
    const WebKitScriptDialogType type = webkit_script_dialog_get_dialog_type(dialog);
    if (type == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM) {
        // A page cannot hold the visitor on it.
        webkit_script_dialog_confirm_set_confirmed(dialog, TRUE);
        return;
    }
    // One box of a page's at a time; one that keeps raising them is dismissed without a word,
    // as declined (a confirm gives false, a prompt null).
    if (scriptBox_ || !dialogs_.Admit()) {
        if (type == WEBKIT_SCRIPT_DIALOG_CONFIRM)
            webkit_script_dialog_confirm_set_confirmed(dialog, FALSE);
        return;
    }
    const QString text = Text(webkit_script_dialog_get_message(dialog));
    QDialog* box = nullptr;
    switch (type) {
    case WEBKIT_SCRIPT_DIALOG_ALERT:
        box = new QMessageBox(QMessageBox::Information, QString(), text, QMessageBox::Ok);
        break;
    case WEBKIT_SCRIPT_DIALOG_CONFIRM: {
        auto* question = new QMessageBox(QMessageBox::Question, QString(), text,
                                         QMessageBox::Ok | QMessageBox::Cancel);
        // A box closed any other way than by its OK button declines.
        question->setDefaultButton(QMessageBox::Cancel);
        question->setEscapeButton(QMessageBox::Cancel);
        box = question;
        break;
    }
    case WEBKIT_SCRIPT_DIALOG_PROMPT: {
        // There is no keyboard: the visitor can take the page's proposal or decline.
        auto* input = new QInputDialog;
        input->setLabelText(text);
        input->setTextValue(Text(webkit_script_dialog_prompt_get_default_text(dialog)));
        box = input;
        break;
    }
    default:
        return;
    }
    // The box belongs to the page, not to the kiosk: it holds the page's script until it is
    // answered, while the side panel stays usable and leaving the page dismisses it.
    webkit_script_dialog_ref(dialog);
    scriptBox_ = box;
    QObject::connect(box, &QDialog::finished, this, [this, box, dialog, type](int result) {
        if (type == WEBKIT_SCRIPT_DIALOG_CONFIRM)
            webkit_script_dialog_confirm_set_confirmed(dialog, result == QMessageBox::Ok);
        else if (type == WEBKIT_SCRIPT_DIALOG_PROMPT && result == QDialog::Accepted)
            webkit_script_dialog_prompt_set_text(
                dialog, static_cast<QInputDialog*>(box)->textValue().toUtf8().constData());
        webkit_script_dialog_close(dialog);
        webkit_script_dialog_unref(dialog);
        if (scriptBox_ == box)
            scriptBox_ = nullptr;
        box->hide();
        box->deleteLater();
        dialogs_.Answered();
    });
    ShowAbove(*box);
}

void TCppWebBrowser::CloseScriptDialog() {
    if (QDialog* box = scriptBox_)
        box->reject();
}

void PageBurst::Silence() {
    deaf_ = true;
}

bool PageBurst::Admit() {
    if (deaf_)
        return false;
    const bool following = sinceAnswered_.isValid() && sinceAnswered_.elapsed() < GapMs;
    streak_ = following ? streak_ + 1 : 1;
    deaf_ = streak_ > Heard;
    return !deaf_;
}

void PageBurst::Reset() {
    streak_ = 0;
    deaf_ = false;
    sinceAnswered_.invalidate();
}

void TCppWebBrowser::WindowCloseRequested() {
    BeforeNavigate(QLatin1String(WindowCloseAddress));
}

void TCppWebBrowser::Responsiveness(bool responsive) {
    if (responsive)
        hangTimer_.stop();
    else if (!hangTimer_.isActive())
        hangTimer_.start(HangGraceMs);
}

void TCppWebBrowser::ProbeWebProcess() {
    if (probing_)
        return;
    probing_ = true;
    if (!hangTimer_.isActive())
        hangTimer_.start(ProbeTimeoutMs);
    // Any answer will do, an error as well (the page was replaced meanwhile): the process
    // answered. A process that is ended answers with an error too.
    webkit_web_view_evaluate_javascript(
        view_, "0", -1, KioskWorld, nullptr, nullptr,
        +[](GObject* view, GAsyncResult* result, gpointer data) {
            const std::unique_ptr<QPointer<TCppWebBrowser>> self(
                static_cast<QPointer<TCppWebBrowser>*>(data));
            if (JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view),
                                                                             result, nullptr))
                g_object_unref(value);
            if (!*self || (*self)->view_ != WEBKIT_WEB_VIEW(view))
                return;
            (*self)->probing_ = false;
            if (webkit_web_view_get_is_web_process_responsive((*self)->view_))
                (*self)->hangTimer_.stop();
        },
        new QPointer<TCppWebBrowser>(this));
}

void TCppWebBrowser::EndHungWebProcess() {
    WriteOperatorLog(QStringLiteral("the web process of %1 stopped responding; ended")
                         .arg(window()->objectName()));
    webkit_web_view_terminate_web_process(view_);
}

void TCppWebBrowser::WebProcessTerminated(const QString& how) {
    hangTimer_.stop();
    probing_ = false;
    // Where the kiosk had asked the view to go when its process died, it goes there now.
    if (!requested_.isEmpty()) {
        WriteOperatorLog(
            QStringLiteral("renderer of %1 %2; loading %3")
                .arg(window()->objectName(), how, LoggableAddress(AddressText(requested_))));
        reloadTimer_.stop();
        webkit_web_view_load_uri(view_, requested_.toEncoded().constData());
        return;
    }
    // A view that never showed a page (a window not used yet, a banner whose animation could
    // not be played) has nothing to bring back.
    const char* uri = webkit_web_view_get_uri(view_);
    if ((!uri || !*uri) && !shown_.isValid())
        return;
    // A process that kept a page for a while before dying starts the delays afresh; one that
    // keeps dying soon after each load waits longer each time.
    const bool lived = sinceLoaded_.isValid() && sinceLoaded_.elapsed() >= MaxReloadDelayMs;
    reloadDelayMs_ = reloadDelayMs_ == 0 || lived ? FirstReloadDelayMs
                                                  : std::min(reloadDelayMs_ * 2, MaxReloadDelayMs);
    sinceLoaded_.invalidate();
    WriteOperatorLog(QStringLiteral("renderer of %1 %2; reloading %3 in %4 s")
                         .arg(window()->objectName(), how,
                              LoggableAddress(AddressText(uri && *uri ? QUrl(Text(uri)) : shown_)))
                         .arg(reloadDelayMs_ / 1000));
    reloadTimer_.start(reloadDelayMs_);
}

void TCppWebBrowser::StatusText(const QString& text) {
    if (text == statusText_)
        return;
    statusText_ = text;
    if (OnStatusTextChange)
        OnStatusTextChange(text);
}

void TCppWebBrowser::keyPressEvent(QKeyEvent* event) {
    ForwardKey(event, true);
}

void TCppWebBrowser::keyReleaseEvent(QKeyEvent* event) {
    ForwardKey(event, false);
}

void TCppWebBrowser::ForwardKey(QKeyEvent* event, bool press) {
    // A key from the X server carries its own codes. One the kiosk makes itself (a side
    // panel's page key) is built from the keymap; it reaches the page as one trusted keydown
    // and leaves no key held anywhere, since nothing goes through the X server.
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

void TCppWebBrowser::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    ForwardFocus(true);
}

void TCppWebBrowser::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    ForwardFocus(false);
}

bool TCppWebBrowser::event(QEvent* event) {
    // Tab and Backtab belong to the page (its form fields), not to Qt's focus chain.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            keyPressEvent(key);
            return true;
        }
    }
    return QWidget::event(event);
}

void TCppWebBrowser::ForwardFocus(bool in) {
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

void TCppWebBrowser::StartAutoScroll(QPoint anchor) {
    anchor_ = anchor;
    scrollRemainder_ = 0;
    sinceStep_.start();
    autoScroll_.start();
}

void TCppWebBrowser::StopAutoScroll() {
    autoScroll_.stop();
}

void TCppWebBrowser::AutoScrollStep() {
    const double seconds = double(sinceStep_.restart()) / 1000.0;
    const int distance = QCursor::pos().y() - anchor_.y();
    const int beyond = std::abs(distance) - AutoScrollDeadZonePx;
    if (beyond <= 0) {
        scrollRemainder_ = 0;
        return;
    }
    const double speed =
        std::min(AutoScrollMaxPxPerSecond, beyond * AutoScrollPxPerSecondPerPx) * seconds;
    scrollRemainder_ += distance < 0 ? -speed : speed;
    const int step = int(scrollRemainder_);
    if (step == 0)
        return;
    scrollRemainder_ -= step;
    const QPoint at = mapFromGlobal(anchor_);
    const QByteArray script =
        QString::fromLatin1(AutoScrollStepScript).arg(at.x()).arg(at.y()).arg(step).toUtf8();
    webkit_web_view_evaluate_javascript(view_, script.constData(), script.size(), KioskWorld,
                                        nullptr, nullptr, nullptr, nullptr);
}

void TCppWebBrowser::hideEvent(QHideEvent* event) {
    StopAutoScroll();
    QWidget::hideEvent(event);
}

bool TCppWebBrowser::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick: {
        if (event->type() == QEvent::MouseButtonPress)
            StopAutoScroll(); // a touch on any of the kiosk's own windows
        // Qt's text fields paste the X selection on a middle click, as the engine would.
        auto* mouse = static_cast<QMouseEvent*>(event);
        return mouse->button() == Qt::MiddleButton &&
               (watched->inherits("QLineEdit") || watched->inherits("QTextEdit") ||
                watched->inherits("QPlainTextEdit") || watched->inherits("QAbstractSpinBox"));
    }
    default:
        return false;
    }
}

void TCppWebBrowser::ButtonPressedInView() {
    // A touch on the page is a touch on this window: Qt activates it and gives the focus to
    // the view, as it would for a widget of its own.
    if (QWidget* top = window(); top && !top->isActiveWindow())
        top->activateWindow();
    // The page's box stays in sight of the page that waits for it.
    if (scriptBox_)
        scriptBox_->raise();
    setFocus(Qt::MouseFocusReason);
}
