// The main menu: its destinations, the exit button, its layout and the rest-day scheduler.
#include "KioskFixture.h"
#include "StderrCapture.h"
#include "app/WindowSet.h"
#include "content/InformationWindow.h"
#include "content/ProcedureWindow.h"
#include "core/DateText.h"
#include "shell/MainMenuWindow.h"
#include "shell/RestDayNotice.h"
#include "ui/KioskForm.h"
#include "ui/SpeedButton.h"

#include <QLabel>
#include <QtTest>

// Drives the kiosk's main menu window and the rest-day scheduler through a fixture whose platform
// is a fake that records what it is asked to do. Each test builds its own KioskFixture, adjusts
// settings or the fake desktop before Start() where start-up has to see them, then touches a
// button or calls RestDayTick() with a chosen time. Results are read from the ordered log, the
// front window's name and the state of the global forms. Because logs are compared whole, tests
// clear the log after Start() when start-up entries would get in the way.
class MainMenuTest : public QObject {
    Q_OBJECT
private slots:
    void destinations_data();
    void destinations();
    void exitRestoresDisplayThenEnds();
    void aSignalsEndIsNotTheExitButtons();
    void exitPutsBackThePrimaryOutputsOwnMode();
    void layout_data();
    void layout();
    void longestDateFitsOnScreen();
    void restDayTick_data();
    void restDayTick();
    void restDayCountdownRunsSixtySecondsToShutdown();
    void cancelEndsCountdownForTheRun();
    void schedulerRunsOnlyWhenDeploymentAsks();
    void bannerShowsOnlyWhileInFront_data();
    void bannerShowsOnlyWhileInFront();
};

namespace {
// Looks the button up by object name among Form1's descendants and yields null when there is none.
// Form1 is read at each call, so the fixture must have been started first.
SpeedButton* MenuButton(const QString& name) {
    return Form1->findChild<SpeedButton*>(name);
}

// Touches a button as the touch screen does: the pointer moves there, then a left click.
void Touch(KioskFixture& k, SpeedButton* button) {
    // The fake desktop's pointer is set by hand because QTest::mouseClick sends events to the
    // widget and leaves the fake's pointer where it was. destinations() depends on this, since the
    // click it expects in the log carries the pointer's position.
    k.fake->desktop.pointer = button->mapTo(button->window(), button->rect().center());
    QTest::mouseClick(button, Qt::LeftButton);
}
} // namespace

// Each row fills at most one of localPage and webAddress. The two catalogue rows leave both empty,
// which tells destinations() to expect an empty log.
void MainMenuTest::destinations_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("localPage");  // a page of the content directory, or ""
    QTest::addColumn<QString>("webAddress"); // a setting's address, or ""

    // No fixture exists while rows are being built, so the web addresses come from a separate
    // settings object and must match those the fixture uses later. Local pages are stored as bare
    // file names for the same reason; destinations() resolves them through the running fixture's
    // settings.
    const KioskSettings s = TestSettings(QString());
    QTest::newRow("introduction") << "SpeedButton1"
                                  << "单位简介"
                                  << "Form6"
                                  << "单位简介.htm"
                                  << "";
    QTest::newRow("department functions") << "SpeedButton8"
                                          << "部门职能"
                                          << "Form6"
                                          << "部门职能.htm"
                                          << "";
    QTest::newRow("city portal") << "SpeedButton5"
                                 << "岚川市行政权力公开透明运行网"
                                 << "Form2"
                                 << "" << s.CityPortalUrl;
    QTest::newRow("district portal") << "SpeedButton6"
                                     << "松霖区行政权力公开透明运行网"
                                     << "Form2"
                                     << "" << s.DistrictPortalUrl;
    QTest::newRow("department catalogue") << "SpeedButton3"
                                          << "科室设置"
                                          << "Form5"
                                          << ""
                                          << "";
    QTest::newRow("procedure catalogue") << "SpeedButton7"
                                         << "行政职权"
                                         << "Form4"
                                         << ""
                                         << "";
}

