#pragma once

#include <QListWidget>
#include <QObject>
#include <QPointer>

class QWidget;
typedef struct _WebKitWebView WebKitWebView;
typedef struct _WebKitOptionMenu WebKitOptionMenu;

// A page's drop-down list (<select>), shown as a list of the kiosk's own instead of GTK's menu.
// GTK's menu is a window of its own that outlived its page, above the next one, and that took
// the next touch anywhere (the home button's too) only to close itself. This list belongs to its
// page: leaving the page closes it, and it takes no touch that is not on it: a touch elsewhere
// closes it and still does what it does. It never leaves the page's area (the view's rectangle),
// and the control closes it when the page's scripts report its element taken away or changed.
class OptionMenu : public QObject {
public:
    // `owner` is the control: the list opens below the element's place in it.
    explicit OptionMenu(QWidget* owner);
    ~OptionMenu() override;

    void Connect(WebKitWebView* view);
    // The list that is open, if any.
    QListWidget* Shown() const { return shown_; }
    // Closes the open list; the page keeps its choice.
    void Close();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Show(WebKitOptionMenu* menu, QRect place);
    void Choose(int item);

    QWidget* owner_;
    QPointer<QListWidget> shown_;
    WebKitOptionMenu* menu_ = nullptr; // referenced while shown
    unsigned long closeHandler_ = 0;
};
