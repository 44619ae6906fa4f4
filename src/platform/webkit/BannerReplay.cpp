/*
 * Shows a captured loop one picture at a time, choosing each by elapsed time. Play and showEvent
 * lead to Resume, which restarts the clock; NextFrame then re-arms the single-shot timer until
 * Stop or hideEvent halts it.
 */
#include "platform/webkit/BannerReplay.h"

#include "platform/webkit/BannerScheme.h"

#include <QPainter>

#include <cmath>
#include <utility>

BannerReplay::BannerReplay(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &BannerReplay::NextFrame);
}

void BannerReplay::Play(std::shared_ptr<const BannerFrames> frames, const QColor& ground) {
    frames_ = std::move(frames);
    ground_ = ground;
    from_ = 0;
    shown_ = 0;
    update();
    if (isVisible())
        Resume();
}

void BannerReplay::Stop() {
    timer_.stop();
    frames_.reset();
}

void BannerReplay::Resume() {
    // NextFrame divides by the rate and the picture count unchecked; the negated test turns away
    // NaN too.
    if (!frames_ || frames_->pictures.isEmpty() || !(frames_->framesPerSecond > 0))
        return;
    // The clock restarts at zero, so counting from the shown frame leaves hidden time out.
    from_ = shown_;
    clock_.start();
    NextFrame();
}

void BannerReplay::NextFrame() {
    // The frame is the one due by the clock, so a late wake never makes the loop run slow.
    const double frameMs = 1000.0 / frames_->framesPerSecond;
    const auto elapsed = static_cast<double>(clock_.elapsed());
    const auto due = static_cast<qint64>(elapsed / frameMs);
    const qsizetype frame = (from_ + due) % frames_->pictures.size();
    if (frame != shown_) {
        shown_ = frame;
        update();
    }
    // At 25 frames a second with 95 ms elapsed, due is 2 and the wait 25 ms; rounding up avoids
    // waking just before frame 3.
    timer_.start(std::max(1, static_cast<int>(std::ceil((due + 1) * frameMs - elapsed))));
}

void BannerReplay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Qt does not clear an opaque-paint widget, so the ground must cover it all.
    painter.fillRect(rect(), ground_);
    if (!frames_ || frames_->pictures.isEmpty())
        return;
    const QImage& picture = frames_->pictures[shown_];
    // Drawn as the player drew it, pixel for pixel; a view since resized gets it stretched.
    if (picture.size() == size())
        painter.drawImage(0, 0, picture);
    else
        painter.drawImage(rect(), picture);
}

void BannerReplay::showEvent(QShowEvent*) {
    Resume();
}

void BannerReplay::hideEvent(QHideEvent*) {
    timer_.stop();
}
