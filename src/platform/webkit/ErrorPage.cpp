#include "platform/webkit/ErrorPage.h"

#include "core/KioskMetrics.h"
#include "core/OperatorLog.h"
#include "core/UnreachableSite.h"
#include "platform/webkit/UnreachableReasonOf.h"
#include "platform/webkit/WebProcessRecovery.h"

#include <QUrl>

#include <webkit2/webkit2.h>

#include <chrono>
#include <optional>
#include <utility>

namespace {

QString Text(const char* utf8) {
    return QString::fromUtf8(utf8 ? utf8 : "");
}

} // namespace

// The engine's signals of a load that failed, each handed to the error page of its control.
struct ErrorPage::Signals {
    static gboolean LoadFailed(WebKitWebView* view, WebKitLoadEvent, const char* uri, GError* error,
                               ErrorPage* self) {
        self->loadFailed_ = true;
        self->recovery_.Failed();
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
            if (const std::optional<QString> line =
                    self->log_->Add(url.host(), Text(error ? error->message : nullptr),
                                    std::chrono::steady_clock::now()))
                WriteOperatorLog(*line);
        }
        self->tlsRefused_ = false;
        webkit_web_view_load_alternate_html(view, UnreachableSitePage().toUtf8().constData(), uri,
                                            nullptr);
        return TRUE;
    }

    static gboolean TlsFailed(WebKitWebView*, const char* uri, GTlsCertificate*,
                              GTlsCertificateFlags, ErrorPage* self) {
        self->loadFailed_ = true;
        self->tlsRefused_ = true; // logged here; the error page follows
        WriteOperatorLogCoalesced(QStringLiteral("refused certificate"),
                                  LoggableAddress(QUrl(Text(uri)).toString()));
        return FALSE;
    }
};

ErrorPage::ErrorPage(WebProcessRecovery& recovery, std::shared_ptr<UnreachableSiteLog> log)
    : recovery_(recovery), log_(std::move(log)) {}

ErrorPage::~ErrorPage() = default;

void ErrorPage::Connect(WebKitWebView* view) {
    g_signal_connect(view, "load-failed", G_CALLBACK(Signals::LoadFailed), this);
    g_signal_connect(view, "load-failed-with-tls-errors", G_CALLBACK(Signals::TlsFailed), this);
}

void ErrorPage::LoadStarted(const QString& address) {
    // The engine's error page for a load that failed is a load of its own, at the failed
    // address; it completes no document either.
    loadFailed_ = !failedAddress_.isEmpty() && address == failedAddress_;
    failedAddress_.clear();
}

void ErrorPage::Reset() {
    loadFailed_ = false;
    failedAddress_.clear();
}
