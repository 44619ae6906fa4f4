#include "platform/webkit/NavigationGate.h"

#include "core/OperatorLog.h"
#include "platform/webkit/BannerPlayer.h"
#include "platform/webkit/ScriptAddressRunner.h"
#include "platform/webkit/WebKitBrowserControl.h"
#include "platform/webkit/WebProcessRecovery.h"

#include <QDir>

#include <webkit2/webkit2.h>

namespace {

QUrl ActionUrl(WebKitNavigationAction* action) {
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
    return QUrl(QString::fromUtf8(uri ? uri : ""));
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

gboolean RefuseForBanner(WebKitPolicyDecision* decision, Refusal refusal, const QUrl& url) {
    webkit_policy_decision_ignore(decision);
    LogRefusal(refusal, url.toString());
    return TRUE;
}

} // namespace

// The engine's questions about where a view may go, each handed to the gate of its control.
struct NavigationGate::Signals {
    static gboolean DecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                 WebKitPolicyDecisionType type, NavigationGate* self) {
        switch (type) {
        case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
            // The banner's page loads itself and nothing else: a movie's getURL goes nowhere.
            if (self->control_.BannerShown()) {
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
                SameAddress(url, self->recovery_.Requested()) ? Origin::Kiosk : Origin::Page;
            if (self->Accept(url, origin)) {
                webkit_policy_decision_use(decision);
            } else {
                webkit_policy_decision_ignore(decision);
                self->recovery_.Refused(url);
            }
            return TRUE;
        }
        case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION: {
            // A link with a target of its own (target=_blank) or a middle click on a link.
            const QUrl url = NavigationUrl(decision);
            if (self->control_.BannerShown())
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

    static GtkWidget* Create(WebKitWebView*, WebKitNavigationAction* action, NavigationGate* self) {
        // window.open arrives only here; returning no view suppresses the window.
        const QUrl url = ActionUrl(action);
        if (self->control_.BannerShown())
            LogRefusal(Refusal::NewWindow, url.toString());
        else if (self->NewWindowRequested(url))
            self->OpenHereLater(url);
        return nullptr;
    }
};

NavigationGate::NavigationGate(WebKitBrowserControl& control, const KioskSettings& kiosk,
                               WebProcessRecovery& recovery, const BannerPlayer* banner,
                               const ScriptAddressRunner& scripts)
    : control_(control), kiosk_(kiosk), recovery_(recovery), banner_(banner), scripts_(scripts) {}

void NavigationGate::Connect(WebKitWebView* view) {
    g_signal_connect(view, "decide-policy", G_CALLBACK(Signals::DecidePolicy), this);
    g_signal_connect(view, "create", G_CALLBACK(Signals::Create), this);
}

bool NavigationGate::IsLoadable(const QUrl& url, Origin origin) const {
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

NavigationGate::Origin NavigationGate::OfNavigate() const {
    return inNewWindow_ || openingHere_ ? Origin::Page : Origin::Kiosk;
}

bool NavigationGate::Accept(const QUrl& url, Origin origin) {
    const QString address = url.toString();
    if (!control_.BeforeNavigate(address))
        return false;
    if (IsLoadable(url, origin))
        return true;
    LogRefusal(Refusal::Navigation, address);
    return false;
}

bool NavigationGate::NewWindowRequested(const QUrl& url) {
    // A page that asks again while the kiosk is still answering, that asks from a script run
    // to answer it, or that keeps asking one request after another is not heard: a loop of
    // window.open would otherwise hold the visitor answering notices.
    if (inNewWindow_ || scripts_.QuietUnderWay() || !newWindows_.Admit())
        return false;
    if (!control_.events_)
        return true; // the control opens the address in its own view
    bool cancel = false;
    inNewWindow_ = true;
    {
        // The page waits for the answer (the window's notice may be up meanwhile).
        const WebProcessRecovery::Waiting waiting(control_.View());
        control_.events_->OnNewWindow2(url.isEmpty() ? QString() : url.toString(), cancel);
    }
    inNewWindow_ = false;
    newWindows_.Answered();
    // A window is never opened either way.
    return !cancel;
}

void NavigationGate::OpenHereLater(const QUrl& url) {
    // After the engine has had its answer; the first page stays behind it in the history.
    const QString address = url.toString();
    QMetaObject::invokeMethod(
        &control_,
        [this, address] {
            openingHere_ = true;
            control_.Navigate(address);
            openingHere_ = false;
        },
        Qt::QueuedConnection);
}
