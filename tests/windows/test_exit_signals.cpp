// SIGTERM, SIGINT and SIGHUP end the kiosk through its exit button's path: the display mode is
// put back, then the application ends. By default they killed it where it stood; one that came
// before the handler (the start-up, the exit) still did.
#include "KioskFixture.h"
#include "StderrCapture.h"
#include "app/ExitSignals.h"
#include "app/WindowSet.h"
#include "shell/MainMenuWindow.h"

#include <QMessageBox>
#include <QTimer>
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
        ExitSignals exitSignals;
        exitSignals.EndThrough(k.fake->platform);

        StderrCapture err;
        QCOMPARE(std::raise(number), 0);
        // Nothing happens inside the handler: the event loop does it.
        QTRY_COMPARE_WITH_TIMEOUT(
            k.Log(), (QStringList{QStringLiteral("SetDisplayMode 1280x1024"), "Terminate"}), 5000);
        QVERIFY(!Form1->isVisible());
        QCOMPARE(err.Lines(), QStringList{QStringLiteral("kiosk: ended by signal %1").arg(number)});
    }

    // Before the windows exist there is no display mode to put back: the kiosk just ends.
    void signalBeforeTheWindowsJustEnds() {
        KioskFixture k;
        ExitSignals exitSignals;
        exitSignals.EndThrough(k.fake->platform);
        QCOMPARE(std::raise(SIGTERM), 0);
        QTRY_COMPARE_WITH_TIMEOUT(k.Log(), QStringList{QStringLiteral("Terminate")}, 5000);
    }

    // A signal that comes before anything reads it (before the application object, inside the
    // engine's start) is kept; it is told once, and the exit handed over later runs at once,
    // the display mode put back.
    void signalBeforeItIsReadIsKept() {
        CatchExitSignals();
        StderrCapture err;
        QCOMPARE(std::raise(SIGTERM), 0);
        ExitSignals exitSignals;
        QVERIFY(exitSignals.StopAsked());
        QVERIFY(exitSignals.StopAsked());

        KioskFixture k;
        k.fake->desktop.screenSize = QSize(1280, 1024);
        QVERIFY(k.Start());
        k.fake->log.Clear();
        exitSignals.EndThrough(k.fake->platform);
        QCOMPARE(k.Log(), (QStringList{QStringLiteral("SetDisplayMode 1280x1024"), "Terminate"}));
        // The byte the handler wrote is read too; it ends nothing twice.
        QTest::qWait(50);
        QCOMPARE(k.Log(), (QStringList{QStringLiteral("SetDisplayMode 1280x1024"), "Terminate"}));
        QCOMPARE(err.Lines(), QStringList{QStringLiteral("kiosk: ended by signal 15")});
    }

    // While the kiosk starts a signal only closes the box on screen (a settings error, an
    // exception during the window set's creation), so that the stop is not lost behind it.
    void signalDuringTheStartClosesTheBoxOnly() {
        ExitSignals exitSignals;
        StderrCapture err;
        QMessageBox box(QMessageBox::Critical, QString(), QStringLiteral("why"), QMessageBox::Ok);
        QTimer::singleShot(0, [] { std::raise(SIGTERM); });
        QCOMPARE(box.exec(), int(QMessageBox::Rejected));
        QVERIFY(exitSignals.StopAsked());
        QCOMPARE(err.Lines(), QStringList{QStringLiteral("kiosk: ended by signal 15")});
    }

    // A signal during the exit, after the event loop and its reader are gone, no longer kills
    // the kiosk (that was status 143): it is only noted.
    void signalDuringTheExitIsOnlyNoted() {
        StderrCapture err;
        { const ExitSignals exitSignals; }
        QCOMPARE(std::raise(SIGTERM), 0);
        QCOMPARE(std::raise(SIGHUP), 0);
        {
            ExitSignals next;
            QVERIFY(next.StopAsked());
        }
        QCOMPARE(err.Lines(), QStringList{QStringLiteral("kiosk: ended by signal 15")});
    }
};

QTEST_MAIN(ExitSignalsTest)
#include "test_exit_signals.moc"