void MainMenuTest::destinations() {
    QFETCH(QString, button);
    QFETCH(QString, caption);
    QFETCH(QString, window);
    QFETCH(QString, localPage);
    QFETCH(QString, webAddress);

    KioskFixture k;
    QVERIFY(k.Start());
    // Start-up writes its own entries, and the whole log is compared below, so only what the touch
    // causes may remain.
    k.fake->log.Clear();
    SpeedButton* b = MenuButton(button);
    QVERIFY(b);
    QCOMPARE(b->text(), caption);

    Touch(k, b);

    // For a catalogue row both columns are empty, so the address is empty too and no log entries
    // are expected.
    const QString address = localPage.isEmpty() ? webAddress : k.settings.LocalPage(localPage);
    QStringList expected;
    if (!address.isEmpty()) {
        const QPoint at = k.fake->desktop.pointer;
        // Order matters here: the page load must be logged before the click, and both must name
        // the window that opened. The click lands where the visitor's finger was, at the centre of
        // the menu button, as Touch() left the pointer there.
        expected << QStringLiteral("Navigate %1 %2").arg(window, address)
                 << QStringLiteral("ClickAtPointer Left at %1,%2 on %3")
                        .arg(at.x())
                        .arg(at.y())
                        .arg(window);
    }
    // The catalogues come up without a page load and without a click.
    QCOMPARE(k.Log(), expected);
    QCOMPARE(k.FrontName(), window);
    // The destination covers the main menu without hiding it, so the menu is there again once the
    // covering window goes.
    QVERIFY(Form1->isVisible());
}

// The banner's player takes a tenth of a CPU while it plays: hidden (paused) while a window covers
// the main menu, shown again when the main menu is in front.
void MainMenuTest::bannerShowsOnlyWhileInFront_data() {
    // The rows cover a window showing a local page, one showing a web address and a catalogue that
    // loads no page, so pausing the banner cannot hinge on a navigation.
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("window");
    QTest::newRow("introduction") << "SpeedButton1"
                                  << "Form6";
    QTest::newRow("city portal") << "SpeedButton5"
                                 << "Form2";
    QTest::newRow("procedure catalogue") << "SpeedButton7"
                                         << "Form4";
}

void MainMenuTest::bannerShowsOnlyWhileInFront() {
    QFETCH(QString, button);
    QFETCH(QString, window);
    KioskFixture k;
    QVERIFY(k.Start());
    QWidget* banner = Form1->CppWebBrowser1->Widget();
    // Visibility is polled with QTRY_VERIFY, which keeps the event loop running, so the banner may
    // change a little after the windows do.
    QTRY_VERIFY(banner->isVisible());

    Touch(k, MenuButton(button));
    QCOMPARE(k.FrontName(), window);
    QTRY_VERIFY(!banner->isVisible());

    KioskForm* covering = nullptr;
    for (KioskForm* form : KioskForm::StackingOrder())
        if (form->objectName() == window)
            covering = form;
    QVERIFY(covering);
    // Hiding the covering window directly, without using a button of its own, shows that the
    // banner follows whichever window is in front and not one particular way back.
    covering->Hide();
    QCOMPARE(k.FrontName(), QStringLiteral("Form1"));
    QTRY_VERIFY(banner->isVisible());
}

void MainMenuTest::exitRestoresDisplayThenEnds() {
    KioskFixture k;
    // The size has to be set before Start(), because the mode to be restored on exit is the one
    // found at start-up.
    k.fake->desktop.screenSize = QSize(1280, 1024);
    QVERIFY(k.Start());
    k.fake->log.Clear();

    StderrCapture err;
    Touch(k, MenuButton(QStringLiteral("SpeedButton9")));

    // The display mode must be put back before the program is ended; the list comparison fixes
    // that order as well as the absence of other calls.
    QCOMPARE(k.Log(), (QStringList{"SetDisplayMode 1280x1024", "Terminate"}));
    QVERIFY(!Form1->isVisible());
    QVERIFY(!KioskForm::StackingOrder().contains(Form1));
    // A visitor's exit, told apart from a crash.
    QCOMPARE(err.Lines(),
             QStringList{QStringLiteral("kiosk: ended by the main menu's exit button")});
}

// A signal ends the kiosk along the exit button's path, with its own line: the log does not
// blame the button.
void MainMenuTest::aSignalsEndIsNotTheExitButtons() {
    KioskFixture k;
    k.fake->desktop.screenSize = QSize(1280, 1024);
    QVERIFY(k.Start());
    k.fake->log.Clear();
    StderrCapture err;
    // No real signal is raised: the shared ending routine is called directly. It must log the same
    // two steps as the button but print nothing itself, so the exit button's message has to come
    // from the button's own path.
    EndAsFromTheExitButton(k.fake->platform);
    QCOMPARE(k.Log(), (QStringList{"SetDisplayMode 1280x1024", "Terminate"}));
    QCOMPARE(err.Lines(), QStringList());
}

