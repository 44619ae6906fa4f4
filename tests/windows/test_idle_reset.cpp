// The idle reset on the fake platform: after IdleResetSeconds without a touch the kiosk is back at
// its main menu and has forgotten the visit.
#include "KioskFixture.h"
#include "StderrCapture.h"
#include "app/IdleReset.h"
#include "app/WindowSet.h"
#include "catalogue/ProcedureCatalogue.h"
#include "content/ProcedureWindow.h"
#include "content/WebWindow.h"
#include "operator/ExitKeypad.h"
#include "shell/MainMenuWindow.h"
#include "shell/RestDayNotice.h"
#include "ui/KioskForm.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QtTest>

#include <utility>

using namespace std::chrono_literals;

namespace {

QStringList Shown() {
    QStringList names;
    for (const KioskForm* form : KioskForm::StackingOrder())
        names << form->objectName();
    return names;
}

// The idle reset sees a touch: the display's idle time goes back between two looks.
void TouchSeen(KioskFixture& k) {
    IdleReset* idle = WindowSetIdleReset();
    k.fake->desktop.sinceLastInput = 10s;
    idle->Check();
    k.fake->desktop.sinceLastInput = 0s;
    idle->Check();
}

// A visit: the catalogue, a procedure page, a government site, the keypad with two digits.
void Visit(KioskFixture& k) {
    Form1->SpeedButton7Click();
    Form4->EntryClick(Form4->Entries.front());
    Form1->SpeedButton5Click();
    Form2->SpeedButton9Click();
    Form26->Button2Click();
    Form26->Button3Click();
    QCOMPARE(Shown().last(), QStringLiteral("Form26"));
    k.fake->log.Clear();
}

} // namespace

class IdleResetTest : public QObject {
    Q_OBJECT
private slots:
    void afterTheIdleTimeTheVisitIsForgotten();
    void oncePerStretchWithoutInput();
    void notBeforeAnyoneTouchedTheKiosk();
    void aBoxStillUpIsClosedFirst();
    void aPageAskingAgainAndAgainCannotHoldTheReset();
    void aLookDuringTheResetBeginsNoOther();
    void theRestDayNoticeStays();
    void runsFromTheEventLoop();
    void looksOnlyWhenSomethingCanBeDue();
    void offUnlessASettingAsks();
};

void IdleResetTest::afterTheIdleTimeTheVisitIsForgotten() {
    KioskFixture k;
    k.settings.IdleResetSeconds = 180;
    QVERIFY(k.Start());
    IdleReset* idle = WindowSetIdleReset();
    QVERIFY(idle);
    TouchSeen(k);
    Visit(k);

    k.fake->desktop.sinceLastInput = 179s;
    idle->Check();
    QVERIFY(k.Log().isEmpty());
    QCOMPARE(Shown().last(), QStringLiteral("Form26"));

    StderrCapture err;
    k.fake->desktop.sinceLastInput = 180s;
    idle->Check();
    QCOMPARE(Shown(), QStringList{QStringLiteral("Form1")});
    QVERIFY(!Form4->isVisible());
    QCOMPARE(Form26->EnteredCode, QString());
    QCOMPARE(Form26->Label1->text(), QString());
    const QString blank = k.settings.BlankPage();
    QCOMPARE(k.Log(), (QStringList{
                          QStringLiteral("ClearBrowsingData"),
                          QStringLiteral("ForgetVisitorInput"),
                          QStringLiteral("Navigate Form2 ") + blank,
                          QStringLiteral("Navigate Form3 ") + blank,
                          QStringLiteral("Navigate Form6 ") + blank,
                          QStringLiteral("Navigate Form1 /opt/kiosk/循环播放.swf"),
                      }));
    QCOMPARE(Form2->NavigateTarget, blank);
    QCOMPARE(err.Lines(), QStringList{QStringLiteral(
                              "kiosk: no touch for 180 s: back to the main menu, browsing data "
                              "cleared")});
}

void IdleResetTest::oncePerStretchWithoutInput() {
    KioskFixture k;
    k.settings.IdleResetSeconds = 60;
    QVERIFY(k.Start());
    IdleReset* idle = WindowSetIdleReset();
    TouchSeen(k);
    k.fake->log.Clear();

    k.fake->desktop.sinceLastInput = 60s;
    idle->Check();
    QCOMPARE(k.Log().count(QStringLiteral("ClearBrowsingData")), 1);
    // Nobody came: nothing more to forget, and the pages are not loaded again and again.
    for (auto since : {61s, 300s, 3600s}) {
        k.fake->desktop.sinceLastInput = since;
        idle->Check();
    }
    QCOMPARE(k.Log().count(QStringLiteral("ClearBrowsingData")), 1);

    // The next visitor touches, then leaves.
    k.fake->desktop.sinceLastInput = 2s;
    idle->Check();
    k.fake->desktop.sinceLastInput = 60s;
    idle->Check();
    QCOMPARE(k.Log().count(QStringLiteral("ClearBrowsingData")), 2);
}

