#pragma once

#include "BrowserControl.h"
#include "KioskSettings.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QWidget>

typedef struct _GtkWidget GtkWidget;
typedef struct _WebKitWebView WebKitWebView;
typedef struct _WebKitScriptDialog WebKitScriptDialog;
class QDialog;
class WebKitBrowserFactory;

// Requests of one page that come one after another (each within a few seconds of the last one
// being answered): after the third, the page is no longer heard until it is left.
class PageBurst {
public:
    static constexpr int Heard = 3;
    static constexpr int GapMs = 3000;
    // A request arrives: whether it is heard.
    bool Admit();
    // The request has been answered.
    void Answered() { sinceAnswered_.start(); }
    void Reset();
    // Nothing more is heard until Reset.
    void Silence();

private:
    int streak_ = 0;
    bool deaf_ = false;
    QElapsedTimer sinceAnswered_;
};

// The embedded browser control of a window: a WebKitGTK view behind the BrowserControl seam,
// made safe for a public touch screen. The view lives in a GTK window of its own whose X window
// is embedded in this widget; Qt keeps the keyboard focus, and this widget hands the keys and
// its focus on to the view. Every navigation of the page and of its frames, script links and a
// page's window.close() included, reaches OnBeforeNavigate2 first; no second window is ever
// opened; whatever a page asks of the machine (files, devices, permissions, the desktop, the
// printer, the whole screen) gets no; a web process that dies is replaced without a word to the
// visitor.
class TCppWebBrowser : public QWidget, public BrowserControl {
    Q_OBJECT
public:
    // A control that fills `site`, its view made by `factory`.
    TCppWebBrowser(WebKitBrowserFactory* factory, const KioskSettings& kiosk, QWidget* site);
    ~TCppWebBrowser() override;

    void Navigate(const QString& address) override;
    void GoBack() override;
    QWidget* Widget() override { return this; }
    QString NewWindowAddress() const override { return newWindowAddress_; }
    void SetBackgroundColor(const QColor& color) override;

    // The engine's view, for the tests that look inside the page.
    WebKitWebView* View() const { return view_; }

    // Starts afresh with a new, empty view: no history, nothing loaded, nothing of the page
    // before kept in it. Not for the view's own callbacks.
    void StartAfresh();

    // Text form of an address as the events carry it.
    static QString AddressText(const QUrl& url);
    // Who an address is loaded for: the kiosk itself (its own pages, the sites of its
    // settings), or a page (its links, frames, redirects, scripts and new windows).
    enum class Origin { Kiosk, Page };
    // Whether the engine may load an address of this kind in a page or a frame. Anything else
    // (mail, telephone, network shares, the engine's own pages) is never loaded and never
    // handed to the desktop. A file: address is a local page of the kiosk's own (inside
    // ContentDir), or what the kiosk itself asked for (the banner); a page gets no other file,
    // whatever host its address names: the engine ignores that host.
    bool IsLoadable(const QUrl& url, Origin origin) const;

    // Whether the page is being scrolled by a middle click's auto-scroll.
    bool AutoScrolling() const { return autoScroll_.isActive(); }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool event(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend struct WebViewSignals;
    // Connects the view's signals to this control.
    void ConnectView();
    bool BeforeNavigate(const QString& address); // true: go ahead
    // BeforeNavigate, then a refusal of any address that may not be loaded.
    bool AcceptNavigation(const QUrl& url, Origin origin);
    // A page asks for a new window: true when the address is to be opened in this view.
    bool NewWindowRequested(const QUrl& url);
    void OpenHereLater(const QUrl& url);
    // Runs a script address in the page. A quiet script's own requests for a new window are
    // dropped: it is run to answer one already.
    void RunScript(const QString& address, bool quiet);
    void PageLeft();
    // The control is told to leave the page.
    void Leaving();
    void ShowScriptDialog(WebKitScriptDialog* dialog);
    void CloseScriptDialog();
    void WindowCloseRequested();
    void WebProcessTerminated(const QString& how);
    // The engine found the web process no longer answering (a page's script that never
    // returns): after a grace it is ended, so that it neither holds the kiosk's other pages
    // (they share it) nor keeps a core busy.
    void Responsiveness(bool responsive);
    void EndHungWebProcess();
    // Asks the web process for an answer when the kiosk needs the view (a page to load): the
    // engine itself does not ask a process that only serves hidden views.
    void ProbeWebProcess();
    void StatusText(const QString& text);
    void ForwardKey(QKeyEvent* event, bool press);
    void ForwardFocus(bool in);
    void ButtonPressedInView();
    void StartAutoScroll(QPoint anchor);
    void StopAutoScroll();
    void AutoScrollStep();

    WebKitBrowserFactory* factory_;
    KioskSettings kiosk_;
    WebKitWebView* view_;
    GtkWidget* gtkWindow_ = nullptr;
    QWidget* container_ = nullptr;
    QString statusText_;
    bool loadFailed_ = false;
    QString failedAddress_; // of the last load that failed with an error page to come
    bool viewFocused_ = false;
    QString newWindowAddress_; // while OnNewWindow2 runs
    bool inNewWindow_ = false;
    bool openingHere_ = false; // while a new window's address is opened in this view
    int quietScripts_ = 0;     // quiet scripts under way
    // A page that keeps asking for windows or raising boxes stops being heard until it is left.
    PageBurst newWindows_;
    PageBurst dialogs_;
    QPointer<QDialog> scriptBox_; // the page's box, while it is up

    // Middle-click auto-scroll: anchored where the middle button went down (screen
    // coordinates), driven by the pointer's distance from there.
    QTimer autoScroll_;
    QPoint anchor_;
    QElapsedTimer sinceStep_;
    double scrollRemainder_ = 0;
    bool swallowRelease_ = false; // of the press that ended auto-scroll

    // A web process that dies is replaced after a delay that doubles while it keeps dying, so
    // a page that kills its process at once does not keep the machine busy.
    QTimer reloadTimer_;
    int reloadDelayMs_ = 0;
    QTimer hangTimer_;
    bool probing_ = false;
    // What the kiosk last asked the view to load, until a page commits: where the view goes
    // instead of back to a page whose process had to be ended.
    QUrl requested_;
    QUrl shown_;                // the page last committed
    QElapsedTimer sinceLoaded_; // since the last successful load
};