// The primary output's own mode is what comes back: with a second output the screen is wider
// than any mode, and of the modes of one size only the one read runs at the rate it ran at.
void MainMenuTest::exitPutsBackThePrimaryOutputsOwnMode() {
    KioskFixture k;
    k.fake->desktop.screenSize = QSize(1280, 1024);
    k.fake->desktop.wholeScreen = QSize(2560, 1024); // a second output beside it
    k.fake->desktop.modeId = 0x5e;
    QVERIFY(k.Start());
    // The saved size is that of the primary output, 1280 wide, and not the 2560 of the whole
    // screen.
    QCOMPARE(Form1->SavedWidth, 1280);
    QCOMPARE(Form1->SavedHeight, 1024);

    Touch(k, MenuButton(QStringLiteral("SpeedButton9")));
    // Exactly one mode change is allowed. It must carry the identifier read at start-up, since
    // size alone would not tell two refresh rates apart, and the whole screen's size along with
    // the output's own.
    QCOMPARE(k.fake->desktop.modesSet.size(), 1);
    const DisplayMode put = k.fake->desktop.modesSet.front();
    QCOMPARE(put.id, quint64(0x5e));
    QCOMPARE(put.size, QSize(1280, 1024));
    QCOMPARE(put.screen, QSize(2560, 1024));
}

void MainMenuTest::layout_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("caption");

    QTest::newRow("Image2") << "Image2" << QRect(0, 0, 1024, 768) << "";
    QTest::newRow("SpeedButton1") << "SpeedButton1" << QRect(104, 281, 201, 40) << "单位简介";
    QTest::newRow("SpeedButton3") << "SpeedButton3" << QRect(232, 352, 201, 36) << "科室设置";
    QTest::newRow("SpeedButton7") << "SpeedButton7" << QRect(320, 420, 201, 36) << "行政职权";
    QTest::newRow("SpeedButton8") << "SpeedButton8" << QRect(373, 497, 204, 36) << "部门职能";
    QTest::newRow("SpeedButton5") << "SpeedButton5" << QRect(429, 578, 372, 35)
                                  << "岚川市行政权力公开透明运行网";
    QTest::newRow("SpeedButton6") << "SpeedButton6" << QRect(429, 650, 372, 35)
                                  << "松霖区行政权力公开透明运行网";
    QTest::newRow("SpeedButton9") << "SpeedButton9" << QRect(912, 16, 57, 25) << "退出";
    QTest::newRow("Label4") << "Label4" << QRect(835, 568, 65, 65) << "系统设置";
    // The browser's position is checked on the site widget that holds it, hence the different
    // object name in the control column.
    QTest::newRow("CppWebBrowser1") << "CppWebBrowser1Site" << QRect(808, 544, 217, 153) << "";
    QTest::newRow("Label5") << "Label5" << QRect(859, 384, 169, 16)
                            << DateLabelText(QDate::currentDate());
}

void MainMenuTest::layout() {
    QFETCH(QString, control);
    QFETCH(QRect, geometry);
    QFETCH(QString, caption);

    KioskFixture k;
    QVERIFY(k.Start());
    auto* w = Form1->findChild<QWidget*>(control);
    QVERIFY(w);
    QCOMPARE(w->geometry(), geometry);
    // Captions are compared only for labels and speed buttons; for other widgets the row checks
    // geometry and leaves the caption unused.
    if (auto* label = qobject_cast<QLabel*>(w))
        QCOMPARE(label->text(), caption);
    if (auto* button = qobject_cast<SpeedButton*>(w)) {
        QCOMPARE(button->text(), caption);
        QVERIFY(button->Flat());
        QVERIFY(button->Glyph().isNull());
        // Nothing lies over a touch button.
        QCOMPARE(Form1->childAt(geometry.center()), button);
    }
    // The background picture lies beneath everything; Label4 lies beneath the banner.
    const QWidget* over = Form1->childAt(geometry.center());
    if (control == QLatin1String("Image2")) {
        // Qt keeps sibling widgets in stacking order, lowest first, so being the first direct
        // child means lying under all the others.
        QCOMPARE(Form1->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).first(), w);
        QCOMPARE(Form1->Image2->pixmap().size(), QSize(1024, 768));
    }
    // Label4's centre is at 867,600, inside the banner's area of 808 to 1024 by 544 to 696.
    // childAt() returns the innermost widget there, so the test asks whether the site contains it
    // instead of comparing with the site itself.
    if (control == QLatin1String("Label4"))
        QVERIFY(over != w && Form1->CppWebBrowser1Site->isAncestorOf(over));
}

