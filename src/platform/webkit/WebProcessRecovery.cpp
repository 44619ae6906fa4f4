#include "platform/webkit/WebProcessRecovery.h"

#include "core/KioskMetrics.h"
#include "core/OperatorLog.h"
#include "platform/webkit/PageScripts.h"
#include "platform/webkit/WebProcessMemoryWatch.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <webkit2/webkit2.h>

#include <algorithm>
#include <memory>
#include <optional>

namespace {

constexpr int FirstReloadDelayMs = 1000;
constexpr int MaxReloadDelayMs = 30000;
// How long a web process the engine found not answering may stay so before it is ended (the
// engine itself waits 3 s for an answer before it says so), and how long the kiosk's own
// question may go unanswered.
constexpr int HangGraceMs = 2000;
constexpr int ProbeTimeoutMs = 5000;

// The engine tells each view of a web process of its end in one go (all of the kiosk's pages
// share one): the end is named and counted once, at the first view told, and every view of the
// go is told the same. A crash may be the kiosk's own end of a process above its memory ceiling.
WebProcessEnd OneEnd(WebKitWebView* view, WebProcessEnd reported) {
    static std::optional<WebProcessEnd> named;
    if (named)
        return *named;
    named = WebProcessMemoryWatch::Reported(webkit_web_view_get_context(view), reported);
    KioskMetrics::Instance().CountWebProcessEnd(*named);
    QTimer::singleShot(0, [] { named.reset(); });
    return *named;
}

WebProcessEnd EndOf(WebKitWebProcessTerminationReason reason) {
    switch (reason) {
    case WEBKIT_WEB_PROCESS_CRASHED:
        return WebProcessEnd::Crashed;
    case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT:
        return WebProcessEnd::MemoryLimit;
    case WEBKIT_WEB_PROCESS_TERMINATED_BY_API:
        // Ended by the kiosk because it stopped answering (every view it served is told).
        return WebProcessEnd::Hung;
    }
    return WebProcessEnd::Crashed;
}

QString Loggable(const QUrl& url) {
    return LoggableAddress(url.toString());
}

QUrl ItemUrl(WebKitBackForwardListItem* item) {
    const char* uri = item ? webkit_back_forward_list_item_get_uri(item) : nullptr;
    return QUrl(QString::fromUtf8(uri ? uri : ""));
}

// Whether `item` is still in the view's history (a page may have replaced it since).
bool InHistory(WebKitWebView* view, WebKitBackForwardListItem* item) {
    WebKitBackForwardList* list = webkit_web_view_get_back_forward_list(view);
    if (webkit_back_forward_list_get_current_item(list) == item)
        return true;
    GList* back = webkit_back_forward_list_get_back_list(list);
    GList* forward = webkit_back_forward_list_get_forward_list(list);
    const bool found = g_list_find(back, item) || g_list_find(forward, item);
    g_list_free(back);
    g_list_free(forward);
    return found;
}

// The answers the kiosk holds for the pages of one engine context, kept with the context.
constexpr const char* WaitsKey = "kiosk-answers-held";

int Waits(WebKitWebContext* context) {
    return GPOINTER_TO_INT(g_object_get_data(G_OBJECT(context), WaitsKey));
}

void AddWait(WebKitWebContext* context, int by) {
    g_object_set_data(G_OBJECT(context), WaitsKey, GINT_TO_POINTER(Waits(context) + by));
}

} // namespace

WebProcessRecovery::Waiting::Waiting(WebKitWebView* view)
    : context_(WEBKIT_WEB_CONTEXT(g_object_ref(webkit_web_view_get_context(view)))) {
    AddWait(context_, 1);
}

WebProcessRecovery::Waiting::~Waiting() {
    AddWait(context_, -1);
    g_object_unref(context_);
}

bool WebProcessRecovery::Waiting::Now(WebKitWebView* view) {
    return Waits(webkit_web_view_get_context(view)) > 0;
}

