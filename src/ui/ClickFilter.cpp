#include "ClickFilter.h"

#include <QEvent>
#include <QMouseEvent>
#include <QObject>
#include <QWidget>

namespace {

class ClickFilter : public QObject {
public:
    ClickFilter(QWidget* widget, std::function<void()> handler)
        : QObject(widget), widget_(widget), handler_(std::move(handler)) {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == widget_ && event->type() == QEvent::MouseButtonRelease) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton &&
                widget_->rect().contains(mouse->position().toPoint())) {
                handler_();
                return true;
            }
        }
        return false;
    }

private:
    QWidget* widget_;
    std::function<void()> handler_;
};

} // namespace

void ConnectClick(QWidget* widget, std::function<void()> handler) {
    new ClickFilter(widget, std::move(handler));
}
