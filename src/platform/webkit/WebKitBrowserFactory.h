#pragma once

#include "core/KioskSettings.h"
#include "platform/Platform.h"
#include "platform/webkit/BannerScheme.h"
#include "platform/webkit/WebKitBrowserControl.h"
#include "platform/webkit/WebProcessMemoryWatch.h"
#include "platform/webkit/WebProcessSandbox.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

typedef struct _WebKitWebContext WebKitWebContext;
typedef struct _WebKitSettings WebKitSettings;
typedef struct _WebKitUserContentManager WebKitUserContentManager;
typedef struct _WebKitWebView WebKitWebView;
class UnreachableSiteLog;
class WebKitBrowserControl;

// Starts GTK inside the running QApplication: Qt's xcb platform runs on GLib's main loop, so
// GTK's events are served by Qt's loop, with no second loop and no thread. Call once, after the
// QApplication is made and before the first factory. Clears every switch of the environment
// that would open GTK's or the engine's inspector. False when GTK cannot open the X display.
bool StartWebKitPlatform();

// Browser controls over WebKitGTK. All of them share one engine context: ephemeral (nothing a
// visitor does is written to disk), its web processes sandboxed, certificate errors refused,
// downloads cancelled, the proxy of the settings or of the environment, and a memory ceiling
// for its web processes. Its web process starts with the factory, and every control's view is
// related to the first one's, so that the kiosk's views share that one web process; a control
// that plays a banner has a process of its own.
class WebKitBrowserFactory : public BrowserFactory {
public:
    explicit WebKitBrowserFactory(const KioskSettings& settings);
    ~WebKitBrowserFactory() override;
    WebKitBrowserFactory(const WebKitBrowserFactory&) = delete;
    WebKitBrowserFactory& operator=(const WebKitBrowserFactory&) = delete;

    std::unique_ptr<BrowserControl> Create(QWidget* site, BrowserEvents* events) override;
    // Each page's box dismissed and its loads stopped (they would hold the web process, and the
    // clearing with it); then cookies, cache and site storage of the context cleared, and every
    // control given a new view, which is how a view's history is emptied.
    void ClearBrowsingData() override;

    WebKitWebContext* Context() const { return context_; }

    // Where the Flash player's files are read from; by default `ruffle` beside the executable.
    void SetFlashPlayerDir(const QString& dir);
    // The scheme the banners play from.
    BannerScheme& Banners() { return *banners_; }

    // Each web process the engine starts is looked at once it runs; the first one found outside
    // its sandbox calls `handler` (once).
    void OnUnsandboxedWebProcess(std::function<void()> handler);

private:
    // A new view with the kiosk's settings and the given scripts, related to a live view of
    // the shared process, or in a process of its own.
    WebKitWebView* NewView(WebKitUserContentManager* content,
                           WebKitBrowserControl::ViewProcess process);

    KioskSettings kiosk_;
    WebKitWebContext* context_ = nullptr;
    SandboxWatch sandboxWatch_;
    WebProcessMemoryWatch memoryWatch_;
    std::unique_ptr<BannerScheme> banners_;
    WebKitSettings* settings_ = nullptr;
    // Shows nothing; starts the web process early, for the first control to share.
    WebKitWebView* first_ = nullptr;
    // One line per unreachable site and reason in a quiet period, whichever control tried it.
    std::shared_ptr<UnreachableSiteLog> unreachable_;
    // The controls made here, until each is destroyed.
    QList<WebKitBrowserControl*> live_;
    QObject hearing_; // ends the factory's hearing of its controls with the factory
};
