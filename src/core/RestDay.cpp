/*
 * Works out what one scheduler tick does from the countdown and time given; nothing is kept here,
 * so the caller must hold the returned countdown and carry out the step.
 */
#include "core/RestDay.h"

namespace RestDay {

QTime ClosingTime() {
    return QTime(17, 30, 0);
}

QString CountdownText(std::int32_t countdown) {
    return (countdown < 10 ? QStringLiteral("00:00:0") : QStringLiteral("00:00:")) +
           QString::number(countdown);
}

Step Tick(std::int32_t countdown, const QDateTime& now) {
    Step step;
    step.countdown = countdown;
    const int weekday = now.date().dayOfWeek();
    if (weekday == Qt::Saturday || weekday == Qt::Sunday) {
        if (countdown < CountdownStopped) {
            step.countdown = countdown - 1;
            step.noticeText = CountdownText(step.countdown);
            step.notice =
                step.countdown == ShowNoticeAt ? Notice::WrittenAndShown : Notice::Written;
            if (step.countdown == 0)
                ++step.shutdownCommands;
        }
    } else {
        step.rate = TickRate::Workday;
    }
    // Strictly later: 17:30:00.000 starts nothing, 17:30:00.001 does, on weekends too.
    if (now.time() > ClosingTime())
        ++step.shutdownCommands;
    return step;
}

} // namespace RestDay
