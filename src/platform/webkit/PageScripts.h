#pragma once

#include <QString>

#include <functional>

typedef struct _WebKitUserContentManager WebKitUserContentManager;
typedef struct _JSCValue JSCValue;
typedef struct _WebKitScriptMessageReply WebKitScriptMessageReply;

// The kiosk's scripts run in a world of their own, out of reach of the page's scripts: a page
// can neither read nor call the channel to the kiosk, nor change what these scripts see.
inline constexpr const char* KioskWorld = "kiosk";

// For the kiosk's scripts that act where the visitor points: kioskElementAt(x, y) gives the
// element at a point of the page, looked for inside the frames of the page's own origin as well,
// as {el, doc, frames}: the element (null over nothing), its document, and the frames passed
// through, outermost first. Put before the script that calls it.
inline constexpr const char* ElementAtPointScript = R"JS(
function kioskElementAt(x, y) {
  var doc = document, el = null, frames = [];
  for (;;) {
    el = doc.elementFromPoint(x, y);
    if (!el || (el.localName !== 'iframe' && el.localName !== 'frame')) break;
    var inner = null;
    try { inner = el.contentDocument; } catch (e) {}
    if (!inner) break;
    var r = el.getBoundingClientRect();
    x -= r.left + el.clientLeft;
    y -= r.top + el.clientTop;
    frames.push(el);
    doc = inner;
  }
  return {el: el, doc: doc, frames: frames};
}
)JS";

// The kiosk's own scripts in every page and frame of a control's views, and their channel
// back to the kiosk. The engine runs a page's javascript: links and forms, ignores
// window.close() on a page with history, and leaves a drop-down list open when the page takes
// its element away or changes its options, reporting none of it: these scripts do.
class PageScripts {
public:
    struct Listener {
        // A script link or form action was touched: true lets it run.
        std::function<bool(const QString& address)> scriptLink;
        // The page called window.close().
        std::function<void()> windowClose;
        // The page took away, hid or changed the drop-down element the visitor last pressed or
        // keyed (its list may be open).
        std::function<void()> selectChanged;
    };
    explicit PageScripts(Listener listener);
    ~PageScripts();
    PageScripts(const PageScripts&) = delete;
    PageScripts& operator=(const PageScripts&) = delete;

    // The scripts and their channel, for each view of the control.
    WebKitUserContentManager* Content() const { return content_; }

private:
    static int Message(WebKitUserContentManager*, JSCValue* message,
                       WebKitScriptMessageReply* reply, PageScripts* self);

    Listener listener_;
    WebKitUserContentManager* content_;
};
