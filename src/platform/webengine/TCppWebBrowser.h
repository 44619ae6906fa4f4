#pragma once

#include "BrowserControl.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>

class QWebEngineProfile;
class TCppWebBrowser;

// The page of a TCppWebBrowser: reports every navigation of the page and of its frames to the
// owner before it happens, never opens a second top-level window, and answers everything a
// page may ask of the machine (files, devices, permissions, the desktop) with no.
class KioskWebPage : public QWebEnginePage {
    Q_OBJECT
public:
    KioskWebPage(QWebEngineProfile* profile, TCppWebBrowser* owner);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage* createWindow(WebWindowType type) override;
    QStringList chooseFiles(FileSelectionMode mode, const QStringList& oldFiles,
                            const QStringList& acceptedMimeTypes) override;
    void javaScriptAlert(const QUrl& securityOrigin, const QString& msg) override;
    bool javaScriptConfirm(const QUrl& securityOrigin, const QString& msg) override;
    bool javaScriptPrompt(const QUrl& securityOrigin, const QString& msg,
                          const QString& defaultValue, QString* result) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message,
                                  int lineNumber, const QString& sourceID) override;

private:
    void RefuseRequestsOfThePage();
    TCppWebBrowser* owner_;
};

// The embedded browser control of a window: a QWebEngineView behind the BrowserControl seam,
// made safe for a public touch screen: no context menu, no dropped links, and a renderer that
// dies is brought back without a word to the visitor.
class TCppWebBrowser : public QWebEngineView, public BrowserControl {
    Q_OBJECT
public:
    TCppWebBrowser(QWebEngineProfile* profile, QWidget* site);

    void Navigate(const QString& address) override;
    void GoBack() override;
    QWidget* Widget() override { return this; }
    void SetBackgroundColor(const QColor& color) override;

    // Starts afresh on `profile`: a new page with no history, nothing loaded. The page it had
    // is deleted, so this is not for the page's own callbacks.
    void UseProfile(QWebEngineProfile* profile);

    // Text form of an address as the events carry it.
    static QString AddressText(const QUrl& url);
    // Whether the engine may load an address of this kind in a page or a frame. Anything else
    // (mail, telephone, network shares, the engine's own chrome: pages) is never loaded and
    // never handed to the desktop.
    static bool IsWebAddress(const QUrl& url);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;

private:
    friend class KioskWebPage;
    void AttachPage(KioskWebPage* page);
    bool BeforeNavigate(const QString& address); // true: go ahead
    // BeforeNavigate, then a refusal of any address that is not a web address.
    bool AcceptNavigation(const QUrl& url);
    void NewWindowRequested(QWebEngineNewWindowRequest& request);
    void WindowCloseRequested();
    void RendererTerminated(QWebEnginePage::RenderProcessTerminationStatus status, int exitCode);
    void LoadFinished(bool ok);
    void ProtectRenderingWidget(QWidget* widget);

    KioskWebPage* page_;
    // A new-window request whose address may be opened in this view once the engine names it.
    bool openNextNewWindowHere_ = false;

    // A renderer that dies is reloaded after a delay that doubles while it keeps dying, so a
    // page that kills its renderer at once does not keep the machine busy.
    QTimer reloadTimer_;
    int reloadDelayMs_ = 0;
    QElapsedTimer sinceLoaded_; // since the last successful load
};

// The marker an injected script logs when a page calls window.close().
inline constexpr const char* WindowCloseMarker = "\x01kiosk:window.close";
