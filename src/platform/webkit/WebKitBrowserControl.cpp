#include "platform/webkit/WebKitBrowserControl.h"

#include "core/OperatorLog.h"
#include "core/SwfMovie.h"
#include "core/UnreachableSite.h"
#include "platform/webkit/AutoScroll.h"
#include "platform/webkit/BannerPlayer.h"
#include "platform/webkit/DragScroll.h"
#include "platform/webkit/GtkViewHost.h"
#include "platform/webkit/OptionMenu.h"
#include "platform/webkit/PageScripts.h"
#include "platform/webkit/RefusedSignals.h"
#include "platform/webkit/ScriptDialogs.h"
#include "platform/webkit/UnreachableReasonOf.h"
#include "platform/webkit/WebProcessRecovery.h"

#include <QColor>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QVBoxLayout>

// Built with QT_NO_KEYWORDS: GLib's headers use "signals" as a name.
#include <webkit2/webkit2.h>

#include <utility>

namespace {

QString Text(const char* utf8) {
    return QString::fromUtf8(utf8 ? utf8 : "");
}

// A page of a web site that loaded, for the IT desk's figures: by its host alone (never the
// path or query, which can hold what a visitor typed). Local pages and the banner are counted
// by the windows that open them.
void CountSiteLoaded(const QUrl& url) {
    if ((url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")) &&
        !url.host().isEmpty())
        KioskMetrics::Instance().CountSiteLoaded(url.host());
}

QUrl ActionUrl(WebKitNavigationAction* action) {
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    return QUrl(Text(request ? webkit_uri_request_get_uri(request) : nullptr));
}

QUrl NavigationUrl(WebKitPolicyDecision* decision) {
    return ActionUrl(webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision)));
}

// The engine reports a file's address percent-encoded, the kiosk asks for it by its path.
bool SameAddress(const QUrl& a, const QUrl& b) {
    if (a.isLocalFile() && b.isLocalFile())
        return QDir::cleanPath(a.toLocalFile()) == QDir::cleanPath(b.toLocalFile());
    return a == b;
}

} // namespace

