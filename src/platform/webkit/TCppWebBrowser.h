#pragma once

#include "BrowserControl.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QUrl>
#include <QWidget>

typedef struct _GtkWidget GtkWidget;
typedef struct _WebKitWebView WebKitWebView;
class WebKitBrowserFactory;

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
    TCppWebBrowser(WebKitBrowserFactory* factory, QWidget* site);
    ~TCppWebBrowser() override;

    void Navigate(const QString& address) override;
    void GoBack() override;
    QWidget* Widget() override { return this; }
    void SetBackgroundColor(const QColor& color) override;

    // The engine's view, for the tests that look inside the page.
    WebKitWebView* View() const { return view_; }

    // Text form of an address as the events carry it.
    static QString AddressText(const QUrl& url);
    // Whether the engine may load an address of this kind in a page or a frame. Anything else
    // (mail, telephone, network shares, the engine's own pages) is never loaded and never
    // handed to the desktop.
    static bool IsWebAddress(const QUrl& url);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool event(QEvent* event) override;

private:
    friend struct WebViewSignals;
    bool BeforeNavigate(const QString& address); // true: go ahead
    // BeforeNavigate, then a refusal of any address that is not a web address.
    bool AcceptNavigation(const QUrl& url);
    // A page asks for a new window: true when the address is to be opened in this view.
    bool NewWindowRequested();
    void OpenHereLater(const QUrl& url);
    void WindowCloseRequested();
    void WebProcessTerminated(const QString& how);
    void StatusText(const QString& text);
    void ForwardKey(QKeyEvent* event, bool press);
    void ForwardFocus(bool in);
    void ButtonPressedInView();

    WebKitBrowserFactory* factory_;
    WebKitWebView* view_;
    GtkWidget* gtkWindow_ = nullptr;
    QWidget* container_ = nullptr;
    QString statusText_;
    bool loadFailed_ = false;
    QString failedAddress_; // of the last load that failed with an error page to come
    bool viewFocused_ = false;

    // A web process that dies is replaced after a delay that doubles while it keeps dying, so
    // a page that kills its process at once does not keep the machine busy.
    QTimer reloadTimer_;
    int reloadDelayMs_ = 0;
    QElapsedTimer sinceLoaded_; // since the last successful load
};
