#include "IdleReset.h"

#include "DesktopServices.h"
#include "HandlerBoundary.h"

IdleReset::IdleReset(DesktopServices& desktop, std::chrono::seconds after,
                     std::function<bool()> reset, QObject* parent)
    : QObject(parent), desktop_(desktop), after_(after), reset_(std::move(reset)) {
    timer_.setInterval(CheckInterval);
    connect(&timer_, &QTimer::timeout, this, [this] { RunHandler(desktop_, [this] { Check(); }); });
    timer_.start();
}

void IdleReset::Check() {
    if (desktop_.SinceLastInput() < after_) {
        done_ = false;
        return;
    }
    if (!done_)
        done_ = reset_();
}
