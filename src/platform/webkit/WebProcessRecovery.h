#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <QUrl>

#include <functional>

class QWidget;
typedef struct _WebKitWebView WebKitWebView;
typedef struct _WebKitWebContext WebKitWebContext;
typedef struct _WebKitBackForwardListItem WebKitBackForwardListItem;

// Brings a control's page back when its web process dies or stops answering. A process that
// dies is replaced after a delay that doubles while it keeps dying, so a page that kills its
// process at once does not keep the machine busy. One that stops answering (a page's script
// that never returns) is ended after a grace, so that it neither holds the kiosk's other pages
// (they share it) nor keeps a core busy; every view it served comes back the same way. A
// process that waits for the kiosk's answer (a page's box, a request for a window) is not hung.
class WebProcessRecovery : public QObject {
public:
    // While it lives, the kiosk holds an answer that a page of `view` waits for: the web
    // process, which every view of the engine context shares, is blocked until then and is not
    // taken for hung.
    class Waiting {
    public:
        explicit Waiting(WebKitWebView* view);
        ~Waiting();
        Waiting(const Waiting&) = delete;
        Waiting& operator=(const Waiting&) = delete;
        // Whether the web process of `view` waits for the kiosk.
        static bool Now(WebKitWebView* view);

    private:
        WebKitWebContext* context_;
    };

    // Recovers the view that `view` gives, for the window of `owner` (named in the log).
    WebProcessRecovery(QWidget* owner, std::function<WebKitWebView*()> view);
    ~WebProcessRecovery() override;

    // Hears of a view's process.
    void Connect(WebKitWebView* view);
    // Forgets everything of the pages before (a new, empty view).
    void Reset();

    // The kiosk tells the view where to go: whatever was pending for a dead process is
    // superseded.
    void Supersede() { reloadTimer_.stop(); }
    // The kiosk asks the view to load `url`: where the view goes instead of back to a page
    // whose process had to be ended, until a page commits.
    void Asked(const QUrl& url);
    // The kiosk takes the view one step back, to `item`: where the view goes instead, the
    // same way.
    void GoingBack(WebKitBackForwardListItem* item);
    const QUrl& Requested() const { return requested_; }
    // The load of `url` was refused, or a load failed.
    void Refused(const QUrl& url);
    void Failed();
    void Committed(const QUrl& url);
    void Loaded() { sinceLoaded_.start(); }
    // Asks the web process for an answer when the kiosk needs the view (a page to load): the
    // engine itself does not ask a process that only serves hidden views.
    void Probe();

private:
    void Responsiveness(bool responsive);
    void EndHung();
    void Terminated(const QString& how);
    void Reload();
    void ForgetBack();

    QWidget* owner_;
    std::function<WebKitWebView*()> view_;
    QTimer reloadTimer_;
    int reloadDelayMs_ = 0;
    QTimer hangTimer_;
    bool probing_ = false;
    QUrl requested_;
    WebKitBackForwardListItem* back_ = nullptr; // the step back asked for (a reference held)
    bool waited_ = false;       // the hang's grace ran out while the process waited for the kiosk
    QUrl shown_;                // the page last committed
    QUrl reloading_;            // what the reload after a death brings back
    QElapsedTimer sinceLoaded_; // since the last successful load
};