void IdleResetTest::notBeforeAnyoneTouchedTheKiosk() {
    KioskFixture k;
    k.settings.IdleResetSeconds = 60;
    QVERIFY(k.Start());
    k.fake->log.Clear();
    // The display has been idle since it started, a moment before the kiosk: its idle time
    // only grows.
    for (auto since : {1s, 2s, 30s, 60s, 61s, 3600s}) {
        k.fake->desktop.sinceLastInput = since;
        WindowSetIdleReset()->Check();
    }
    QVERIFY(k.Log().isEmpty());
}

void IdleResetTest::aBoxStillUpIsClosedFirst() {
    KioskFixture k;
    k.settings.IdleResetSeconds = 60;
    QVERIFY(k.Start());
    IdleReset* idle = WindowSetIdleReset();
    TouchSeen(k);
    Visit(k);

    QDialog box;
    box.setWindowModality(Qt::ApplicationModal);
    box.show();
    // The handler that showed the box goes on once it has gone: input of its own (a click at
    // the corner) that a display may count as a touch.
    QObject::connect(&box, &QDialog::finished, [&k] { k.fake->desktop.sinceLastInput = 0s; });
    k.fake->desktop.sinceLastInput = 60s;
    idle->Check();
    // The box goes; the handler that opened it finishes on the page it was for.
    QVERIFY(!box.isVisible());
    QVERIFY(k.Log().isEmpty());
    QCOMPARE(Shown().last(), QStringLiteral("Form26"));
    // Then the reset goes on by itself, whatever the idle time says by now.
    QTRY_COMPARE_WITH_TIMEOUT(Shown(), QStringList{QStringLiteral("Form1")}, 5000);
    QCOMPARE(k.Log().value(0), QStringLiteral("ClearBrowsingData"));
}

