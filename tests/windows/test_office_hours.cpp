// The office's hours on the fake platform, the clock passed in: the kiosk put back for the next
// visitor and the screen dark at the end of the hours, the touch that lights it swallowed, dark
// again after WakeMinutes, lit at the opening; a power-off that leaves the next wake time; the
// nightly restart only when nobody is at the kiosk.
#include "KioskFixture.h"
#include "StderrCapture.h"
#include "app/OfficeHoursControl.h"
#include "app/WindowSet.h"
#include "catalogue/ProcedureCatalogue.h"
#include "core/KioskMetrics.h"
#include "shell/MainMenuWindow.h"

#include <QFile>
#include <QTimeZone>
#include <QtTest>

using namespace std::chrono_literals;

namespace {

const QTimeZone Shanghai("Asia/Shanghai");

QDateTime At(const char* isoLocal) {
    const QDateTime local = QDateTime::fromString(QString::fromLatin1(isoLocal), Qt::ISODate);
    return QDateTime(local.date(), local.time(), Shanghai);
}

OfficeHours Hours(const char* text) {
    return std::get<OfficeHours>(OfficeHours::Parse(QString::fromLatin1(text)));
}

// The kiosk with office hours 08:00-17:30 on the fake platform and a clock the test sets.
struct Office {
    explicit Office(OffHoursAction action = OffHoursAction::ScreenOff) {
        if (!k.Start())
            qFatal("the window set did not start");
        k.settings.Hours = Hours("08:00-17:30");
        k.settings.OffHours = action;
        k.settings.WakeMinutes = 10;
        KioskMetrics::Instance().Reset();
    }
    // The control on the real window set, as the kiosk starts it.
    OfficeHoursControl& Control() {
        if (!control)
            control.reset(StartOfficeHours(k.fake->platform, [this] { return now; }));
        return *control;
    }
    void CheckAt(const char* isoLocal) {
        now = At(isoLocal);
        Control().Check();
    }
    KioskFixture k;
    QDateTime now = At("2026-12-21T16:00:00"); // a Monday
    std::unique_ptr<OfficeHoursControl> control;
};

} // namespace

class OfficeHoursTest : public QObject {
    Q_OBJECT
private slots:
    void theEndOfTheHoursForgetsTheVisitAndDarkens();
    void theWakingTouchDoesNothingElse_data();
    void theWakingTouchDoesNothingElse();
    void darkAgainAfterWakeMinutesAndLitAtTheOpening();
    void aStartOutsideTheHoursDarkensAndNeverShutsDown();
    void powerOffLeavesTheNextOpeningForTheClock();
    void theNightlyRestartWaitsForAQuietKiosk();
};

void OfficeHoursTest::theEndOfTheHoursForgetsTheVisitAndDarkens() {
    Office o;
    o.CheckAt("2026-12-21T17:29:59");
    QTest::mouseClick(Form1->SpeedButton7, Qt::LeftButton);
    QVERIFY(Form4->isVisible());
    QCOMPARE(o.Control().Screen(), ScreenPower::On);
    QVERIFY(KioskMetrics::Instance().Snapshot().screenShouldBeOn);
    o.k.fake->log.Clear();

    StderrCapture err;
    o.CheckAt("2026-12-21T17:30:00");
    QVERIFY(!Form4->isVisible());
    QVERIFY(o.k.Log().contains(QStringLiteral("ClearBrowsingData")));
    QCOMPARE(o.k.Log().last(), QStringLiteral("SetScreenPower off"));
    QCOMPARE(o.k.fake->desktop.screenPower, ScreenPower::Off);
    QVERIFY(o.Control().Cover()->isVisible());
    QVERIFY(!KioskMetrics::Instance().Snapshot().screenShouldBeOn);
    QCOMPARE(KioskMetrics::Instance().Snapshot().officeCloses, 0.0);
    QCOMPARE(KioskMetrics::Instance().Snapshot().officeOpens,
             double(At("2026-12-22T08:00:00").toSecsSinceEpoch()));
    QCOMPARE(err.Lines(),
             (QStringList{QStringLiteral("kiosk: outside the office hours: back to the main "
                                         "menu, browsing data cleared"),
                          QStringLiteral("kiosk: outside the office hours: screen off until "
                                         "2026-12-22 08:00 CST")}));
    // Later looks the same evening change nothing.
    o.k.fake->log.Clear();
    o.CheckAt("2026-12-21T19:00:00");
    QVERIFY(o.k.Log().isEmpty());
}

