#include "app/IdleReset.h"

#include "app/WindowSet.h"
#include "core/VisitorPresence.h"
#include "platform/Platform.h"
#include "ui/HandlerBoundary.h"

#include <QScopeGuard>

IdleReset::IdleReset(Platform& platform, std::chrono::seconds after, QObject* parent)
    : QObject(parent), platform_(platform), after_(after) {
    timer_.setInterval(CheckInterval);
    connect(&timer_, &QTimer::timeout, this,
            [this] { RunHandler(platform_.desktop, [this] { Check(); }); });
    pausable_ = platform_.desktop.OnVisitorInput([this] {
        inputSinceLook_ = true;
        if (!timer_.isActive())
            timer_.start();
    });
    timer_.start();
}

IdleReset::~IdleReset() {
    // The desktop outlives the window set.
    platform_.desktop.OnVisitorInput({});
}

void IdleReset::Check() {
    inputSinceLook_ = false;
    const std::chrono::milliseconds idle = platform_.desktop.SinceLastInput();
    const std::chrono::milliseconds sinceLook(sinceLook_.isValid() ? sinceLook_.restart() : 0);
    if (!sinceLook_.isValid())
        sinceLook_.start();
    // Without input the idle time grows by the time between two looks; less means a touch.
    if (lastIdle_ && idle + ClockSlack < *lastIdle_ + sinceLook)
        visited_ = true;
    lastIdle_ = idle;
    if (visited_ && !resetting_ && VisitorPresence(idle, after_) == Presence::Gone)
        Reset();
    // Nobody has touched since the last reset (or the start), and no input came during this
    // look (a reset serves events): nothing to look for until the desktop tells of a touch.
    // The next look then finds the idle time gone back, however long the pause.
    if (pausable_ && !visited_ && !resetting_ && !inputSinceLook_)
        timer_.stop();
}

void IdleReset::Reset() {
    ResetOutcome outcome = ResetOutcome::Done;
    {
        // The reset serves events itself (while the engine clears its data), the timer's
        // included: a look meanwhile must not begin it again.
        resetting_ = true;
        const auto over = qScopeGuard([this] { resetting_ = false; });
        outcome = ResetForNextVisitor(platform_);
    }
    switch (outcome) {
    case ResetOutcome::Done:
        visited_ = false;
        return;
    case ResetOutcome::BoxClosed:
        // The box's loop ends once this handler has returned, and the handler that showed the
        // box finishes on the page it was for; the rest of the reset comes right after, not at
        // the next look (by then the idle time may say otherwise, or the page may have raised
        // its next box).
        resetting_ = true;
        QMetaObject::invokeMethod(
            this, [this] { RunHandler(platform_.desktop, [this] { Reset(); }); },
            Qt::QueuedConnection);
        return;
    }
}
