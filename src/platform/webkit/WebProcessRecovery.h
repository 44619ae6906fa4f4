#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <QUrl>

#include <functional>

class QWidget;
typedef struct _WebKitWebView WebKitWebView;

// Brings a control's page back when its web process dies or stops answering. A process that
// dies is replaced after a delay that doubles while it keeps dying, so a page that kills its
// process at once does not keep the machine busy. One that stops answering (a page's script
// that never returns) is ended after a grace, so that it neither holds the kiosk's other pages
// (they share it) nor keeps a core busy; every view it served comes back the same way.
class WebProcessRecovery : public QObject {
public:
    // Recovers the view that `view` gives, for the window of `owner` (named in the log).
    WebProcessRecovery(QWidget* owner, std::function<WebKitWebView*()> view);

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
    const QUrl& Requested() const { return requested_; }
    // The load of `url` was refused, or a load failed.
    void Refused(const QUrl& url);
    void Failed() { requested_.clear(); }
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

    QWidget* owner_;
    std::function<WebKitWebView*()> view_;
    QTimer reloadTimer_;
    int reloadDelayMs_ = 0;
    QTimer hangTimer_;
    bool probing_ = false;
    QUrl requested_;
    QUrl shown_;                // the page last committed
    QElapsedTimer sinceLoaded_; // since the last successful load
};
