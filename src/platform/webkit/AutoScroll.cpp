#include "platform/webkit/AutoScroll.h"

#include "platform/webkit/PageScripts.h"

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QWidget>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cstdlib>

namespace {

// One step of auto-scroll: the element under the anchor that scrolls vertically (inside frames
// of the page's own origin as well), else its document. Run in the kiosk's world, where the
// page cannot replace what it calls.
constexpr const char* AutoScrollStepScript = R"JS(
(function (x, y, dy) {
  var at = kioskElementAt(x, y), doc = at.doc, el = at.el;
  for (; el && el !== doc.documentElement && el !== doc.body; el = el.parentElement) {
    var overflow = doc.defaultView.getComputedStyle(el).overflowY;
    if ((overflow === 'auto' || overflow === 'scroll') && el.scrollHeight > el.clientHeight) {
      el.scrollTop += dy;
      return;
    }
  }
  doc.defaultView.scrollBy(0, dy);
})(%1, %2, %3)
)JS";

// Auto-scroll speed: nothing within the dead zone around the anchor, then growing with the
// distance, so a pointer just beyond it creeps and one far away races.
constexpr int AutoScrollDeadZonePx = 10;
constexpr double AutoScrollPxPerSecondPerPx = 6.0;
constexpr double AutoScrollMaxPxPerSecond = 4000.0;
constexpr int AutoScrollIntervalMs = 16;

} // namespace

AutoScroll::AutoScroll(QWidget* page, std::function<WebKitWebView*()> view)
    : QObject(page), page_(page), view_(std::move(view)) {
    timer_.setInterval(AutoScrollIntervalMs);
    connect(&timer_, &QTimer::timeout, this, [this] { Step(); });
    // The next touch anywhere ends auto-scroll; a middle click pastes nowhere.
    qApp->installEventFilter(this);
}

AutoScroll::~AutoScroll() {
    qApp->removeEventFilter(this);
}

bool AutoScroll::Press(const GdkEventButton* event) {
    if (Active()) {
        // The touch that ends auto-scroll does nothing else, as in a browser.
        if (event->type == GDK_BUTTON_PRESS) {
            Stop();
            swallowRelease_ = true;
        }
        return true;
    }
    // A middle click never reaches the engine: it would paste the X selection into the field
    // under the pointer. It starts auto-scroll.
    if (event->button == 2) {
        if (event->type == GDK_BUTTON_PRESS)
            Start(QPoint(int(event->x_root), int(event->y_root)));
        return true;
    }
    return false;
}

bool AutoScroll::Release(const GdkEventButton* event) {
    if (swallowRelease_) {
        swallowRelease_ = false;
        return true;
    }
    return event->button == 2;
}

void AutoScroll::Start(QPoint anchor) {
    anchor_ = anchor;
    remainder_ = 0;
    sinceStep_.start();
    timer_.start();
}

void AutoScroll::Step() {
    const double seconds = double(sinceStep_.restart()) / 1000.0;
    const int distance = QCursor::pos().y() - anchor_.y();
    const int beyond = std::abs(distance) - AutoScrollDeadZonePx;
    if (beyond <= 0) {
        remainder_ = 0;
        return;
    }
    const double speed =
        std::min(AutoScrollMaxPxPerSecond, beyond * AutoScrollPxPerSecondPerPx) * seconds;
    remainder_ += distance < 0 ? -speed : speed;
    const int step = int(remainder_);
    if (step == 0)
        return;
    remainder_ -= step;
    const QPoint at = page_->mapFromGlobal(anchor_);
    const QByteArray script =
        (QString::fromLatin1(ElementAtPointScript) +
         QString::fromLatin1(AutoScrollStepScript).arg(at.x()).arg(at.y()).arg(step))
            .toUtf8();
    webkit_web_view_evaluate_javascript(view_(), script.constData(), script.size(), KioskWorld,
                                        nullptr, nullptr, nullptr, nullptr);
}

bool AutoScroll::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick: {
        if (event->type() == QEvent::MouseButtonPress)
            Stop(); // a touch on any of the kiosk's own windows
        // Qt's text fields paste the X selection on a middle click, as the engine would.
        auto* mouse = static_cast<QMouseEvent*>(event);
        return mouse->button() == Qt::MiddleButton &&
               (watched->inherits("QLineEdit") || watched->inherits("QTextEdit") ||
                watched->inherits("QPlainTextEdit") || watched->inherits("QAbstractSpinBox"));
    }
    default:
        return false;
    }
}