WebProcessRecovery::WebProcessRecovery(QWidget* owner, std::function<WebKitWebView*()> view)
    : QObject(owner), owner_(owner), view_(std::move(view)) {
    reloadTimer_.setSingleShot(true);
    connect(&reloadTimer_, &QTimer::timeout, this, [this] { Reload(); });
    hangTimer_.setSingleShot(true);
    connect(&hangTimer_, &QTimer::timeout, this, [this] { EndHung(); });
}

WebProcessRecovery::~WebProcessRecovery() {
    ForgetBack();
}

void WebProcessRecovery::Connect(WebKitWebView* view) {
    g_signal_connect(view, "web-process-terminated",
                     G_CALLBACK(+[](WebKitWebView* v, WebKitWebProcessTerminationReason reason,
                                    WebProcessRecovery* self) {
                         switch (OneEnd(v, EndOf(reason))) {
                         case WebProcessEnd::Crashed:
                             self->Terminated(QStringLiteral("crashed"));
                             return;
                         case WebProcessEnd::MemoryLimit:
                             self->Terminated(
                                 QStringLiteral("exceeded its memory limit and was ended"));
                             return;
                         case WebProcessEnd::Hung:
                             self->Terminated(QStringLiteral("stopped responding"));
                             return;
                         }
                     }),
                     this);
    g_signal_connect(view, "notify::is-web-process-responsive",
                     G_CALLBACK(+[](WebKitWebView* v, GParamSpec*, WebProcessRecovery* self) {
                         self->Responsiveness(webkit_web_view_get_is_web_process_responsive(v));
                     }),
                     this);
}

void WebProcessRecovery::Reset() {
    reloadTimer_.stop();
    reloadDelayMs_ = 0;
    hangTimer_.stop();
    probing_ = false;
    waited_ = false;
    requested_.clear();
    ForgetBack();
    shown_.clear();
    reloading_.clear();
    sinceLoaded_.invalidate();
}

void WebProcessRecovery::Asked(const QUrl& url) {
    requested_ = url;
    ForgetBack();
}

void WebProcessRecovery::GoingBack(WebKitBackForwardListItem* item) {
    requested_.clear();
    ForgetBack();
    back_ = WEBKIT_BACK_FORWARD_LIST_ITEM(g_object_ref(item));
}

void WebProcessRecovery::ForgetBack() {
    g_clear_object(&back_);
}

void WebProcessRecovery::Refused(const QUrl& url) {
    if (url == requested_)
        requested_.clear();
    if (back_ && url == ItemUrl(back_))
        ForgetBack();
}

void WebProcessRecovery::Failed() {
    requested_.clear();
    ForgetBack();
}

void WebProcessRecovery::Committed(const QUrl& url) {
    requested_.clear();
    ForgetBack();
    shown_ = url;
}

void WebProcessRecovery::Responsiveness(bool responsive) {
    if (responsive) {
        hangTimer_.stop();
        waited_ = false;
    } else if (!hangTimer_.isActive()) {
        hangTimer_.start(HangGraceMs);
    }
}

void WebProcessRecovery::Probe() {
    if (probing_)
        return;
    probing_ = true;
    if (!hangTimer_.isActive())
        hangTimer_.start(ProbeTimeoutMs);
    // Any answer will do, an error as well (the page was replaced meanwhile): the process
    // answered. A process that is ended answers with an error too.
    webkit_web_view_evaluate_javascript(
        view_(), "0", -1, KioskWorld, nullptr, nullptr,
        +[](GObject* view, GAsyncResult* result, gpointer data) {
            const std::unique_ptr<QPointer<WebProcessRecovery>> asking(
                static_cast<QPointer<WebProcessRecovery>*>(data));
            if (JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view),
                                                                             result, nullptr))
                g_object_unref(value);
            WebProcessRecovery* self = *asking;
            if (!self || self->view_() != WEBKIT_WEB_VIEW(view))
                return;
            self->probing_ = false;
            if (webkit_web_view_get_is_web_process_responsive(self->view_())) {
                self->hangTimer_.stop();
                self->waited_ = false;
            }
        },
        new QPointer<WebProcessRecovery>(this));
}