void MainMenuTest::longestDateFitsOnScreen() {
    KioskFixture k;
    QVERIFY(k.Start());
    Form1->Label5->setText(DateLabelText(QDate(2026, 12, 31)));
    // The measured width means something only in the intended font, so family and pixel size are
    // confirmed first.
    QVERIFY(Form1->Label5->font().family().startsWith(QStringLiteral("宋体")));
    QCOMPARE(Form1->Label5->font().pixelSize(), 16);
    // The label reaches past the screen's right edge; the date must stand wholly on screen.
    const QRect onScreen = Form1->Label5->contentsRect().translated(Form1->Label5->pos());
    // The label spans x 859 to 1027, past the last visible column, 1023. Its contents rectangle
    // must therefore end earlier, leaving at most 165 pixels for the text.
    QVERIFY(onScreen.right() < 1024);
    const qreal width =
        QFontMetricsF(Form1->Label5->font()).horizontalAdvance(Form1->Label5->text());
    QVERIFY2(width <= onScreen.width(), qPrintable(QString::number(width)));
}

// Each row describes a single tick on a fresh fixture. A label2 of "00:00:" is the text before any
// count has been written, so it shows that the tick did not count; interval is the timer's setting
// in milliseconds afterwards.
void MainMenuTest::restDayTick_data() {
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<int>("countdownBefore");
    QTest::addColumn<QString>("label2");
    QTest::addColumn<bool>("noticeShown");
    QTest::addColumn<int>("shutdowns");
    QTest::addColumn<int>("interval");

    // 11 March 2006 is a Saturday.
    const QDate saturday(2006, 3, 11), sunday(2006, 3, 12), monday(2006, 3, 13);
    const QDate friday(2006, 3, 10);
    const QTime morning(10, 0, 0);
    // clang-format off
    QTest::newRow("Saturday, first tick shows the notice")
        << QDateTime(saturday, morning) << 60 << "00:00:59" << true  << 0 << 1000;
    QTest::newRow("Sunday, two digits")
        << QDateTime(sunday, morning)   << 11 << "00:00:10" << false << 0 << 1000;
    QTest::newRow("Sunday, one digit gets a leading zero")
        << QDateTime(sunday, morning)   << 10 << "00:00:09" << false << 0 << 1000;
    QTest::newRow("Saturday, zero starts the shutdown")
        << QDateTime(saturday, morning) << 1  << "00:00:00" << false << 1 << 1000;
    // 100 is already outside the counting range: the label is not written and the value is not
    // taken down to 99. The timer nevertheless stays at one second, as the day is a rest day.
    QTest::newRow("Saturday, countdown at 100 does nothing")
        << QDateTime(saturday, morning) << 100 << "00:00:" << false << 0 << 1000;
    QTest::newRow("Sunday, cancelled countdown does nothing")
        << QDateTime(sunday, morning)   << 110 << "00:00:" << false << 0 << 1000;
    QTest::newRow("Monday, slows to a minute")
        << QDateTime(monday, morning)   << 60 << "00:00:" << false << 0 << 60000;
    // Closing time is a strict comparison: 17:30:00 itself does not shut down, one second later
    // does. It applies on working days too, where no countdown runs.
    QTest::newRow("Friday 17:30:00 is not yet closing time")
        << QDateTime(friday, QTime(17, 30, 0)) << 60 << "00:00:" << false << 0 << 60000;
    QTest::newRow("Friday 17:30:01 shuts down")
        << QDateTime(friday, QTime(17, 30, 1)) << 60 << "00:00:" << false << 1 << 60000;
    QTest::newRow("Saturday evening, notice and shutdown")
        << QDateTime(saturday, QTime(18, 0, 0)) << 60 << "00:00:59" << true << 1 << 1000;
    // Two independent rules fire in the same tick: the countdown goes from 1 to 0 and the time is
    // past 17:30, so the command is run twice.
    QTest::newRow("Saturday evening at zero, shutdown twice")
        << QDateTime(saturday, QTime(23, 59, 59)) << 1 << "00:00:00" << false << 2 << 1000;
    // clang-format on
}

void MainMenuTest::restDayTick() {
    QFETCH(QDateTime, now);
    QFETCH(int, countdownBefore);
    QFETCH(QString, label2);
    QFETCH(bool, noticeShown);
    QFETCH(int, shutdowns);
    QFETCH(int, interval);

    KioskFixture k;
    QVERIFY(k.Start());
    k.fake->log.Clear();
    // Setting the field directly skips Button1Click(), which is why the cancelled row at 110 still
    // expects 1000 ms, while a real cancel leaves 60000.
    Form1->Countdown = countdownBefore;

    Form1->RestDayTick(now);

    // The date label follows the clock.
    QCOMPARE(Form1->Label5->text(), DateLabelText(now.date()));
    QCOMPARE(Form9->Label2->text(), label2);
    // Only the tick that starts from 60 brings the notice up. A row that begins at 11 counts down
    // but has skipped that tick, so its notice stays hidden.
    QCOMPARE(Form9->isVisible(), noticeShown);
    if (noticeShown)
        QCOMPARE(k.FrontName(), QStringLiteral("Form9"));
    QStringList expected;
    for (int i = 0; i < shutdowns; ++i)
        expected << QStringLiteral("RunCommand ") + k.settings.ShutdownCommand;
    QCOMPARE(k.Log(), expected);
    QCOMPARE(Form1->Timer1->interval(), interval);
}

