// SIGTERM, SIGINT and SIGHUP end the kiosk through its exit button's path: the display mode is
// put back, then the application ends. By default they killed it where it stood.
#include "ExitSignals.h"
#include "KioskFixture.h"
#include "MainMenuWindow.h"
#include "StderrCapture.h"
#include "WindowSet.h"

#include <QtTest>

#include <csignal>

class ExitSignalsTest : public QObject {
    Q_OBJECT
private slots:
    void signalEndsAsTheExitButtonDoes_data() {
        QTest::addColumn<int>("number");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGHUP") << int(SIGHUP);
    }

    void signalEndsAsTheExitButtonDoes() {
        QFETCH(int, number);
        KioskFixture k;
        k.fake->desktop.screenSize = QSize(1280, 1024);
        QVERIFY(k.Start());
        k.fake->log.Clear();
        const ExitSignals exitSignals([&k] { EndAsFromTheExitButton(k.fake->platform); });

        StderrCapture err;
        QCOMPARE(std::raise(number), 0);
        // Nothing happens inside the handler: the event loop does it.
        QTRY_COMPARE_WITH_TIMEOUT(
            k.Log(), (QStringList{QStringLiteral("SetDisplayMode 1280x1024"), "Terminate"}), 5000);
        QVERIFY(!Form1->isVisible());
        QVERIFY(err.Lines().contains(QStringLiteral("kiosk: ended by signal %1").arg(number)));
    }

    // Before the windows exist there is no display mode to put back: the kiosk just ends.
    void signalBeforeTheWindowsJustEnds() {
        KioskFixture k;
        const ExitSignals exitSignals([&k] { EndAsFromTheExitButton(k.fake->platform); });
        QCOMPARE(std::raise(SIGTERM), 0);
        QTRY_COMPARE_WITH_TIMEOUT(k.Log(), QStringList{QStringLiteral("Terminate")}, 5000);
    }
};

QTEST_MAIN(ExitSignalsTest)
#include "test_exit_signals.moc"