void OfficeHoursTest::theWakingTouchDoesNothingElse_data() {
    QTest::addColumn<bool>("touchScreen"); // a touch sequence; else the pointer it emulates
    QTest::newRow("mouse press and release") << false;
    QTest::newRow("touch begin and end") << true;
}

void OfficeHoursTest::theWakingTouchDoesNothingElse() {
    QFETCH(bool, touchScreen);
    Office o;
    o.CheckAt("2026-12-21T17:00:00");
    o.CheckAt("2026-12-21T18:00:00");
    QCOMPARE(o.Control().Screen(), ScreenPower::Off);
    // Nobody sees the banner under the cover: it rests.
    QWidget* banner = Form1->CppWebBrowser1->Widget();
    QVERIFY(!banner->isVisible());
    o.k.fake->log.Clear();

    SpeedButton* catalogue = Form1->SpeedButton7;
    if (touchScreen) {
        QPointingDevice* device = QTest::createTouchDevice();
        const QPoint at = catalogue->rect().center();
        QTest::touchEvent(catalogue, device).press(0, at, catalogue);
        QCOMPARE(o.Control().Screen(), ScreenPower::On);
        QTest::touchEvent(catalogue, device).move(0, at + QPoint(2, 2), catalogue);
        QTest::touchEvent(catalogue, device).release(0, at, catalogue);
    } else {
        QTest::mousePress(catalogue, Qt::LeftButton);
        QCOMPARE(o.Control().Screen(), ScreenPower::On);
        QTest::mouseRelease(catalogue, Qt::LeftButton);
    }
    // Lit, and nothing else: no window opened, no page loaded; the banner plays again.
    QCOMPARE(o.k.Log(), QStringList{QStringLiteral("SetScreenPower on")});
    QVERIFY(!Form4->isVisible());
    QVERIFY(!o.Control().Cover()->isVisible());
    QVERIFY(banner->isVisible());
    // The next touch is a visitor's like any other.
    QTest::mouseClick(catalogue, Qt::LeftButton);
    QVERIFY(Form4->isVisible());
    // The screen stays on through the visit, whose hours are still over.
    o.CheckAt("2026-12-21T18:01:00");
    QCOMPARE(o.Control().Screen(), ScreenPower::On);
    QVERIFY(!KioskMetrics::Instance().Snapshot().screenShouldBeOn);
}

void OfficeHoursTest::darkAgainAfterWakeMinutesAndLitAtTheOpening() {
    Office o;
    o.CheckAt("2026-12-21T17:00:00");
    o.CheckAt("2026-12-21T18:00:00");
    QTest::mouseClick(Form1->SpeedButton7, Qt::LeftButton);
    QTest::mouseClick(Form1->SpeedButton7, Qt::LeftButton);
    QVERIFY(Form4->isVisible());
    o.k.fake->log.Clear();

    o.k.fake->desktop.sinceLastInput = 9min + 59s;
    o.CheckAt("2026-12-21T18:10:00");
    QVERIFY(o.k.Log().isEmpty());
    o.k.fake->desktop.sinceLastInput = 10min;
    o.CheckAt("2026-12-21T18:10:05");
    // Put back for the next visitor, then dark.
    QVERIFY(!Form4->isVisible());
    QVERIFY(o.k.Log().contains(QStringLiteral("ClearBrowsingData")));
    QCOMPARE(o.k.Log().last(), QStringLiteral("SetScreenPower off"));
    QCOMPARE(o.Control().Screen(), ScreenPower::Off);
    // The main menu is in front again, under the cover, and its banner rests.
    QTRY_COMPARE(KioskForm::FrontWindow(), Form1);
    QWidget* banner = Form1->CppWebBrowser1->Widget();
    QVERIFY(!banner->isVisible());

    // Dark through the night, lit by itself at the opening, without a touch. (Input a moment
    // ago holds the nightly restart off, which has a test of its own.)
    o.k.fake->log.Clear();
    o.k.fake->desktop.sinceLastInput = 1min;
    o.CheckAt("2026-12-22T07:59:59");
    QVERIFY(o.k.Log().isEmpty());
    o.CheckAt("2026-12-22T08:00:00");
    QCOMPARE(o.k.Log(), QStringList{QStringLiteral("SetScreenPower on")});
    QVERIFY(!o.Control().Cover()->isVisible());
    QVERIFY(banner->isVisible());
    QVERIFY(KioskMetrics::Instance().Snapshot().screenShouldBeOn);
    // Known ahead: tonight's closing, tomorrow's opening.
    QCOMPARE(KioskMetrics::Instance().Snapshot().officeCloses,
             double(At("2026-12-22T17:30:00").toSecsSinceEpoch()));
    QCOMPARE(KioskMetrics::Instance().Snapshot().officeOpens,
             double(At("2026-12-23T08:00:00").toSecsSinceEpoch()));
    // And a touch in the hours is a visitor's.
    QTest::mouseClick(Form1->SpeedButton7, Qt::LeftButton);
    QVERIFY(Form4->isVisible());
}

