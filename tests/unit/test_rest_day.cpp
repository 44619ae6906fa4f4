// One tick of the rest-day scheduler: the countdown on a weekend, the workday rate and the
// closing time.
#include "core/RestDay.h"

#include <QtTest>

Q_DECLARE_METATYPE(RestDay::Notice)
Q_DECLARE_METATYPE(RestDay::TickRate)

class TestRestDay : public QObject {
    Q_OBJECT
private slots:
    void tick_data();
    void tick();
    void aRestDayCountsSixtyTicksToTheShutdown();
};

namespace {
const QDate Saturday(2026, 3, 7);
const QDate Sunday(2026, 3, 8);
const QDate Monday(2026, 3, 9);
const QDate Friday(2026, 3, 13);
const QTime Morning(9, 0, 0);
} // namespace

void TestRestDay::tick_data() {
    using RestDay::Notice;
    using RestDay::TickRate;
    QTest::addColumn<int>("countdown");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<int>("after");
    QTest::addColumn<Notice>("notice");
    QTest::addColumn<QString>("text");
    QTest::addColumn<TickRate>("rate");
    QTest::addColumn<int>("shutdowns");

    QTest::newRow("first weekend tick shows the notice")
        << 60 << QDateTime(Saturday, Morning) << 59 << Notice::WrittenAndShown << "00:00:59"
        << TickRate::Unchanged << 0;
    QTest::newRow("counting on Sunday") << 59 << QDateTime(Sunday, Morning) << 58 << Notice::Written
                                        << "00:00:58" << TickRate::Unchanged << 0;
    QTest::newRow("two digits down to ten")
        << 11 << QDateTime(Saturday, Morning) << 10 << Notice::Written << "00:00:10"
        << TickRate::Unchanged << 0;
    QTest::newRow("one digit from nine")
        << 10 << QDateTime(Saturday, Morning) << 9 << Notice::Written << "00:00:09"
        << TickRate::Unchanged << 0;
    QTest::newRow("zero starts the shutdown")
        << 1 << QDateTime(Saturday, Morning) << 0 << Notice::Written << "00:00:00"
        << TickRate::Unchanged << 1;
    QTest::newRow("zero after closing time: two shutdowns")
        << 1 << QDateTime(Sunday, QTime(17, 30, 1)) << 0 << Notice::Written << "00:00:00"
        << TickRate::Unchanged << 2;
    QTest::newRow("below zero it counts on, no shutdown")
        << 0 << QDateTime(Saturday, Morning) << -1 << Notice::Written << "00:00:0-1"
        << TickRate::Unchanged << 0;
    QTest::newRow("just below the stop it still counts")
        << 99 << QDateTime(Saturday, Morning) << 98 << Notice::Written << "00:00:98"
        << TickRate::Unchanged << 0;
    QTest::newRow("stopped at 100") << 100 << QDateTime(Saturday, Morning) << 100
                                    << Notice::Unchanged << "" << TickRate::Unchanged << 0;
    QTest::newRow("cancelled") << int(RestDay::CountdownCancelled) << QDateTime(Sunday, Morning)
                               << int(RestDay::CountdownCancelled) << Notice::Unchanged << ""
                               << TickRate::Unchanged << 0;
    QTest::newRow("cancelled, after closing time")
        << int(RestDay::CountdownCancelled) << QDateTime(Sunday, QTime(23, 0, 0))
        << int(RestDay::CountdownCancelled) << Notice::Unchanged << "" << TickRate::Unchanged << 1;
    QTest::newRow("workday: once a minute, countdown kept")
        << 60 << QDateTime(Monday, Morning) << 60 << Notice::Unchanged << "" << TickRate::Workday
        << 0;
    QTest::newRow("workday at closing time exactly")
        << 60 << QDateTime(Friday, QTime(17, 30, 0)) << 60 << Notice::Unchanged << ""
        << TickRate::Workday << 0;
    QTest::newRow("workday a second after closing time")
        << 60 << QDateTime(Friday, QTime(17, 30, 1)) << 60 << Notice::Unchanged << ""
        << TickRate::Workday << 1;
    QTest::newRow("a weekend starts at midnight")
        << 60 << QDateTime(Saturday, QTime(0, 0, 0)) << 59 << Notice::WrittenAndShown << "00:00:59"
        << TickRate::Unchanged << 0;
}

void TestRestDay::tick() {
    QFETCH(int, countdown);
    QFETCH(QDateTime, now);
    QFETCH(int, after);
    QFETCH(RestDay::Notice, notice);
    QFETCH(QString, text);
    QFETCH(RestDay::TickRate, rate);
    QFETCH(int, shutdowns);
    const RestDay::Step step = RestDay::Tick(countdown, now);
    QCOMPARE(step.countdown, after);
    QCOMPARE(step.notice, notice);
    QCOMPARE(step.noticeText, text);
    QCOMPARE(step.rate, rate);
    QCOMPARE(step.shutdownCommands, shutdowns);
}

void TestRestDay::aRestDayCountsSixtyTicksToTheShutdown() {
    std::int32_t countdown = RestDay::CountdownStart;
    int shown = 0;
    int shutdowns = 0;
    int ticks = 0;
    while (shutdowns == 0 && ticks < 100) {
        const RestDay::Step step =
            RestDay::Tick(countdown, QDateTime(Saturday, Morning).addSecs(ticks));
        countdown = step.countdown;
        shown += step.notice == RestDay::Notice::WrittenAndShown ? 1 : 0;
        shutdowns += step.shutdownCommands;
        ++ticks;
    }
    QCOMPARE(ticks, 60);
    QCOMPARE(shown, 1);
    QCOMPARE(countdown, 0);
}

QTEST_GUILESS_MAIN(TestRestDay)
#include "test_rest_day.moc"
