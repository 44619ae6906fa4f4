// Wrong confirmations count for 24 hours. Once five count, each wrong one is followed by a delay
// that doubles from 30 s to 15 min; a right code changes nothing, only time forgives. The state
// file keeps it across restarts, on the wall clock; the running throttle is on a monotonic one.
#include "secrets/KeypadThrottle.h"

#include <QtTest>

#include <chrono>

namespace {

using Throttle = KeypadThrottle;

std::chrono::milliseconds Ms(double seconds) {
    return std::chrono::milliseconds(qRound64(seconds * 1000));
}

Throttle::Time At(double seconds) {
    return Throttle::Time(Ms(seconds));
}

Throttle::WallTime Wall(double seconds) {
    return Throttle::WallTime(Ms(seconds));
}

constexpr double Day = 24 * 60 * 60;

// Plays `steps` on `throttle`: confirmations at a time in seconds, each "w" (checked, wrong),
// "r" (checked, right: nothing is recorded) or "i" (ignored, whatever was entered). The
// throttle must agree with every step.
void Play(Throttle& throttle, const QString& steps) {
    for (const QString& step : steps.split(u' ', Qt::SkipEmptyParts)) {
        const Throttle::Time now = At(step.chopped(1).toDouble());
        const QChar kind = step.back();
        QVERIFY2(throttle.Accepts(now) == (kind != u'i'), qPrintable(step));
        if (kind == u'w')
            throttle.RecordWrong(now);
    }
}

} // namespace

class TestKeypadThrottle : public QObject {
    Q_OBJECT

private slots:
    // Each row is a visit: confirmations at a time in seconds, each "w" (checked, wrong),
    // "r" (checked, right) or "i" (ignored, whatever was entered). The throttle must agree
    // with every step.
    void visits_data() {
        QTest::addColumn<QString>("steps");

        QTest::newRow("four wrong, then checked at once") << "0w 1w 2w 3w 4r";
        QTest::newRow("five wrong, then ignored for 30 s") << "0w 1w 2w 3w 4w 5i 33.9i 34w";
        QTest::newRow("a right code is ignored during the delay as well")
            << "0w 1w 2w 3w 4w 10i 20i 34r";
        QTest::newRow("each further wrong one doubles the delay")
            << "0w 1w 2w 3w 4w 34w 93.9i 94w 213.9i 214w 453.9i 454w";
        QTest::newRow("the delay stops growing at 15 min")
            << "0w 1w 2w 3w 4w 34w 94w 214w 454w 934w 1833.9i 1834w 2733.9i 2734w";
        // Four wrong, the exit code (the kiosk ends and comes back), four more: the fifth
        // of them is the ninth.
        QTest::newRow("a right code before the fifth keeps the count")
            << "0w 1w 2w 3w 4r 5w 6i 34.9i 35w 36i 94.9i 95w";
        QTest::newRow("a right code after a delay keeps the count")
            << "0w 1w 2w 3w 4w 34w 94r 95w 96i 214.9i 215w";
        QTest::newRow("wrong ones far apart still count")
            << "0w 600w 1200w 1800w 2400w 2401i 2429.9i 2430w";
        QTest::newRow("an ignored confirmation does not count")
            << "0w 1w 2w 3w 4w 5i 6i 7i 8i 9i 10i 34w 93.9i 94r 95w 96i 214.9i 215w";
        // A wrong one stops counting 24 h after it was made, one by one.
        QTest::newRow("the first wrong one counts for just under a day")
            << "0w 1w 2w 3w 86399w 86400i 86428.9i 86429w";
        QTest::newRow("time forgives the oldest first")
            << "0w 1w 2w 3w 86400w 86401w 86402w 86403w 86404w 86405i 86433.9i 86434w";
        QTest::newRow("a day after the longest delay, the series starts again")
            << "0w 1w 2w 3w 4w 34w 94w 214w 454w 934w 1834w 88235w 88236w 88237w 88238w "
               "88239w 88240i 88268.9i 88269w";
    }