void OfficeHoursTest::aStartOutsideTheHoursDarkensAndNeverShutsDown() {
    Office o(OffHoursAction::PowerOff);
    o.k.fake->log.Clear();
    // Started at night (the nightly restart, or the PC switched on by hand).
    o.CheckAt("2026-12-21T22:00:00");
    QVERIFY(!o.k.Log().join(QLatin1Char('\n')).contains(QStringLiteral("RunCommand")));
    QCOMPARE(o.k.Log().last(), QStringLiteral("SetScreenPower off"));
}

void OfficeHoursTest::powerOffLeavesTheNextOpeningForTheClock() {
    Office o(OffHoursAction::PowerOff);
    const QString wakeFile = OfficeHoursControl::WakeAlarmFilePath();
    QVERIFY(wakeFile.startsWith(o.k.state.path()));
    o.now = At("2026-12-25T17:00:00"); // a Friday
    o.Control().Check();
    o.k.fake->log.Clear();

    StderrCapture err;
    o.CheckAt("2026-12-25T17:30:00");
    // Put back and dark first, as with screen-off, should the shutdown fail.
    QVERIFY(o.k.Log().contains(QStringLiteral("ClearBrowsingData")));
    QCOMPARE(o.k.Log().mid(o.k.Log().size() - 2),
             (QStringList{QStringLiteral("SetScreenPower off"),
                          QStringLiteral("RunCommand systemctl poweroff")}));
    QFile file(wakeFile);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Monday's opening, as seconds since the epoch.
    QCOMPARE(file.readAll(),
             QByteArray::number(At("2026-12-28T08:00:00").toSecsSinceEpoch()) + '\n');
    QCOMPARE(err.Lines().last(),
             QStringLiteral("kiosk: office hours over: shutting down (ShutdownCommand); wake "
                            "time 2026-12-28 08:00 CST left in %1 for the real-time clock")
                 .arg(wakeFile));
}

void OfficeHoursTest::theNightlyRestartWaitsForAQuietKiosk() {
    Office o;
    o.CheckAt("2026-12-21T18:00:00");
    StderrCapture err;
    const auto restarts = [&err] {
        return err.Lines().count(QStringLiteral(
            "kiosk: nightly restart (MaintenanceTime 03:00): the kiosk starts afresh"));
    };
    // A visitor touched a minute before: not now, and not at the next look either.
    o.k.fake->desktop.sinceLastInput = 1min;
    for (const char* at : {"2026-12-22T02:59:59", "2026-12-22T03:00:00", "2026-12-22T03:04:00"})
        o.CheckAt(at);
    QCOMPARE(restarts(), 0);
    QVERIFY(Form1->isVisible());
    // Five minutes later, nobody there: the kiosk ends as its exit button does (status 0, and
    // its session starts it afresh).
    o.k.fake->desktop.sinceLastInput = 6min;
    o.CheckAt("2026-12-22T03:04:59");
    QCOMPARE(restarts(), 0);
    o.CheckAt("2026-12-22T03:05:00");
    QCOMPARE(restarts(), 1);
    QVERIFY(!Form1->isVisible());
    // Once a night.
    o.CheckAt("2026-12-22T03:30:00");
    QCOMPARE(restarts(), 1);
}

QTEST_MAIN(OfficeHoursTest)
#include "test_office_hours.moc"
