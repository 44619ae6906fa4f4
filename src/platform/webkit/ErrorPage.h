#pragma once

#include <QString>

#include <memory>

typedef struct _WebKitWebView WebKitWebView;
class UnreachableSiteLog;
class WebProcessRecovery;

// What a control's view shows when a load fails. A web site that cannot be reached gets the
// kiosk's own page, in the visitor's language, at the site's address (back leads on as from any
// page); the IT desk's figures count it, and the operator log has a line for it, at most one per
// site and reason in a quiet period whichever control tried it. A refused certificate is logged
// as such. A load that was cancelled or refused leaves the page as it was; a local page that
// fails keeps the engine's own text, which names the file. An error page is a load of its own
// that completes no document.
class ErrorPage {
public:
    // Tells `recovery` of each failure; writes the lines for unreachable sites through `log`,
    // which the controls of one engine share.
    ErrorPage(WebProcessRecovery& recovery, std::shared_ptr<UnreachableSiteLog> log);
    ~ErrorPage();
    ErrorPage(const ErrorPage&) = delete;
    ErrorPage& operator=(const ErrorPage&) = delete;

    // Hears of a view's failed loads.
    void Connect(WebKitWebView* view);
    // A load of the view starts at `address`.
    void LoadStarted(const QString& address);
    // Whether the load under way completes no document: it failed, or it is the error page of
    // one that did.
    bool Failed() const { return loadFailed_; }
    // Forgets the failures of the pages before (a new, empty view).
    void Reset();

private:
    struct Signals;

    WebProcessRecovery& recovery_;
    std::shared_ptr<UnreachableSiteLog> log_;
    bool loadFailed_ = false;
    QString failedAddress_;   // of the last load that failed with an error page to come
    bool tlsRefused_ = false; // the failure to come is a refused certificate, already logged
};