// The engine's signals of the way of an address, each handed to the control it belongs to.
struct WebKitBrowserControl::Signals {
    static gboolean DecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                 WebKitPolicyDecisionType type, WebKitBrowserControl* self) {
        switch (type) {
        case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
            // The banner's page loads itself and nothing else: a movie's getURL goes nowhere.
            if (self->BannerShown()) {
                const QUrl url = NavigationUrl(decision);
                if (self->banner_->Allows(url))
                    webkit_policy_decision_use(decision);
                else
                    RefuseForBanner(decision, Refusal::Navigation, url);
                return TRUE;
            }
            // The page, each of its frames, a step back and a server's redirect alike. The
            // kiosk's own load is the one navigation that is not a page's.
            const QUrl url = NavigationUrl(decision);
            const Origin origin =
                SameAddress(url, self->recovery_->Requested()) ? Origin::Kiosk : Origin::Page;
            if (self->AcceptNavigation(url, origin)) {
                webkit_policy_decision_use(decision);
            } else {
                webkit_policy_decision_ignore(decision);
                self->recovery_->Refused(url);
            }
            return TRUE;
        }
        case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION: {
            // A link with a target of its own (target=_blank) or a middle click on a link.
            const QUrl url = NavigationUrl(decision);
            if (self->BannerShown())
                return RefuseForBanner(decision, Refusal::NewWindow, url);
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

    static GtkWidget* Create(WebKitWebView*, WebKitNavigationAction* action,
                             WebKitBrowserControl* self) {
        // window.open arrives only here; returning no view suppresses the window.
        const QUrl url = ActionUrl(action);
        if (self->BannerShown())
            LogRefusal(Refusal::NewWindow, url.toString());
        else if (self->NewWindowRequested(url))
            self->OpenHereLater(url);
        return nullptr;
    }

    static gboolean RefuseForBanner(WebKitPolicyDecision* decision, Refusal refusal,
                                    const QUrl& url) {
        webkit_policy_decision_ignore(decision);
        LogRefusal(refusal, url.toString());
        return TRUE;
    }

    static void Close(WebKitWebView*, WebKitBrowserControl* self) { self->WindowCloseRequested(); }

    // The banner's page says how its movie plays in its title.
    static void TitleChanged(WebKitWebView* view, GParamSpec*, WebKitBrowserControl* self) {
        if (self->BannerShown())
            self->banner_->PageSaid(Text(webkit_web_view_get_title(view)));
    }

    static void ProcessEnded(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                             WebKitBrowserControl* self) {
        if (!self->BannerShown())
            return;
        switch (reason) {
        case WEBKIT_WEB_PROCESS_CRASHED:
            return self->banner_->Trouble(QStringLiteral("its web process crashed"));
        case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT:
            return self->banner_->Trouble(QStringLiteral("its web process exceeded its memory"));
        case WEBKIT_WEB_PROCESS_TERMINATED_BY_API:
            return self->banner_->Trouble(QStringLiteral("its web process stopped responding"));
        }
    }

    static void LoadChanged(WebKitWebView* view, WebKitLoadEvent event,
                            WebKitBrowserControl* self) {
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
            // Every page is shown at its own size: nothing one visitor did zooms the next
            // page, whatever zoomed this one.
            webkit_web_view_set_zoom_level(view, 1.0);
            self->recovery_->Committed(QUrl(Text(webkit_web_view_get_uri(view))));
            return;
        case WEBKIT_LOAD_FINISHED:
            // A load that failed or was cancelled has reported load-failed first.
            if (self->loadFailed_)
                return;
            self->recovery_->Loaded();
            CountSiteLoaded(QUrl(Text(webkit_web_view_get_uri(view))));
            if (self->events_)
                self->events_->OnDocumentComplete();
            return;
        }
    }

    static gboolean LoadFailed(WebKitWebView* view, WebKitLoadEvent, const char* uri, GError* error,
                               WebKitBrowserControl* self) {
        self->loadFailed_ = true;
        self->recovery_->Failed();
        // A load that was cancelled or refused leaves the page as it was.
        if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
            g_error_matches(error, WEBKIT_POLICY_ERROR,
                            WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE))
            return FALSE;
        // Any other failure shows an error page, a load of its own at the failed address.
        self->failedAddress_ = Text(uri);
        const QUrl url(self->failedAddress_);
        const bool site =
            (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")) &&
            !url.host().isEmpty();
        if (!site)
            return FALSE; // a local page: the engine's own text names the file
        // A site that cannot be reached: the kiosk's own page, in the visitor's language. A
        // certificate refused while the page moves to a new web process is reported as a
        // cancelled operation, with no reason worth a line.
        const bool noReason = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
        if (!noReason)
            KioskMetrics::Instance().CountUnreachable(
                url.host(),
                self->tlsRefused_ ? UnreachableReason::Certificate : UnreachableReasonOf(error));
        if (!self->tlsRefused_ && !noReason) {
            static UnreachableSiteLog log;
            if (const std::optional<QString> line =
                    log.Add(url.host(), Text(error ? error->message : nullptr),
                            std::chrono::steady_clock::now()))
                WriteOperatorLog(*line);
        }
        self->tlsRefused_ = false;
        webkit_web_view_load_alternate_html(view, UnreachableSitePage().toUtf8().constData(), uri,
                                            nullptr);
        return TRUE;
    }

    static gboolean TlsFailed(WebKitWebView*, const char* uri, GTlsCertificate*,
                              GTlsCertificateFlags, WebKitBrowserControl* self) {
        self->loadFailed_ = true;
        self->tlsRefused_ = true; // logged here; the error page follows
        WriteOperatorLogCoalesced(QStringLiteral("refused certificate"),
                                  LoggableAddress(QUrl(Text(uri)).toString()));
        return FALSE;
    }

    static void MouseTarget(WebKitWebView*, WebKitHitTestResult* hit, guint,
                            WebKitBrowserControl* self) {
        self->StatusText(webkit_hit_test_result_context_is_link(hit)
                             ? Text(webkit_hit_test_result_get_link_uri(hit))
                             : QString());
    }
};