void WebProcessRecovery::EndHung() {
    // A process blocked until the kiosk answers one of its pages is waiting, not hung; once
    // the answer is given it has a whole grace again to answer.
    if (Waiting::Now(view_())) {
        waited_ = true;
        hangTimer_.start(HangGraceMs);
        return;
    }
    if (std::exchange(waited_, false)) {
        hangTimer_.start(HangGraceMs);
        return;
    }
    WriteOperatorLog(QStringLiteral("the web process of %1 stopped responding; ended")
                         .arg(owner_->window()->objectName()));
    webkit_web_view_terminate_web_process(view_());
}

void WebProcessRecovery::Terminated(const QString& how) {
    hangTimer_.stop();
    probing_ = false;
    waited_ = false;
    WebKitWebView* view = view_();
    const QString window = owner_->window()->objectName();
    // Where the kiosk had asked the view to go when its process died, it goes there now.
    if (!requested_.isEmpty()) {
        WriteOperatorLog(
            QStringLiteral("renderer of %1 %2; loading %3").arg(window, how, Loggable(requested_)));
        reloadTimer_.stop();
        webkit_web_view_load_uri(view, requested_.toEncoded().constData());
        return;
    }
    // So does a step back: the page being left is most likely what ended the process (a
    // script that never returns), and would end it again.
    if (back_) {
        WriteOperatorLog(QStringLiteral("renderer of %1 %2; loading %3")
                             .arg(window, how, Loggable(ItemUrl(back_))));
        reloadTimer_.stop();
        if (InHistory(view, back_))
            webkit_web_view_go_to_back_forward_list_item(view, back_);
        else
            webkit_web_view_load_uri(view, webkit_back_forward_list_item_get_uri(back_));
        return;
    }
    // A view that never showed a page (a window not used yet, a banner whose animation could
    // not be played) has nothing to bring back.
    const char* uri = webkit_web_view_get_uri(view);
    if ((!uri || !*uri) && !shown_.isValid())
        return;
    // A process that kept a page for a while before dying starts the delays afresh; one that
    // keeps dying soon after each load waits longer each time.
    const bool lived = sinceLoaded_.isValid() && sinceLoaded_.elapsed() >= MaxReloadDelayMs;
    reloadDelayMs_ = reloadDelayMs_ == 0 || lived ? FirstReloadDelayMs
                                                  : std::min(reloadDelayMs_ * 2, MaxReloadDelayMs);
    sinceLoaded_.invalidate();
    reloading_ = uri && *uri ? QUrl(QString::fromUtf8(uri)) : shown_;
    WriteOperatorLog(QStringLiteral("renderer of %1 %2; reloading %3 in %4 s")
                         .arg(window, how, Loggable(reloading_))
                         .arg(reloadDelayMs_ / 1000));
    reloadTimer_.start(reloadDelayMs_);
}

void WebProcessRecovery::Reload() {
    // What the log named is what is loaded: the page in the history where it is the current
    // one; otherwise (a view whose process the kiosk ended has forgotten its address, a page's
    // own load was under way) it is loaded anew.
    WebKitWebView* view = view_();
    WebKitBackForwardListItem* current =
        webkit_back_forward_list_get_current_item(webkit_web_view_get_back_forward_list(view));
    const char* uri = webkit_web_view_get_uri(view);
    if (uri && *uri && QUrl(QString::fromUtf8(uri)) == reloading_ && current &&
        ItemUrl(current) == reloading_)
        webkit_web_view_reload(view);
    else if (reloading_.isValid())
        webkit_web_view_load_uri(view, reloading_.toEncoded().constData());
}
