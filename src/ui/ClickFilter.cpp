/*
 * Turns a left release inside a widget into a call of its handler by watching the widget's events
 * from outside, so the widget needs no subclass. The press is not checked.
 */
#include "ui/ClickFilter.h"

#include "ui/HandlerBoundary.h"

#include <QEvent>
#include <QMouseEvent>
#include <QObject>
#include <QWidget>

namespace {

class ClickFilter : public QObject {
public:
    ClickFilter(QWidget* widget, DesktopServices& desktop, std::function<void()> handler)
        : QObject(widget), widget_(widget), desktop_(desktop), handler_(std::move(handler)) {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == widget_ && event->type() == QEvent::MouseButtonRelease) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton &&
                widget_->rect().contains(mouse->position().toPoint())) {
                RunHandler(desktop_, handler_);
                // The release is consumed here, so the widget's own mouseReleaseEvent does not run
                // for it.
                return true;
            }
        }
        return false;
    }

private:
    QWidget* widget_;
    DesktopServices& desktop_;
    std::function<void()> handler_;
};

} // namespace

void ConnectClick(QWidget* widget, DesktopServices& desktop, std::function<void()> handler) {
    // The widget is the filter's QObject parent and deletes it.
    new ClickFilter(widget, desktop, std::move(handler));
}