WebKitBrowserControl::WebKitBrowserControl(ViewMaker newView, const KioskSettings& kiosk,
                                           QWidget* site, BrowserEvents* events,
                                           BannerScheme* banners)
    : QWidget(site), newView_(std::move(newView)), events_(events), kiosk_(kiosk) {
    setObjectName(QStringLiteral("CppWebBrowser1"));
    // Qt holds the keyboard focus for the view and hands keys and focus on to it.
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(false);
    auto* siteLayout = new QVBoxLayout(site);
    siteLayout->setContentsMargins(0, 0, 0, 0);
    siteLayout->addWidget(this);

    scripts_ = std::make_unique<PageScripts>(PageScripts::Listener{
        [this](const QString& address) { return BeforeNavigate(address); },
        [this] { WindowCloseRequested(); }, [this] { optionMenu_->Close(); }});
    dialogs_ = new ScriptDialogs(this);
    optionMenu_ = new OptionMenu(this);
    recovery_ = new WebProcessRecovery(this, [this] { return View(); });
    autoScroll_ = new AutoScroll(this, [this] { return View(); });
    if (banners)
        banner_ = new BannerPlayer(this, *banners, [this](const QUrl& url) {
            recovery_->Supersede();
            recovery_->Asked(url);
            webkit_web_view_load_uri(View(), url.toEncoded().constData());
            recovery_->Probe();
        });

    WebKitWebView* view = newView_(scripts_->Content(), process_);
    ConnectView(view);
    host_ = std::make_unique<GtkViewHost>(this, view);
    host_->pressFilter = [this](const GdkEventButton* e) { return autoScroll_->Press(e); };
    host_->releaseFilter = [this](const GdkEventButton* e) { return autoScroll_->Release(e); };
    host_->pressed = [this] { PressedInView(); };
    host_->dragged = [this](QPoint at, QPoint moved, bool start) {
        DragScroll(View(), at, moved, start);
    };
    setFocus();
}

WebKitBrowserControl::~WebKitBrowserControl() {
    dialogs_->Close();
    optionMenu_->Close();
    autoScroll_->Stop();
    DisconnectView(View());
    host_.reset();
}

WebKitWebView* WebKitBrowserControl::View() const {
    return host_ ? host_->View() : nullptr;
}

void WebKitBrowserControl::ConnectView(WebKitWebView* view) {
    auto on = [this, view](const char* name, GCallback callback) {
        g_signal_connect(view, name, callback, this);
    };
    on("decide-policy", G_CALLBACK(Signals::DecidePolicy));
    on("create", G_CALLBACK(Signals::Create));
    on("close", G_CALLBACK(Signals::Close));
    on("load-changed", G_CALLBACK(Signals::LoadChanged));
    on("load-failed", G_CALLBACK(Signals::LoadFailed));
    on("load-failed-with-tls-errors", G_CALLBACK(Signals::TlsFailed));
    on("mouse-target-changed", G_CALLBACK(Signals::MouseTarget));
    on("notify::title", G_CALLBACK(Signals::TitleChanged));
    dialogs_->Connect(view);
    optionMenu_->Connect(view);
    recovery_->Connect(view);
    // After the recovery's: a banner given up stops what the recovery would bring back.
    on("web-process-terminated", G_CALLBACK(Signals::ProcessEnded));
    RefuseWhatPagesAsk(view);
}