// The visitor leaves with a page open that asks for a refused window every little while. The
// reset closes the notice the page is waiting on and completes; the page's further requests,
// with nobody there, raise no notice that would hold the next reset.
void IdleResetTest::aPageAskingAgainAndAgainCannotHoldTheReset() {
    KioskFixture k;
    k.settings.IdleResetSeconds = 60;
    QVERIFY(k.Start());
    TouchSeen(k);
    Form1->SpeedButton5Click();
    FakeBrowserControl* page = k.Browser(QStringLiteral("Form2"));
    FakeDesktopServices& desktop = k.fake->desktop;
    int notices = 0;
    desktop.whileNoticeShown = [&] {
        ++notices;
        // The visitor has gone; the notice waits in its own loop, as the real one does.
        desktop.sinceLastInput = 60s;
        QDialog box;
        box.setWindowModality(Qt::ApplicationModal);
        box.exec();
    };
    QTimer asking;
    asking.setInterval(50);
    QObject::connect(&asking, &QTimer::timeout, [page] { page->RaiseNewWindow2(); });
    desktop.sinceLastInput = 5s;
    asking.start();
    QTRY_COMPARE_WITH_TIMEOUT(Shown(), QStringList{QStringLiteral("Form1")}, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(k.Log().contains(QStringLiteral("ClearBrowsingData")), 5000);
    asking.stop();
    QCOMPARE(notices, 1);
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
}

// The engine's data are cleared while events are served: the next look at the idle time comes
// in the middle of the reset, and must not begin it a second time.
void IdleResetTest::aLookDuringTheResetBeginsNoOther() {
    KioskFixture k;
    k.settings.IdleResetSeconds = 60;
    QVERIFY(k.Start());
    IdleReset* idle = WindowSetIdleReset();
    TouchSeen(k);
    Visit(k);
    bool looked = false;
    k.fake->browsers.whileClearing = [&] {
        if (std::exchange(looked, true))
            return;
        k.fake->desktop.sinceLastInput = 61s;
        idle->Check();
    };
    StderrCapture err;
    k.fake->desktop.sinceLastInput = 60s;
    idle->Check();
    QCOMPARE(k.Log().count(QStringLiteral("ClearBrowsingData")), 1);
    QCOMPARE(err.Lines(QStringLiteral("kiosk: no touch for")).size(), 1);
}

void IdleResetTest::theRestDayNoticeStays() {
    KioskFixture k;
    k.settings.IdleResetSeconds = 60;
    QVERIFY(k.Start());
    IdleReset* idle = WindowSetIdleReset();
    TouchSeen(k);
    Form1->SpeedButton5Click();
    Form9->ShowInFront();
    k.fake->desktop.sinceLastInput = 60s;
    idle->Check();
    // The operator's shutdown countdown is no trace of a visitor.
    QCOMPARE(Shown(), (QStringList{QStringLiteral("Form1"), QStringLiteral("Form9")}));
}

void IdleResetTest::runsFromTheEventLoop() {
    KioskFixture k;
    k.settings.IdleResetSeconds = 60;
    QVERIFY(k.Start());
    TouchSeen(k);
    Form1->SpeedButton5Click();
    k.fake->desktop.sinceLastInput = 61s;
    QTRY_COMPARE_WITH_TIMEOUT(Shown(), QStringList{QStringLiteral("Form1")}, 5000);
}

// A display that tells of input as it comes: a look comes only when it can find something. None
// while nobody has touched since the start or the last reset; one a second after a touch; then
// none until the idle time can have reached the limit, where the reset comes as before.
void IdleResetTest::looksOnlyWhenSomethingCanBeDue() {
    KioskFixture k;
    k.settings.IdleResetSeconds = 60;
    FakeDesktopServices& desktop = k.fake->desktop;
    desktop.tellsOfInput = true;
    QVERIFY(k.Start());
    IdleReset* idle = WindowSetIdleReset();
    // Idle since the start: the first look finds nothing to wait for.
    desktop.sinceLastInput = 30s;
    QTRY_VERIFY_WITH_TIMEOUT(!idle->Looking(), 5000);
    // The timer's look a second after a touch, however long the pause before it.
    const auto touchSeen = [&] {
        desktop.sinceLastInput = 0s;
        desktop.InputCame();
        QVERIFY(idle->Looking());
        QVERIFY(idle->NextLookIn() <= IdleReset::CheckInterval);
        const int reads = desktop.idleTimeReads;
        QTRY_VERIFY_WITH_TIMEOUT(desktop.idleTimeReads > reads, 5000);
    };

    for (int visit = 1; visit <= 2; ++visit) {
        touchSeen();
        QVERIFY(!QTest::currentTestFailed());
        Form1->SpeedButton5Click();
        QVERIFY(idle->NextLookIn() > 50s);
        // That look finds a later touch: the rest of the limit from it.
        desktop.sinceLastInput = 20s;
        idle->Check();
        QVERIFY(idle->NextLookIn() > 35s && idle->NextLookIn() <= 40s);
        QCOMPARE(Shown().last(), QStringLiteral("Form2"));
        desktop.sinceLastInput = 60s;
        idle->Check();
        QCOMPARE(Shown(), QStringList{QStringLiteral("Form1")});
        QCOMPARE(k.Log().count(QStringLiteral("ClearBrowsingData")), visit);
        QVERIFY(!idle->Looking());
    }

    // A touch while the reset serves events is a visit of its own.
    touchSeen();
    QVERIFY(!QTest::currentTestFailed());
    Form1->SpeedButton5Click();
    k.fake->browsers.whileClearing = [&] {
        desktop.sinceLastInput = 0s;
        desktop.InputCame();
    };
    desktop.sinceLastInput = 60s;
    idle->Check();
    k.fake->browsers.whileClearing = nullptr;
    QCOMPARE(k.Log().count(QStringLiteral("ClearBrowsingData")), 3);
    QVERIFY(idle->Looking());
    const int reads = desktop.idleTimeReads;
    QTRY_VERIFY_WITH_TIMEOUT(desktop.idleTimeReads > reads, 5000);
    Form1->SpeedButton5Click();
    desktop.sinceLastInput = 60s;
    idle->Check();
    QCOMPARE(k.Log().count(QStringLiteral("ClearBrowsingData")), 4);
}

void IdleResetTest::offUnlessASettingAsks() {
    KioskFixture k;
    QCOMPARE(k.settings.IdleResetSeconds, 0);
    QVERIFY(k.Start());
    QCOMPARE(WindowSetIdleReset(), nullptr);
}

QTEST_MAIN(IdleResetTest)
#include "test_idle_reset.moc"
