#pragma once

#include "BrowserControl.h"

#include <QWebEnginePage>
#include <QWebEngineView>

class QWebEngineProfile;
class TCppWebBrowser;

// The page of a TCppWebBrowser: reports every navigation of the page and of its frames to the
// owner before it happens, and never opens a second top-level window.
class KioskWebPage : public QWebEnginePage {
    Q_OBJECT
public:
    KioskWebPage(QWebEngineProfile* profile, TCppWebBrowser* owner);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage* createWindow(WebWindowType type) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message,
                                  int lineNumber, const QString& sourceID) override;

private:
    TCppWebBrowser* owner_;
};

// The embedded browser control of a window: a QWebEngineView behind the BrowserControl seam.
class TCppWebBrowser : public QWebEngineView, public BrowserControl {
    Q_OBJECT
public:
    TCppWebBrowser(QWebEngineProfile* profile, QWidget* site);

    void Navigate(const QString& address) override;
    void GoBack() override;
    QWidget* Widget() override { return this; }

    // Text form of an address as the events carry it.
    static QString AddressText(const QUrl& url);

private:
    friend class KioskWebPage;
    bool BeforeNavigate(const QString& address); // true: go ahead
    void NewWindowRequested(QWebEngineNewWindowRequest& request);
    void WindowCloseRequested();

    KioskWebPage* page_;
    // A new-window request whose address may be opened in this view once the engine names it.
    bool openNextNewWindowHere_ = false;
};

// The marker an injected script logs when a page calls window.close().
inline constexpr const char* WindowCloseMarker = "\x01kiosk:window.close";