void WebKitBrowserControl::DisconnectView(WebKitWebView* view) {
    g_signal_handlers_disconnect_by_data(view, this);
    g_signal_handlers_disconnect_by_data(view, dialogs_);
    g_signal_handlers_disconnect_by_data(view, optionMenu_);
    g_signal_handlers_disconnect_by_data(view, recovery_);
}

void WebKitBrowserControl::ReleasePage() {
    Leaving();
    webkit_web_view_stop_loading(View());
}

void WebKitBrowserControl::StartAfresh() {
    // The engine offers no call that empties a view's history: the view is replaced by a new
    // one, in the same GTK window and with the same scripts.
    dialogs_->PageLeft();
    optionMenu_->Close();
    autoScroll_->Stop();
    recovery_->Reset();
    statusText_.clear();
    loadFailed_ = false;
    failedAddress_.clear();
    newWindows_.Reset();
    if (banner_)
        banner_->Stop();
    ReplaceView();
}

void WebKitBrowserControl::MoveToOwnProcess() {
    if (process_ == ViewProcess::Own)
        return;
    process_ = ViewProcess::Own;
    recovery_->Reset();
    ReplaceView();
}

void WebKitBrowserControl::ReplaceView() {
    WebKitWebView* old = View();
    DisconnectView(old);
    webkit_web_view_stop_loading(old);
    WebKitWebView* view = newView_(scripts_->Content(), process_);
    ConnectView(view);
    host_->Replace(view);
    // The new view keeps the ground the window chose (the banner's red, not the engine's white).
    if (background_.isValid())
        SetBackgroundColor(background_);
}

