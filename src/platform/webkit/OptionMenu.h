#pragma once

#include <QMenu>
#include <QObject>
#include <QPointer>

class QWidget;
typedef struct _WebKitWebView WebKitWebView;
typedef struct _WebKitOptionMenu WebKitOptionMenu;

// A page's drop-down list (<select>), shown as a menu of the kiosk's own instead of GTK's. A
// GTK menu is a window of its own that outlived its page, above the next one, and took the next
// touch anywhere (home too) only to close itself. This one belongs to its page: leaving the page
// closes it, and a touch outside it closes it and still reaches what was touched when that is
// one of the kiosk's buttons.
class OptionMenu : public QObject {
public:
    // `owner` is the control: the menu opens below the list's place in it.
    explicit OptionMenu(QWidget* owner);
    ~OptionMenu() override;

    void Connect(WebKitWebView* view);
    // The list that is open, if any.
    QMenu* Shown() const { return shown_; }
    // Closes the open list; the page keeps its choice.
    void Close();

private:
    void Show(WebKitOptionMenu* menu, int x, int y, int width, int height);
    void Finished();

    QWidget* owner_;
    QPointer<QMenu> shown_;
    WebKitOptionMenu* menu_ = nullptr; // referenced while shown
    unsigned long closeHandler_ = 0;
};
