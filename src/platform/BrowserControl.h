#pragma once

#include <QString>

class QColor;
class QWidget;

// The four events of a window's CppWebBrowser1, raised by the control from inside the engine's
// own callbacks. A window that handles them implements this and hands itself to the control
// when the control is made (BrowserFactory::Create); a handler may call Navigate or GoBack on
// the same control from inside an event.
class BrowserEvents {
public:
    // Before every navigation of the page and of each frame in it. Cancel = true refuses it.
    virtual void OnBeforeNavigate2(const QString& address, bool& Cancel) = 0;
    // A page asks for a new browser window; `requested` is the address the engine names for
    // it, "" when it names none. Cancel = true suppresses it; otherwise the control opens the
    // requested address in the same view.
    virtual void OnNewWindow2(const QString& requested, bool& Cancel) = 0;
    // The address of the link under the pointer, "" when there is none.
    virtual void OnStatusTextChange(const QString& text) = 0;
    // A page has finished loading.
    virtual void OnDocumentComplete() = 0;

protected:
    // The control never owns its listener.
    ~BrowserEvents() = default;
};

// What a window's CppWebBrowser1 offers: navigation and history; what happens in it goes to
// the BrowserEvents it was made with.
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
};

// The address under which a page's request to close its window reaches OnBeforeNavigate2.
inline constexpr const char* WindowCloseAddress = "javascript:window.close()";
