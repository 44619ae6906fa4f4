#pragma once

#include "platform/webkit/PageBurst.h"

#include <QObject>
#include <QPointer>

class QDialog;
typedef struct _WebKitWebView WebKitWebView;
typedef struct _WebKitScriptDialog WebKitScriptDialog;

// A page's alert, confirm and prompt boxes, shown as the kiosk's own boxes above its windows.
// A box belongs to its page: it holds the page's script until it is answered, leaving the page
// dismisses it, and a page that keeps raising boxes is no longer heard until it is left. A
// page cannot hold the visitor on it with a box before it unloads.
class ScriptDialogs : public QObject {
public:
    explicit ScriptDialogs(QObject* parent) : QObject(parent) {}
    ~ScriptDialogs() override { Close(); }

    // Takes the boxes of a view.
    void Connect(WebKitWebView* view);
    // The page's box, while it is up.
    QDialog* Box() const { return box_; }
    // Dismisses the box that is up, as declined.
    void Close();
    // The control is told to leave the page. The engine takes up the navigation only once the
    // page's script has run on, so what the page raises after its box (a page that raises one
    // box after another) is dismissed unseen until the next page starts.
    void Leaving();
    // A new page has started: it is heard afresh.
    void PageLeft();

private:
    void Show(WebKitWebView* view, WebKitScriptDialog* dialog);

    PageBurst burst_;
    QPointer<QDialog> box_;
};
