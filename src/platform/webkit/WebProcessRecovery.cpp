#include "WebProcessRecovery.h"

#include "OperatorLog.h"
#include "PageScripts.h"

#include <QPointer>
#include <QWidget>

// Built with QT_NO_KEYWORDS: GLib's headers use "signals" as a name.
#include <webkit2/webkit2.h>

#include <algorithm>
#include <memory>

namespace {

constexpr int FirstReloadDelayMs = 1000;
constexpr int MaxReloadDelayMs = 30000;
// How long a web process the engine found not answering may stay so before it is ended (the
// engine itself waits 3 s for an answer before it says so), and how long the kiosk's own
// question may go unanswered.
constexpr int HangGraceMs = 2000;
constexpr int ProbeTimeoutMs = 5000;

QString Loggable(const QUrl& url) {
    return LoggableAddress(url.toString());
}

} // namespace

WebProcessRecovery::WebProcessRecovery(QWidget* owner, std::function<WebKitWebView*()> view)
    : QObject(owner), owner_(owner), view_(std::move(view)) {
    reloadTimer_.setSingleShot(true);
    connect(&reloadTimer_, &QTimer::timeout, this, [this] { Reload(); });
    hangTimer_.setSingleShot(true);
    connect(&hangTimer_, &QTimer::timeout, this, [this] { EndHung(); });
}

void WebProcessRecovery::Connect(WebKitWebView* view) {
    g_signal_connect(view, "web-process-terminated",
                     G_CALLBACK(+[](WebKitWebView*, WebKitWebProcessTerminationReason reason,
                                    WebProcessRecovery* self) {
                         switch (reason) {
                         case WEBKIT_WEB_PROCESS_CRASHED:
                             self->Terminated(QStringLiteral("crashed"));
                             return;
                         case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT:
                             self->Terminated(QStringLiteral("ran out of memory"));
                             return;
                         case WEBKIT_WEB_PROCESS_TERMINATED_BY_API:
                             // Ended by the kiosk because it stopped answering (every view it
                             // served is told).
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
    requested_.clear();
    shown_.clear();
    sinceLoaded_.invalidate();
}

void WebProcessRecovery::Asked(const QUrl& url) {
    requested_ = url;
}

void WebProcessRecovery::Refused(const QUrl& url) {
    if (url == requested_)
        requested_.clear();
}

void WebProcessRecovery::Committed(const QUrl& url) {
    requested_.clear();
    shown_ = url;
}

void WebProcessRecovery::Responsiveness(bool responsive) {
    if (responsive)
        hangTimer_.stop();
    else if (!hangTimer_.isActive())
        hangTimer_.start(HangGraceMs);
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
            if (webkit_web_view_get_is_web_process_responsive(self->view_()))
                self->hangTimer_.stop();
        },
        new QPointer<WebProcessRecovery>(this));
}

void WebProcessRecovery::EndHung() {
    WriteOperatorLog(QStringLiteral("the web process of %1 stopped responding; ended")
                         .arg(owner_->window()->objectName()));
    webkit_web_view_terminate_web_process(view_());
}

void WebProcessRecovery::Terminated(const QString& how) {
    hangTimer_.stop();
    probing_ = false;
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
    WriteOperatorLog(
        QStringLiteral("renderer of %1 %2; reloading %3 in %4 s")
            .arg(window, how, Loggable(uri && *uri ? QUrl(QString::fromUtf8(uri)) : shown_))
            .arg(reloadDelayMs_ / 1000));
    reloadTimer_.start(reloadDelayMs_);
}

void WebProcessRecovery::Reload() {
    // A view whose process the kiosk ended has forgotten its address; it is loaded anew.
    WebKitWebView* view = view_();
    const char* uri = webkit_web_view_get_uri(view);
    if (uri && *uri)
        webkit_web_view_reload(view);
    else if (shown_.isValid())
        webkit_web_view_load_uri(view, shown_.toEncoded().constData());
}
