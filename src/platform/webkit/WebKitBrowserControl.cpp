#include "platform/webkit/WebKitBrowserControl.h"

#include "core/KioskMetrics.h"
#include "core/LinkPolicy.h"
#include "core/SwfMovie.h"
#include "platform/webkit/AutoScroll.h"
#include "platform/webkit/BannerPlayer.h"
#include "platform/webkit/BannerReplay.h"
#include "platform/webkit/DragScroll.h"
#include "platform/webkit/ErrorPage.h"
#include "platform/webkit/GtkViewHost.h"
#include "platform/webkit/NavigationGate.h"
#include "platform/webkit/OptionMenu.h"
#include "platform/webkit/PageScripts.h"
#include "platform/webkit/RefusedSignals.h"
#include "platform/webkit/ScriptDialogs.h"
#include "platform/webkit/WebProcessRecovery.h"

#include <QColor>
#include <QDialog>
#include <QFileInfo>
#include <QVBoxLayout>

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

} // namespace

// The engine's signals of a view's loads, of the link under the pointer and of a page's close,
// each handed to the control it belongs to.
struct WebKitBrowserControl::Signals {
    static void Close(WebKitWebView*, WebKitBrowserControl* self) { self->WindowCloseRequested(); }

    static void LoadChanged(WebKitWebView* view, WebKitLoadEvent event,
                            WebKitBrowserControl* self) {
        switch (event) {
        case WEBKIT_LOAD_STARTED:
            self->errorPage_->LoadStarted(Text(webkit_web_view_get_uri(view)));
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
            if (self->errorPage_->Failed())
                return;
            self->recovery_->Loaded();
            CountSiteLoaded(QUrl(Text(webkit_web_view_get_uri(view))));
            if (self->events_)
                self->events_->OnDocumentComplete();
            return;
        }
    }

    static void MouseTarget(WebKitWebView*, WebKitHitTestResult* hit, guint,
                            WebKitBrowserControl* self) {
        self->StatusText(webkit_hit_test_result_context_is_link(hit)
                             ? Text(webkit_hit_test_result_get_link_uri(hit))
                             : QString());
    }
};

WebKitBrowserControl::WebKitBrowserControl(ViewMaker newView, const KioskSettings& kiosk,
                                           std::shared_ptr<UnreachableSiteLog> unreachable,
                                           QWidget* site, BrowserEvents* events,
                                           BannerScheme* banners)
    : QWidget(site), newView_(std::move(newView)), events_(events) {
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
        banner_ = new BannerPlayer(
            this, *banners,
            [this](const QUrl& url) {
                recovery_->Supersede();
                recovery_->Asked(url);
                webkit_web_view_load_uri(View(), url.toEncoded().constData());
                recovery_->Probe();
            },
            [this](std::shared_ptr<const BannerFrames> frames) { ShowFrames(std::move(frames)); });
    gate_ = std::make_unique<NavigationGate>(*this, kiosk, *recovery_, banner_, scriptAddresses_);
    errorPage_ = std::make_unique<ErrorPage>(*recovery_, std::move(unreachable));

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
    gate_->Connect(view);
    on("close", G_CALLBACK(Signals::Close));
    on("load-changed", G_CALLBACK(Signals::LoadChanged));
    errorPage_->Connect(view);
    on("mouse-target-changed", G_CALLBACK(Signals::MouseTarget));
    dialogs_->Connect(view);
    optionMenu_->Connect(view);
    recovery_->Connect(view);
    if (banner_)
        banner_->Connect(view);
    RefuseWhatPagesAsk(view);
}

void WebKitBrowserControl::DisconnectView(WebKitWebView* view) {
    g_signal_handlers_disconnect_by_data(view, this);
    g_signal_handlers_disconnect_by_data(view, gate_.get());
    g_signal_handlers_disconnect_by_data(view, errorPage_.get());
    g_signal_handlers_disconnect_by_data(view, dialogs_);
    g_signal_handlers_disconnect_by_data(view, optionMenu_);
    g_signal_handlers_disconnect_by_data(view, recovery_);
    if (banner_)
        g_signal_handlers_disconnect_by_data(view, banner_);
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
    errorPage_->Reset();
    gate_->PageLeft();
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

void WebKitBrowserControl::Navigate(const QString& address) {
    recovery_->Supersede();
    if (banner_)
        banner_->Stop();
    using Origin = NavigationGate::Origin;
    const Origin origin = gate_->OfNavigate();
    if (IsScriptAddress(address)) {
        if (!BeforeNavigate(address))
            return;
        // A script given to answer a new-window request (a link's script that calls
        // window.open) would only ask again: its own request is not heard, or the two would
        // run each other for ever.
        scriptAddresses_.Run(View(), address,
                             origin == Origin::Page ? ScriptAddressRunner::Requests::Quiet
                                                    : ScriptAddressRunner::Requests::Heard);
        return;
    }
    const QUrl url = QFileInfo(address).isAbsolute() && !address.contains(QLatin1String("://"))
                         ? QUrl::fromLocalFile(address)
                         : QUrl(address);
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
    if (!gate_->IsLoadable(url, origin)) {
        // Judged here, and never given to the engine: its own pages (webkit://gpu), schemes
        // it cannot load, and files a page asks for.
        gate_->Accept(url, origin);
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

void WebKitBrowserControl::ShowFrames(std::shared_ptr<const BannerFrames> frames) {
    if (!frames) {
        if (replay_) {
            replay_->Stop();
            replay_->hide();
        }
        host_->ShowView(true);
        return;
    }
    if (!replay_) {
        replay_ = new BannerReplay(this);
        layout()->addWidget(replay_);
    }
    // The view goes out of sight (its page then hears it is hidden), the frames in its place.
    host_->ShowView(false);
    replay_->Play(std::move(frames), background_.isValid() ? background_ : QColor(Qt::white));
    replay_->show();
    // The player's view goes, and with it its web process and the player's memory (an empty
    // page in it would keep both); a new view, which starts no process until it is given a
    // page, waits out of sight. Once the engine is out of the callback that brought the frames.
    // Played again from the frames kept (the idle reset), the view is empty already.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!banner_->Replaying() || !webkit_web_view_get_uri(View()))
                return; // not the banner's any more, or empty already
            dialogs_->PageLeft();
            recovery_->Reset();
            errorPage_->Reset();
            gate_->PageLeft();
            ReplaceView();
        },
        Qt::QueuedConnection);
}

bool WebKitBrowserControl::BannerReplaying() const {
    return banner_ && banner_->Replaying() && replay_ && replay_->Running();
}

std::shared_ptr<const BannerFrames> WebKitBrowserControl::BannerLoop() const {
    return replay_ ? replay_->Frames() : nullptr;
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

void WebKitBrowserControl::PageLeft() {
    gate_->PageLeft();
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
