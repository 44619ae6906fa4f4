// The keys a held page button sends at each tick of its repeat timer.
#include "core/KeyRepeat.h"

#include <QtTest>

class TestKeyRepeat : public QObject {
    Q_OBJECT
private slots:
    void keysDueAtTick_data();
    void keysDueAtTick();
    void aHoldOnTimeGivesOneKeyPerInterval();
};

void TestKeyRepeat::keysDueAtTick_data() {
    QTest::addColumn<qint64>("heldMs");
    QTest::addColumn<int>("alreadySent");
    QTest::addColumn<int>("keys");
    // The first tick comes at the delay; a tick before it (a timer that fires early) still
    // sends the one key the tick stands for.
    QTest::newRow("early first tick") << qint64(0) << 0 << 1;
    QTest::newRow("just before the delay") << qint64(299) << 0 << 1;
    QTest::newRow("first tick on time") << qint64(300) << 0 << 1;
    QTest::newRow("second tick on time") << qint64(310) << 1 << 1;
    QTest::newRow("tick a little early") << qint64(309) << 1 << 1;
    // The engine starved the loop: the tick that gets through sends what fell due meanwhile.
    QTest::newRow("first tick 55 ms late") << qint64(355) << 0 << 6;
    QTest::newRow("late by three intervals") << qint64(340) << 2 << 3;
    QTest::newRow("ahead of the clock") << qint64(320) << 5 << 1;
    // A long stall (a modal box) ends in at most eight keys, and the count goes on from what
    // was really sent.
    QTest::newRow("long stall is capped") << qint64(1355) << 7 << 8;
    QTest::newRow("exactly the cap") << qint64(370) << 0 << 8;
    QTest::newRow("one over the cap") << qint64(380) << 0 << 8;
    QTest::newRow("after a capped tick") << qint64(1365) << 15 << 8;
    QTest::newRow("held for an hour") << qint64(3'600'000) << 359'960 << 8;
}

void TestKeyRepeat::keysDueAtTick() {
    QFETCH(qint64, heldMs);
    QFETCH(int, alreadySent);
    QFETCH(int, keys);
    QCOMPARE(KeyRepeat::KeysDueAtTick(heldMs, alreadySent), keys);
}

void TestKeyRepeat::aHoldOnTimeGivesOneKeyPerInterval() {
    // A timer that ticks on time through a one-second hold: the press's key, then one per
    // interval from the delay on.
    int sent = 0;
    for (qint64 at = KeyRepeat::RepeatDelayMs; at <= 1000; at += KeyRepeat::RepeatIntervalMs)
        sent += KeyRepeat::KeysDueAtTick(at, sent);
    QCOMPARE(1 + sent, 1 + 71);
    QCOMPARE(KeyRepeat::RepeatsDueAfter(1000), qint64(71));
}

QTEST_GUILESS_MAIN(TestKeyRepeat)
#include "test_key_repeat.moc"
