#pragma once

#include <QColor>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <memory>

struct BannerFrames;

// Plays a loop of a movie's frames, captured once from the player, at the movie's frame rate
// in place of the banner's view: a picture shown for each frame, over the view's ground, and
// nothing done between two frames. It plays while it is shown and rests while hidden (the main
// menu covered), going on from the frame it was at.
class BannerReplay : public QWidget {
public:
    explicit BannerReplay(QWidget* parent);

    // Plays `frames` from the first, over `ground`.
    void Play(std::shared_ptr<const BannerFrames> frames, const QColor& ground);
    void Stop();
    // Whether frames are being shown one after the other now.
    bool Running() const { return timer_.isActive(); }
    std::shared_ptr<const BannerFrames> Frames() const { return frames_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void Resume();
    void NextFrame();

    std::shared_ptr<const BannerFrames> frames_;
    QColor ground_;
    QTimer timer_;
    QElapsedTimer clock_; // since the frame `from_` was shown
    qsizetype from_ = 0;
    qsizetype shown_ = 0;
};
