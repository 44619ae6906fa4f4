#pragma once

#include "core/KioskSettings.h"
#include "platform/BrowserControl.h"
#include "platform/webkit/PageBurst.h"

#include <QColor>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>

typedef struct _WebKitWebView WebKitWebView;
typedef struct _WebKitUserContentManager WebKitUserContentManager;
class AutoScroll;
class BannerPlayer;
class BannerScheme;
class GtkViewHost;
class OptionMenu;
class PageScripts;
class ScriptDialogs;
class WebProcessRecovery;

// The embedded browser control of a window: a WebKitGTK view behind the BrowserControl seam,
// made safe for a public touch screen. Every navigation of the page and of its frames, script
// links and a page's window.close() included, reaches OnBeforeNavigate2 first; no second window
// is ever opened; whatever a page asks of the machine gets no; a web process that dies is
// replaced without a word to the visitor. This class holds the way of an address; each other
// role is a part of its own, wired here:
//   GtkViewHost        the view inside this widget, its keys and focus, taps told from drags
//   PageScripts        the kiosk's scripts in the page (script links, window.close)
//   ScriptDialogs      the page's alert, confirm and prompt boxes
//   OptionMenu         the page's drop-down lists
//   WebProcessRecovery a web process that dies or stops answering
//   AutoScroll         middle-click scrolling, and no middle-click paste
//   DragScroll         a finger's drag moves the page under it
//   RefuseWhatPagesAsk the signals that always get no
//   PageBurst          a page that keeps asking for windows
//   BannerPlayer       a Flash movie the kiosk asked for, played from the kiosk's own scheme
class WebKitBrowserControl : public QWidget, public BrowserControl {
    Q_OBJECT
public:
    // Which web process a view is given: the one the kiosk's pages share, or one of its own
    // (the banner's: its player's scripts, however long they run, then hold no page's).
    enum class ViewProcess { Shared, Own };
    // Makes a view with the kiosk's scripts, in the process asked for.
    using ViewMaker = std::function<WebKitWebView*(WebKitUserContentManager*, ViewProcess)>;

    // A control that fills `site` and tells `events` (null: nobody) what happens in it; it
    // plays movies from `banners` when given one.
    WebKitBrowserControl(ViewMaker newView, const KioskSettings& kiosk, QWidget* site,
                         BrowserEvents* events, BannerScheme* banners = nullptr);
    ~WebKitBrowserControl() override;

    void Navigate(const QString& address) override;
    void GoBack() override;
    QWidget* Widget() override { return this; }
    void SetBackgroundColor(const QColor& color) override;

    WebKitWebView* View() const;

    // Lets the page go on without the kiosk: its box dismissed (and the boxes it raises after
    // it, until the next page), its loads stopped. The engine can then clear its data at once.
    void ReleasePage();

    // Starts afresh with a new, empty view: no history, nothing loaded, nothing of the page
    // before kept in it. Not for the view's own callbacks.
    void StartAfresh();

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
    bool AutoScrolling() const;
    // Whether the view is given over to a Flash movie the kiosk asked to play: its page may
    // navigate nowhere and open nothing.
    bool BannerShown() const;
    // The process the control's views are given.
    ViewProcess Process() const { return process_; }
    // From now on the control's views have a web process of their own (a new, empty view now).
    // The control does so itself when it is first given a movie to play.
    void MoveToOwnProcess();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool event(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    struct Signals;
    // Connects a new view's signals to this control and its parts.
    void ConnectView(WebKitWebView* view);
    // The control and its parts hear no more of a view that goes.
    void DisconnectView(WebKitWebView* view);
    // A new, empty view in place of the one shown.
    void ReplaceView();

    bool BeforeNavigate(const QString& address); // true: go ahead
    // BeforeNavigate, then a refusal of any address that may not be loaded.
    bool AcceptNavigation(const QUrl& url, Origin origin);
    // A page asks for a new window for `url` (empty when the engine names none): true when
    // the address is to be opened in this view.
    bool NewWindowRequested(const QUrl& url);
    void OpenHereLater(const QUrl& url);
    // Runs a script address in the page. A quiet script's own requests for a new window are
    // dropped: it is run to answer one already.
    void RunScript(const QString& address, bool quiet);
    // A new page starts.
    void PageLeft();
    // The control is told to leave the page.
    void Leaving();
    void WindowCloseRequested();
    void StatusText(const QString& text);
    void PressedInView();

    ViewMaker newView_;
    BrowserEvents* events_;
    ViewProcess process_ = ViewProcess::Shared;
    KioskSettings kiosk_;
    std::unique_ptr<PageScripts> scripts_;
    std::unique_ptr<GtkViewHost> host_;
    ScriptDialogs* dialogs_;
    OptionMenu* optionMenu_;
    WebProcessRecovery* recovery_;
    AutoScroll* autoScroll_;
    BannerPlayer* banner_ = nullptr;
    QColor background_; // kept for a new view

    QString statusText_;
    bool loadFailed_ = false;
    QString failedAddress_;   // of the last load that failed with an error page to come
    bool tlsRefused_ = false; // the failure to come is a refused certificate, already logged
    bool inNewWindow_ = false;
    bool openingHere_ = false; // while a new window's address is opened in this view
    int quietScripts_ = 0;     // quiet scripts under way
    PageBurst newWindows_;
};