    void visits() {
        QFETCH(QString, steps);
        Throttle throttle;
        Play(throttle, steps);
    }

    // The delays themselves, from the fifth wrong confirmation on.
    void delays_data() {
        QTest::addColumn<int>("counted");
        QTest::addColumn<int>("delaySeconds");
        QTest::newRow("fifth") << 5 << 30;
        QTest::newRow("sixth") << 6 << 60;
        QTest::newRow("seventh") << 7 << 120;
        QTest::newRow("eighth") << 8 << 240;
        QTest::newRow("ninth") << 9 << 480;
        QTest::newRow("tenth") << 10 << 900;
        QTest::newRow("fortieth") << 40 << 900;
        QTest::newRow("thousandth") << 1000 << 900;
    }

    void delays() {
        QFETCH(int, counted);
        QFETCH(int, delaySeconds);

        Throttle throttle;
        Throttle::Time now = At(0);
        for (int i = 1; i < counted; ++i) {
            throttle.RecordWrong(now);
            // Wait out any delay before the next try.
            now += KeypadThrottle::LongestDelay;
        }
        throttle.RecordWrong(now);
        QVERIFY(!throttle.Accepts(now + std::chrono::seconds(delaySeconds) -
                                  std::chrono::milliseconds(1)));
        QVERIFY(throttle.Accepts(now + std::chrono::seconds(delaySeconds)));
    }

    // The state file: what a throttle keeps across a restart, and what a file that is not ours
    // gives. The kiosk starts at `now` seconds, on both clocks; then the steps are played.
    void stateText_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<double>("now");
        QTest::addColumn<QString>("steps");

        // The fifth wrong one at 4 s; the sixth would be followed by 60 s.
        const QByteArray five =
            "until 34\nwrong at 0\nwrong at 1\nwrong at 2\nwrong at 3\nwrong at 4\n";
        QTest::newRow("delay held after a restart") << five << 10.0 << "33.9i 34w 35i 93.9i 94w";
        QTest::newRow("the count outlives the delay") << five << 100.0 << "100w 101i 159.9i 160w";
        QTest::newRow("wrong ones of a day ago are forgiven")
            << five << 86404.0 << "86404w 86405w 86406w 86407w 86408w 86409i";
        QTest::newRow("wrong ones in any order")
            << QByteArray("until 0\nwrong at 3\nwrong at 0\nwrong at 2\nwrong at 1\n") << 10.0
            << "10w 11i 39.9i 40w";
        QTest::newRow("forty wrong ones: the longest delay")
            << QByteArray("until 0\n") + QByteArray("wrong at 5\n").repeated(40) << 10.0
            << "10w 11i 909.9i 910w";
        QTest::newRow("a fresh throttle's text")
            << QByteArray("until 0\n") << 10.0 << "10w 11w 12w 13w 14w 15i";

        // The clock was put back since: the times are in the future.
        QTest::newRow("clock put back: wrong ones count from now")
            << QByteArray("until 0\nwrong at 50000\nwrong at 50001\nwrong at 50002\n"
                          "wrong at 50003\n")
            << 10.0 << "10w 11i 39.9i 40w 86410w 86411w 86412w 86413w 86414i";
        QTest::newRow("clock put back: the delay ends at the longest")
            << QByteArray("until 100000\nwrong at 99000\n") << 0.0 << "899i 900w 901w";
        QTest::newRow("clock put back: held before the longest")
            << QByteArray("until 100000\n") << 0.0 << "899i";