void MainMenuTest::restDayCountdownRunsSixtySecondsToShutdown() {
    KioskFixture k;
    QVERIFY(k.Start());
    k.fake->log.Clear();
    QCOMPARE(Form1->Countdown, 60);
    // A Sunday morning keeps the closing-time rule out of play, so a logged command can only come
    // from the countdown.
    const QDateTime start(QDate(2006, 3, 12), QTime(9, 0, 0));

    Form1->RestDayTick(start);
    QCOMPARE(Form9->Label2->text(), QStringLiteral("00:00:59"));
    QVERIFY(Form9->isVisible());
    // The first tick took 60 to 59; these 58 more take it to 1 with nothing run yet. The sixtieth
    // tick, 59 seconds after the start, reaches 0 and runs the command once.
    for (int second = 1; second < 59; ++second)
        Form1->RestDayTick(start.addSecs(second));
    QCOMPARE(Form9->Label2->text(), QStringLiteral("00:00:01"));
    QVERIFY(k.Log().isEmpty());

    Form1->RestDayTick(start.addSecs(59));
    QCOMPARE(Form9->Label2->text(), QStringLiteral("00:00:00"));
    QCOMPARE(k.Log(), QStringList{QStringLiteral("RunCommand ") + k.settings.ShutdownCommand});
}

void MainMenuTest::cancelEndsCountdownForTheRun() {
    KioskFixture k;
    QVERIFY(k.Start());
    const QDateTime saturday(QDate(2006, 3, 11), QTime(11, 0, 0));
    Form1->RestDayTick(saturday);
    QVERIFY(Form9->isVisible());
    k.fake->log.Clear();

    Form9->Button1Click();
    // Cancelling parks the countdown at 110, above the range in which ticks count, so no separate
    // flag is needed to keep it from resuming.
    QCOMPARE(Form1->Countdown, 110);
    QVERIFY(!Form9->isVisible());
    QCOMPARE(k.FrontName(), QStringLiteral("Form1"));
    QCOMPARE(Form1->Timer1->interval(), 60000);

    // Later ticks of the same weekend leave the notice alone and keep the slow interval.
    for (int minute = 1; minute <= 3; ++minute)
        Form1->RestDayTick(saturday.addSecs(60 * minute));
    QCOMPARE(Form1->Countdown, 110);
    // The label still holds the value from the one tick before the cancel, which proves that later
    // ticks did not write to it.
    QCOMPARE(Form9->Label2->text(), QStringLiteral("00:00:59"));
    QVERIFY(!Form9->isVisible());
    QCOMPARE(Form1->Timer1->interval(), 60000);
    QVERIFY(k.Log().isEmpty());
}

void MainMenuTest::schedulerRunsOnlyWhenDeploymentAsks() {
    {
        // The blocks end the first fixture before the second is built, as both work through the
        // same global forms.
        KioskFixture k;
        QVERIFY(k.Start());
        QVERIFY(!Form1->Timer1->isActive());
        QCOMPARE(Form1->Timer1->interval(), 1000);
    }
    {
        KioskFixture k;
        // The setting must be changed before Start(), which decides whether the timer runs.
        k.settings.RestDayScheduler = true;
        QVERIFY(k.Start());
        QVERIFY(Form1->Timer1->isActive());
        QCOMPARE(Form1->Timer1->interval(), 1000);
        // A tick of the timer reaches the scheduler, which rewrites the date label.
        Form1->Label5->clear();
        // The label was emptied first, so only a real timer tick can fill it again. With a
        // one-second interval the first tick falls well inside the five-second limit. The tick
        // uses the actual clock, so only the date label is checked, not the countdown or the log,
        // which depend on the day and hour.
        QTRY_COMPARE_WITH_TIMEOUT(Form1->Label5->text(), DateLabelText(QDate::currentDate()), 5000);
    }
}

QTEST_MAIN(MainMenuTest)
#include "test_main_menu.moc"
