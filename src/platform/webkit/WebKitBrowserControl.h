#pragma once

#include "core/KioskSettings.h"
#include "platform/BrowserControl.h"
#include "platform/webkit/ScriptAddressRunner.h"

#include <QColor>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>

typedef struct _WebKitWebView WebKitWebView;
typedef struct _WebKitUserContentManager WebKitUserContentManager;
class AutoScroll;
struct BannerFrames;
class BannerPlayer;
class BannerReplay;
class BannerScheme;
class ErrorPage;
class GtkViewHost;
class NavigationGate;
class OptionMenu;
class PageScripts;
class ScriptDialogs;
class UnreachableSiteLog;
class WebProcessRecovery;

// The embedded browser control of a window: a WebKitGTK view behind the BrowserControl seam,
// made safe for a public touch screen. Every navigation of the page and of its frames, script
// links and a page's window.close() included, reaches OnBeforeNavigate2 first; no second window
// is ever opened; whatever a page asks of the machine gets no; a web process that dies is
// replaced without a word to the visitor. The control itself takes the seam's calls (Navigate,
// GoBack), raises the page's loads and the link under the pointer as the seam's events, and
// keeps the view: made, replaced afresh or in a process of its own, its keys and focus. Each
// other role is a part of its own, wired here:
//   NavigationGate      what the view may load, for whom; navigations, new windows, bursts
//   ScriptAddressRunner the script addresses the control is told to load
//   ErrorPage           a load that fails: the kiosk's own page, refused certificates, the log
//   GtkViewHost         the view inside this widget, its keys and focus, taps told from drags
//   PageScripts         the kiosk's scripts in the page (script links, window.close)
//   ScriptDialogs       the page's alert, confirm and prompt boxes
//   OptionMenu          the page's drop-down lists
//   WebProcessRecovery  a web process that dies or stops answering
//   AutoScroll          middle-click scrolling, and no middle-click paste
//   DragScroll          a finger's drag moves the page under it
//   RefuseWhatPagesAsk  the signals that always get no
//   BannerPlayer        a Flash movie the kiosk asked for, played from the kiosk's own scheme
//   BannerReplay        the loop of a movie's frames, captured once, played in the view's place
class WebKitBrowserControl : public QWidget, public BrowserControl {
    Q_OBJECT
public:
    // Which web process a view is given: the one the kiosk's pages share, or one of its own
    // (the banner's: its player's scripts, however long they run, then hold no page's).
    enum class ViewProcess { Shared, Own };
    // Makes a view with the kiosk's scripts, in the process asked for.
    using ViewMaker = std::function<WebKitWebView*(WebKitUserContentManager*, ViewProcess)>;

    // A control that fills `site` and tells `events` (null: nobody) what happens in it; it
    // plays movies from `banners` when given one. The lines for unreachable sites go through
    // `unreachable`, shared by the controls of one engine.
    WebKitBrowserControl(ViewMaker newView, const KioskSettings& kiosk,
                         std::shared_ptr<UnreachableSiteLog> unreachable, QWidget* site,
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

    // Whether the page is being scrolled by a middle click's auto-scroll.
    bool AutoScrolling() const;
    // Whether the view is given over to a Flash movie the kiosk asked to play: its page may
    // navigate nowhere and open nothing.
    bool BannerShown() const;
    // Whether the banner's movie is being played from its captured frames, and is moving.
    bool BannerReplaying() const;
    // The loop of frames shown in place of the view; null when the view shows.
    std::shared_ptr<const BannerFrames> BannerLoop() const;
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
    // The gate puts each navigation the engine asks about, and each request for a window, to
    // the window (BeforeNavigate, events_).
    friend class NavigationGate;
    struct Signals;
    // Connects a new view's signals to this control and its parts.
    void ConnectView(WebKitWebView* view);
    // The control and its parts hear no more of a view that goes.
    void DisconnectView(WebKitWebView* view);
    // A new, empty view in place of the one shown.
    void ReplaceView();

    bool BeforeNavigate(const QString& address); // true: go ahead
    // A new page starts.
    void PageLeft();
    // The control is told to leave the page.
    void Leaving();
    void WindowCloseRequested();
    void StatusText(const QString& text);
    void PressedInView();
    // A loop of the banner's frames in place of the view, or none: the view again.
    void ShowFrames(std::shared_ptr<const BannerFrames> frames);

    ViewMaker newView_;
    BrowserEvents* events_;
    ViewProcess process_ = ViewProcess::Shared;
    ScriptAddressRunner scriptAddresses_;
    std::unique_ptr<PageScripts> scripts_;
    std::unique_ptr<GtkViewHost> host_;
    ScriptDialogs* dialogs_;
    OptionMenu* optionMenu_;
    WebProcessRecovery* recovery_;
    AutoScroll* autoScroll_;
    BannerPlayer* banner_ = nullptr;
    BannerReplay* replay_ = nullptr; // made for the first loop of frames a banner sends back
    std::unique_ptr<NavigationGate> gate_;
    std::unique_ptr<ErrorPage> errorPage_;
    QColor background_; // kept for a new view

    QString statusText_;
};
