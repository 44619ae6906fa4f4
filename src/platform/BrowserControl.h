#pragma once

#include <QString>

#include <functional>

class QColor;
class QWidget;

// What a window's CppWebBrowser1 offers: navigation, history and four events. Handlers are
// plain members so a window connects them like event properties; a handler may call Navigate
// or GoBack on the same control from inside an event.
class BrowserControl {
public:
    virtual ~BrowserControl() = default;

    // A local file path, an http(s) address, a javascript: address or a file of another kind.
    // Returns at once; the page goes on loading inside the control.
    virtual void Navigate(const QString& address) = 0;
    // One step back; nothing happens without history.
    virtual void GoBack() = 0;
    // The widget that shows the page; the owner places it.
    virtual QWidget* Widget() = 0;
    // The ground shown where no page paints (before the first page, or under content that
    // cannot be shown, like the banner animation).
    virtual void SetBackgroundColor(const QColor& color) = 0;

    // Before every navigation of the page and of each frame in it. cancel = true refuses it.
    std::function<void(const QString& address, bool& cancel)> OnBeforeNavigate2;
    // A page asks for a new browser window; `requested` is the address the engine names for
    // it, "" when it names none. cancel = true suppresses it. Without a handler the control
    // opens the requested address in the same view.
    std::function<void(const QString& requested, bool& cancel)> OnNewWindow2;
    // The address of the link under the pointer, "" when there is none.
    std::function<void(const QString& text)> OnStatusTextChange;
    // A page has finished loading.
    std::function<void()> OnDocumentComplete;
};

// The address under which a page's request to close its window reaches OnBeforeNavigate2.
inline constexpr const char* WindowCloseAddress = "javascript:window.close()";