bool WebKitBrowserControl::IsLoadable(const QUrl& url, Origin origin) const {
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

void WebKitBrowserControl::Navigate(const QString& address) {
    recovery_->Supersede();
    if (banner_)
        banner_->Stop();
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
    // A movie the kiosk itself asks for plays in the Flash player; the window's handler sees the
    // address it asked for.
    if (banner_ && origin == Origin::Kiosk && url.isLocalFile() && IsSwfPath(url.path())) {
        if (!BeforeNavigate(url.toString()))
            return;
        Leaving();
        // The banner plays in a web process of its own from its first movie on: a script of
        // the movie's that runs long (up to the player's limit) or a player that hangs holds
        // no page of the kiosk's, and the hang detector ends the banner's process alone.
        MoveToOwnProcess();
        banner_->Play(url.toLocalFile());
        return;
    }
    if (!IsLoadable(url, origin)) {
        // Judged here, and never given to the engine: its own pages (webkit://gpu), schemes
        // it cannot load, and files a page asks for.
        AcceptNavigation(url, origin);
        return;
    }
    Leaving();
    recovery_->Asked(url);
    webkit_web_view_load_uri(View(), url.toEncoded().constData());
    recovery_->Probe();
}

void WebKitBrowserControl::GoBack() {
    if (BannerShown() || !webkit_web_view_can_go_back(View()))
        return;
    Leaving();
    recovery_->GoingBack(
        webkit_back_forward_list_get_back_item(webkit_web_view_get_back_forward_list(View())));
    webkit_web_view_go_back(View());
    recovery_->Probe();
}

void WebKitBrowserControl::SetBackgroundColor(const QColor& color) {
    background_ = color;
    const GdkRGBA rgba{color.redF(), color.greenF(), color.blueF(), color.alphaF()};
    webkit_web_view_set_background_color(View(), &rgba);
}

bool WebKitBrowserControl::BannerShown() const {
    return banner_ && banner_->Active();
}

bool WebKitBrowserControl::AutoScrolling() const {
    return autoScroll_->Active();
}

bool WebKitBrowserControl::BeforeNavigate(const QString& address) {
    bool cancel = false;
    if (events_)
        events_->OnBeforeNavigate2(address, cancel);
    return !cancel;
}

bool WebKitBrowserControl::AcceptNavigation(const QUrl& url, Origin origin) {
    const QString address = url.toString();
    // The window's own policy sees (and logs) every navigation first.
    if (!BeforeNavigate(address))
        return false;
    if (IsLoadable(url, origin))
        return true;
    LogRefusal(Refusal::Navigation, address);
    return false;
}

void WebKitBrowserControl::RunScript(const QString& address, bool quiet) {
    // As a browser runs a script address: decoded first.
    const QByteArray script =
        QUrl::fromPercentEncoding(address.mid(int(qstrlen("javascript:"))).toUtf8()).toUtf8();
    if (!quiet) {
        webkit_web_view_evaluate_javascript(View(), script.constData(), script.size(), nullptr,
                                            nullptr, nullptr, nullptr, nullptr);
        return;
    }
    // The engine asks for the script's new windows before it reports the script done.
    ++quietScripts_;
    webkit_web_view_evaluate_javascript(
        View(), script.constData(), script.size(), nullptr, nullptr, nullptr,
        +[](GObject*, GAsyncResult*, gpointer data) {
            auto* self = static_cast<QPointer<WebKitBrowserControl>*>(data);
            if (*self)
                --(*self)->quietScripts_;
            delete self;
        },
        new QPointer<WebKitBrowserControl>(this));
}

bool WebKitBrowserControl::NewWindowRequested(const QUrl& url) {
    // A page that asks again while the kiosk is still answering, that asks from a script run
    // to answer it, or that keeps asking one request after another is not heard: a loop of
    // window.open would otherwise hold the visitor answering notices.
    if (inNewWindow_ || quietScripts_ > 0 || !newWindows_.Admit())
        return false;
    if (!events_)
        return true; // the control opens the address in its own view
    bool cancel = false;
    inNewWindow_ = true;
    {
        // The page waits for the answer (the window's notice may be up meanwhile).
        const WebProcessRecovery::Waiting waiting(View());
        events_->OnNewWindow2(url.isEmpty() ? QString() : url.toString(), cancel);
    }
    inNewWindow_ = false;
    newWindows_.Answered();
    // A window is never opened either way.
    return !cancel;
}

void WebKitBrowserControl::OpenHereLater(const QUrl& url) {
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

void WebKitBrowserControl::PageLeft() {
    newWindows_.Reset();
    dialogs_->PageLeft();
    optionMenu_->Close();
}

void WebKitBrowserControl::Leaving() {
    dialogs_->Leaving();
    optionMenu_->Close();
}

void WebKitBrowserControl::WindowCloseRequested() {
    BeforeNavigate(QLatin1String(WindowCloseAddress));
}

void WebKitBrowserControl::StatusText(const QString& text) {
    if (text == statusText_)
        return;
    statusText_ = text;
    if (events_)
        events_->OnStatusTextChange(text);
}

void WebKitBrowserControl::PressedInView() {
    // A touch on the page is a touch on this window: Qt activates it and gives the focus to
    // the view, as it would for a widget of its own.
    if (QWidget* top = window(); top && !top->isActiveWindow())
        top->activateWindow();
    // A touch on the page closes its open list, as one anywhere else does.
    optionMenu_->Close();
    // The page's box stays in sight of the page that waits for it.
    if (QDialog* box = dialogs_->Box())
        box->raise();
    setFocus(Qt::MouseFocusReason);
}

void WebKitBrowserControl::keyPressEvent(QKeyEvent* event) {
    host_->ForwardKey(event, true);
}

void WebKitBrowserControl::keyReleaseEvent(QKeyEvent* event) {
    host_->ForwardKey(event, false);
}

void WebKitBrowserControl::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    host_->ForwardFocus(true);
}

void WebKitBrowserControl::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    host_->ForwardFocus(false);
}

bool WebKitBrowserControl::event(QEvent* event) {
    if (host_ && host_->TakeFocusKey(event))
        return true;
    return QWidget::event(event);
}

void WebKitBrowserControl::hideEvent(QHideEvent* event) {
    autoScroll_->Stop();
    optionMenu_->Close();
    QWidget::hideEvent(event);
}
