#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPoint>
#include <QTimer>

#include <functional>

class QWidget;
typedef struct _WebKitWebView WebKitWebView;
typedef struct _GdkEventButton GdkEventButton;

// Middle-click auto-scroll, which the engine does not have on Linux: anchored where the middle
// button went down, the page scrolls at a speed that grows with the pointer's distance from
// there, until the next touch anywhere, which does nothing else. A middle click never pastes
// (the X selection holds what an earlier visitor selected): not in the page, not in a text
// field of the kiosk's own.
class AutoScroll : public QObject {
public:
    // Scrolls what `page` shows, the view that `view` gives at each step.
    AutoScroll(QWidget* page, std::function<WebKitWebView*()> view);
    ~AutoScroll() override;

    bool Active() const { return timer_.isActive(); }
    void Stop() { timer_.stop(); }
    // A button pressed or released in the view: true when it is taken here and the engine
    // must not see it.
    bool Press(const GdkEventButton* event);
    bool Release(const GdkEventButton* event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Start(QPoint anchor);
    void Step();

    QWidget* page_;
    std::function<WebKitWebView*()> view_;
    QTimer timer_;
    QPoint anchor_; // screen coordinates
    QElapsedTimer sinceStep_;
    double remainder_ = 0;
    bool swallowRelease_ = false; // of the press that ended auto-scroll
};
