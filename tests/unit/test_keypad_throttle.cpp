// After five wrong confirmations in a row the keypad ignores confirmations for a delay that
// doubles with each further wrong one, from 30 s to 15 min; a right code ends the series.
#include "KeypadThrottle.h"

#include <QtTest>

#include <chrono>

namespace {

KeypadThrottle::Time At(double seconds) {
    return KeypadThrottle::Time(std::chrono::milliseconds(qRound64(seconds * 1000)));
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
        QTest::newRow("a right code ends the series")
            << "0w 1w 2w 3w 4w 34w 94r 95w 96w 97w 98w 99w 100i 128.9i 129w";
        QTest::newRow("a right code before the fifth ends the series too")
            << "0w 1w 2w 3w 4r 5w 6w 7w 8w 9r 10w";
        QTest::newRow("wrong ones far apart still count in a row")
            << "0w 600w 1200w 1800w 2400w 2401i 2429.9i 2430w";
        QTest::newRow("an ignored confirmation does not count")
            << "0w 1w 2w 3w 4w 5i 6i 7i 8i 9i 10i 34w 93.9i 94r 95w";
    }

    void visits() {
        QFETCH(QString, steps);

        KeypadThrottle throttle;
        for (const QString& step : steps.split(u' ')) {
            const KeypadThrottle::Time now = At(step.chopped(1).toDouble());
            const QChar kind = step.back();
            QVERIFY2(throttle.Accepts(now) == (kind != u'i'), qPrintable(step));
            if (kind == u'w')
                throttle.RecordWrong(now);
            else if (kind == u'r')
                throttle.RecordRight();
        }
    }

    // The delays themselves, from the fifth wrong confirmation on.
    void delays_data() {
        QTest::addColumn<int>("wrongInARow");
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
        QFETCH(int, wrongInARow);
        QFETCH(int, delaySeconds);

        KeypadThrottle throttle;
        KeypadThrottle::Time now = At(0);
        for (int i = 1; i < wrongInARow; ++i) {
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
    // gives. "now" is the time of the restart, in seconds; each row then tries a confirmation
    // at `probe` seconds and expects it accepted or not.
    void stateText_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<double>("now");
        QTest::addColumn<double>("probe");
        QTest::addColumn<bool>("accepted");

        const QByteArray five = "wrong 5\nuntil 34\n"; // the fifth wrong one at 4 s
        QTest::newRow("delay held after a restart") << five << 10.0 << 33.9 << false;
        QTest::newRow("delay over after a restart") << five << 10.0 << 34.0 << true;
        QTest::newRow("clock put back: the delay ends at the longest")
            << QByteArray("wrong 9\nuntil 100000\n") << 0.0 << 900.0 << true;
        QTest::newRow("clock put back: held before the longest")
            << QByteArray("wrong 9\nuntil 100000\n") << 0.0 << 899.0 << false;
        for (const char* corrupt :
             {"", "wrong 5\n", "wrong 5\nuntil 34", "wrong five\nuntil 34\n",
              "wrong -1\nuntil 34\n", "wrong 5\nuntil -34\n", "wrong 5\nuntil 34\nmore\n",
              "until 34\nwrong 5\n", "wrong 5\nuntil 99999999999999999999999\n", "\x00\x01\xff"})
            QTest::newRow(qPrintable(QStringLiteral("corrupt: %1")
                                         .arg(QString::fromLatin1(QByteArray(corrupt).toHex()))))
                << QByteArray(corrupt) << 10.0 << 10.0 << true;
    }

    void stateText() {
        QFETCH(QByteArray, text);
        QFETCH(double, now);
        QFETCH(double, probe);
        QFETCH(bool, accepted);
        const KeypadThrottle throttle = KeypadThrottle::FromText(
            std::string_view(text.constData(), size_t(text.size())), At(now));
        QCOMPARE(throttle.Accepts(At(probe)), accepted);
    }

    // Written and read back, a throttle goes on where it stood: the count in a row too (the
    // next wrong one doubles the delay), and a delay is never cut short by the whole seconds.
    void stateSurvivesItsText() {
        KeypadThrottle throttle;
        for (const double at : {0.0, 1.0, 2.0, 3.0, 4.5})
            throttle.RecordWrong(At(at));
        KeypadThrottle back = KeypadThrottle::FromText(throttle.ToText(), At(5));
        QVERIFY(!back.Accepts(At(34.4)));
        QVERIFY(back.Accepts(At(35)));
        back.RecordWrong(At(35));
        QVERIFY(!back.Accepts(At(94.9)));
        QVERIFY(back.Accepts(At(95)));

        throttle.RecordRight();
        QVERIFY(KeypadThrottle::FromText(throttle.ToText(), At(5)).Accepts(At(5)));
    }
};

QTEST_APPLESS_MAIN(TestKeypadThrottle)
#include "test_keypad_throttle.moc"
