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
    const std::chrono::milliseconds idle = desktop_.SinceLastInput();
    const std::chrono::milliseconds sinceLook(sinceLook_.isValid() ? sinceLook_.restart() : 0);
    if (!sinceLook_.isValid())
        sinceLook_.start();
    // Without input the idle time grows by the time between two looks; less means a touch.
    if (lastIdle_ && idle + ClockSlack < *lastIdle_ + sinceLook)
        visited_ = true;
    lastIdle_ = idle;
    if (visited_ && idle >= after_ && reset_())
        visited_ = false;
}
