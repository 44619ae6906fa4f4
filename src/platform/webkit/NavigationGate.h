#pragma once

#include "core/KioskSettings.h"
#include "platform/webkit/PageBurst.h"

#include <QString>
#include <QUrl>

typedef struct _WebKitWebView WebKitWebView;
class BannerPlayer;
class ScriptAddressRunner;
class WebKitBrowserControl;
class WebProcessRecovery;

// What a control's view may load, and which of its page's requests for a new window are heard.
// Every navigation the engine asks about (the page, each of its frames, a step back, a server's
// redirect) and every address the control is told to load reaches the window's
// OnBeforeNavigate2 first, then the gate's own rule of what may be loaded at all. A page's request
// for a window (window.open, a link with a target of its own) is put to OnNewWindow2, unless the
// page keeps asking, and its address is opened in this view: no second window is ever opened.
// What the engine cannot show it would save: never. While the control shows the banner, its
// page loads itself and nothing else.
class NavigationGate {
public:
    // Who an address is loaded for: the kiosk itself (its own pages, the sites of its
    // settings), or a page (its links, frames, redirects, scripts and new windows).
    enum class Origin { Kiosk, Page };

    // The gate of `control`, whose `recovery` knows what the kiosk last asked it to load, whose
    // `banner` (if any) plays movies, and whose `scripts` run its script addresses.
    NavigationGate(WebKitBrowserControl& control, const KioskSettings& kiosk,
                   WebProcessRecovery& recovery, const BannerPlayer* banner,
                   const ScriptAddressRunner& scripts);
    NavigationGate(const NavigationGate&) = delete;
    NavigationGate& operator=(const NavigationGate&) = delete;

    // Decides a view's navigations, new windows and responses.
    void Connect(WebKitWebView* view);

    // Whether the engine may load an address of this kind in a page or a frame. Anything else
    // (mail, telephone, network shares, the engine's own pages) is never loaded and never
    // handed to the desktop. A file: address is a local page of the kiosk's own (inside
    // ContentDir), or what the kiosk itself asked for (the banner); a page gets no other file,
    // whatever host its address names: the engine ignores that host.
    bool IsLoadable(const QUrl& url, Origin origin) const;
    // Who an address the control is told to load is for. An address the window opens in place
    // of a page's new window is the page's, not the kiosk's: the engine's own rule that a web
    // page may not open a file does not hold for what the kiosk loads, so it is judged here as
    // the page's.
    Origin OfNavigate() const;
    // The window's own policy, which sees (and logs) every navigation first; then whether the
    // address may be loaded at all, a refusal logged. True: the navigation goes ahead.
    bool Accept(const QUrl& url, Origin origin);

    // A new page starts (or the view is new): its requests for windows are heard afresh.
    void PageLeft() { newWindows_.Reset(); }

private:
    struct Signals;
    // A page asks for a new window for `url` (empty when the engine names none): true when
    // the address is to be opened in this view.
    bool NewWindowRequested(const QUrl& url);
    void OpenHereLater(const QUrl& url);

    WebKitBrowserControl& control_;
    KioskSettings kiosk_;
    WebProcessRecovery& recovery_;
    const BannerPlayer* banner_;
    const ScriptAddressRunner& scripts_;
    bool inNewWindow_ = false;
    bool openingHere_ = false; // while a new window's address is opened in this view
    PageBurst newWindows_;
};