        // The version before kept a count in a row and the end of its delay: the count counts
        // from its last wrong one (the delay's start), or from now without a delay.
        QTest::newRow("before: four wrong, no delay yet")
            << QByteArray("wrong 4\nuntil 0\n") << 10.0 << "10w 11i 39.9i 40w";
        QTest::newRow("before: delay held after a restart")
            << QByteArray("wrong 5\nuntil 34\n") << 10.0 << "33.9i 34w 35i 93.9i 94w";
        QTest::newRow("before: a right code had ended the series")
            << QByteArray("wrong 0\nuntil 0\n") << 10.0 << "10w 11w 12w 13w 14w 15i";
        QTest::newRow("before: the count outlives the delay")
            << QByteArray("wrong 7\nuntil 1000\n") << 2000.0 << "2000w 2001i 2239.9i 2240w";
        QTest::newRow("before: a day ago") << QByteArray("wrong 7\nuntil 1000\n") << 90000.0
                                           << "90000w 90001w 90002w 90003w 90004w 90005i";
        QTest::newRow("before: clock put back, the delay ends at the longest")
            << QByteArray("wrong 9\nuntil 100000\n") << 0.0 << "899i 900w 901i 1799.9i 1800w";

        for (const char* corrupt :
             {"", "wrong 5\n", "wrong 5\nuntil 34", "wrong five\nuntil 34\n",
              "wrong -1\nuntil 34\n", "wrong 5\nuntil -34\n", "wrong 5\nuntil 34\nmore\n",
              "until 34\nwrong 5\n", "wrong 5\nuntil 99999999999999999999999\n", "\x00\x01\xff",
              "until 34\nwrong at 4", "until 34\nwrong at -4\n", "until 34\nwrong at four\n",
              "wrong at 4\nuntil 34\n", "until 34\nwrong at 4\nuntil 34\n"})
            QTest::newRow(qPrintable(QStringLiteral("corrupt: %1")
                                         .arg(QString::fromLatin1(QByteArray(corrupt).toHex()))))
                << QByteArray(corrupt) << 10.0 << "10w 11w 12w 13w 14w 15i";
    }

    void stateText() {
        QFETCH(QByteArray, text);
        QFETCH(double, now);
        QFETCH(QString, steps);
        Throttle throttle = Throttle::FromText(
            std::string_view(text.constData(), size_t(text.size())), At(now), Wall(now));
        Play(throttle, steps);
    }

    // Written and read back, a throttle goes on where it stood: its count too (the next wrong
    // one doubles the delay), and a delay is never cut short by the whole seconds. The second run
    // is on a monotonic clock of its own (the computer may have been restarted), whose 0 s is the
    // start; the wall clock may have been moved while the kiosk was stopped.
    void stateSurvivesItsText_data() {
        QTest::addColumn<double>("stopped");    // seconds
        QTest::addColumn<double>("clockMoved"); // seconds, put forward or back
        QTest::addColumn<QString>("steps");
        QTest::newRow("restarted at once") << 0.0 << 0.0 << "29.9i 30w 89.9i 90w";
        QTest::newRow("restarted a minute later") << 60.0 << 0.0 << "0w 1i 59.9i 60w";
        QTest::newRow("clock put forward an hour") << 0.0 << 3600.0 << "0w 1i 59.9i 60w";
        QTest::newRow("clock put forward a day: forgiven") << 0.0 << Day << "0w 1w 2w 3w 4w 5i";
        QTest::newRow("clock put back 8 h: the delay ends at the longest")
            << 0.0 << -8 * 3600.0 << "899.9i 900w 901i 959.9i 960w";
    }

    void stateSurvivesItsText() {
        QFETCH(double, stopped);
        QFETCH(double, clockMoved);
        QFETCH(QString, steps);
        const double wallAtStart = 1.8e9; // early 2027
        Throttle throttle;
        Play(throttle, QStringLiteral("0w 1w 2w 3w 4.5w"));
        const std::string text = throttle.ToText(At(5), Wall(wallAtStart + 5));
        Throttle back =
            Throttle::FromText(text, At(0), Wall(wallAtStart + 5 + stopped + clockMoved));
        Play(back, steps);
    }
};

QTEST_APPLESS_MAIN(TestKeypadThrottle)
#include "test_keypad_throttle.moc"
