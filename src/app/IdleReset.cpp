#include "app/IdleReset.h"

#include "app/WindowSet.h"
#include "core/VisitorPresence.h"
#include "platform/Platform.h"
#include "ui/HandlerBoundary.h"

#include <QScopeGuard>

#include <algorithm>

IdleReset::IdleReset(Platform& platform, std::chrono::seconds after, QObject* parent)
    : QObject(parent), platform_(platform), after_(after) {
    timer_.setInterval(CheckInterval);
    // A look long ahead (the rest of the limit) comes at its time: a coarse timer may come 5 %
    // of it late (9 s of 180), where looks once a second came within the second.
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this,
            [this] { RunHandler(platform_.desktop, [this] { Check(); }); });
    pausable_ = platform_.desktop.OnVisitorInput([this] {
        inputSinceLook_ = true;
        // A look a second after a touch sees it, as the looks once a second did; during a visit
        // the look already due finds the later input.
        if (!timer_.isActive())
            timer_.start(CheckInterval);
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
    // Where the desktop tells of input, the next look is the first one that can find something.
    if (!pausable_)
        return;
    if (visited_ && !resetting_) {
        // A visit: the reset cannot be due before the idle time reaches the limit; a touch
        // meanwhile puts it later, which that look finds, and waits again for the rest.
        timer_.start(std::max<std::chrono::milliseconds>(CheckInterval, after_ - idle));
    } else if (resetting_ || inputSinceLook_) {
        // A reset under way, or input during this look (a reset serves events): looked at as
        // before.
        timer_.start(CheckInterval);
    } else {
        // Nobody has touched since the last reset (or the start): nothing to look for until the
        // desktop tells of a touch. The next look then finds the idle time gone back, however
        // long the pause.
        timer_.stop();
    }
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
