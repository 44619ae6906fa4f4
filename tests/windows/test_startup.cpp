// The start sequence on the fake platform: the creation order and what happens inside it.
#include "KioskFixture.h"
#include "app/WindowSet.h"
#include "catalogue/DepartmentCatalogue.h"
#include "catalogue/ProcedureCatalogue.h"
#include "content/InformationWindow.h"
#include "content/ProcedureWindow.h"
#include "content/WebWindow.h"
#include "operator/ExitKeypad.h"
#include "operator/OperatorNotice.h"
#include "shell/MainMenuWindow.h"
#include "shell/RestDayNotice.h"
#include "ui/KioskForm.h"

#include <QDir>
#include <QtTest>

// Starts the whole window set on a fake desktop and checks what the start did, in what order, and
// what state it left. Each test builds a fixture, changes its settings or desktop where needed,
// and only then calls Start, since the start reads them as it goes. The results come from the
// fixture's log of platform calls and from the global window pointers. Failures are injected by
// naming the platform call that should throw: one inside OnCreate is survivable, one in a
// constructor body ends the start.
class StartupTest : public QObject {
    Q_OBJECT
private slots:
    void workingDirectoryBeforeBannerThenDisplaySwitchThenIntroduction();
    void afterStartMainWindowInFrontContentWindowsBehind();
    void displaySizeSavedBeforeSwitchAndKeptWhenSwitchFails();
    void displayAlready1024x768();
    void exceptionInOnCreateShowsBoxAndStartGoesOn();
    void exceptionInConstructorBodyEndsStartBeforeAnyWindowIsShown();
    void missingContentDirStillCreatesAllWindows();
    void windowsAreBorderlessAndPlaced_data();
    void windowsAreBorderlessAndPlaced();
};

void StartupTest::workingDirectoryBeforeBannerThenDisplaySwitchThenIntroduction() {
    KioskFixture k;
    QVERIFY(k.Start());
    const QString intro = k.settings.LocalPage(QStringLiteral("单位简介.htm"));
    const QStringList expected = {
        QStringLiteral("SetWorkingDirectory ") + k.settings.ContentDir,
        QStringLiteral("Navigate Form1 /opt/kiosk/循环播放.swf"),
        QStringLiteral("SetDisplayResolution 1024x768"),
        QStringLiteral("Navigate Form6 ") + intro,
    };
    // The whole log is compared, so an extra call fails the test as surely as a wrong order. The
    // banner's path and the introduction come after the directory change.
    QCOMPARE(k.Log(), expected);
    QCOMPARE(Form6->NavigateTarget, intro);
    // The log shows only that the change was requested; this shows that the process really is in
    // the content folder.
    QCOMPARE(QDir::current().absolutePath(), QDir(k.settings.ContentDir).absolutePath());
}

void StartupTest::afterStartMainWindowInFrontContentWindowsBehind() {
    KioskFixture k;
    QVERIFY(k.Start());
    QList<QString> order;
    // The order runs from back to front, so Form1, the last name, is the window in front.
    for (KioskForm* f : KioskForm::StackingOrder())
        order << f->objectName();
    // Shown as created, then the main window in front of them.
    QCOMPARE(order, (QList<QString>{"Form2", "Form3", "Form6", "Form1"}));
    QCOMPARE(k.FrontName(), QStringLiteral("Form1"));
    // Created, but not shown: these windows wait until something opens them.
    for (QWidget* hidden : std::initializer_list<QWidget*>{Form4, Form5, Form9, Form26, Form27})
        QVERIFY2(!hidden->isVisible(), qPrintable(hidden->objectName()));
    for (QWidget* shown : std::initializer_list<QWidget*>{Form1, Form2, Form3, Form6})
        QVERIFY2(shown->isVisible(), qPrintable(shown->objectName()));
    QVERIFY(Form1->Label5->text().contains(QStringLiteral("年")));
}

void StartupTest::displaySizeSavedBeforeSwitchAndKeptWhenSwitchFails() {
    // An unreadable display mode makes the switch fail. The size found at the start, 1280x1024,
    // must be saved in both passes, while the screen becomes 1024x768 only in the first.
    for (bool readable : {true, false}) {
        KioskFixture k;
        k.fake->desktop.screenSize = QSize(1280, 1024);
        k.fake->desktop.displayModeReadable = readable;
        QVERIFY(k.Start());
        QCOMPARE(Form1->SavedWidth, 1280);
        QCOMPARE(Form1->SavedHeight, 1024);
        QCOMPARE(k.fake->desktop.screenSize, readable ? QSize(1024, 768) : QSize(1280, 1024));
        // Every window of the set is laid out for the screen it finds.
        QCOMPARE(Form2->size(), k.fake->desktop.screenSize);
    }
}

// The switch is requested even when the screen already has the wanted size, and that size is saved
// like any other.
void StartupTest::displayAlready1024x768() {
    KioskFixture k;
    k.fake->desktop.screenSize = QSize(1024, 768);
    QVERIFY(k.Start());
    QCOMPARE(Form1->SavedWidth, 1024);
    QCOMPARE(Form1->SavedHeight, 768);
    QVERIFY(k.Log().contains(QStringLiteral("SetDisplayResolution 1024x768")));
}

void StartupTest::exceptionInOnCreateShowsBoxAndStartGoesOn() {
    KioskFixture k;
    k.fake->desktop.throwFrom = QStringLiteral("SetDisplayResolution"); // inside Form9's OnCreate
    QVERIFY(k.Start());
    // indexOf gives -1 when the box was never shown, hence the check that follows; the position is
    // used again below to prove the order.
    const int box =
        k.Log().indexOf(QStringLiteral("ShowExceptionBox SetDisplayResolution failed on purpose"));
    QVERIFY(box >= 0);
    // Creation went on: the windows after Form9 exist and the content windows are shown.
    QVERIFY(Form2 && Form3 && Form6);
    QVERIFY(Form6->isVisible());
    // The introduction is loaded after the box, so the start went on past the exception and had
    // not merely finished this step earlier.
    QVERIFY(k.Log().indexOf(QRegularExpression("Navigate Form6 .*")) > box);
    QCOMPARE(k.FrontName(), QStringLiteral("Form1"));
}

void StartupTest::exceptionInConstructorBodyEndsStartBeforeAnyWindowIsShown() {
    KioskFixture k;
    k.fake->desktop.throwFrom = QStringLiteral("SetWorkingDirectory"); // Form1's constructor body
    QVERIFY(!k.Start());
    // The box is the last entry: nothing more was asked of the platform once the constructor had
    // thrown.
    QCOMPARE(k.Log().last(),
             QStringLiteral("ShowExceptionBox SetWorkingDirectory failed on purpose"));
    QVERIFY(!k.Log().contains(QStringLiteral("SetDisplayResolution 1024x768")));
    QVERIFY(KioskForm::StackingOrder().isEmpty());
    // The pointers must be null, not merely hidden windows: the set was never built.
    QVERIFY(!Form4 && !Form9 && !Form2 && !Form6);
}

// A wrong content folder must not keep the windows from being created, so the kiosk still starts.
void StartupTest::missingContentDirStillCreatesAllWindows() {
    KioskFixture k;
    k.settings.ContentDir = k.content.filePath(QStringLiteral("missing"));
    QVERIFY(k.Start());
    for (QWidget* w : std::initializer_list<QWidget*>{Form1, Form4, Form26, Form27, Form5, Form9,
                                                      Form2, Form3, Form6})
        QVERIFY(w != nullptr);
}

void StartupTest::windowsAreBorderlessAndPlaced_data() {
    QTest::addColumn<QPoint>("origin");
    QTest::newRow("primary display alone") << QPoint();
    // Another output left of the primary one, or above it: the kiosk stays on the primary.
    QTest::newRow("primary display at +1280+0") << QPoint(1280, 0);
    QTest::newRow("primary display at +0+1024") << QPoint(0, 1024);
}

// Placed on the primary display, relative to its top-left corner.
void StartupTest::windowsAreBorderlessAndPlaced() {
    QFETCH(QPoint, origin);
    KioskFixture k;
    // Set before the start, as the windows are placed while it runs.
    k.fake->desktop.screenOrigin = origin;
    QVERIFY(k.Start());
    struct Expected {
        QWidget* form;
        QRect geometry;
    };
    // Positions for a 1024x768 screen with its corner at 0,0. The small windows are centred:
    // Form26 has 344 + 336/2 = 512 and 249 + 270/2 = 384, the middle of the screen.
    const QList<Expected> table = {
        {Form1, {0, 0, 1024, 768}},     {Form2, {0, 0, 1024, 768}},
        {Form26, {344, 249, 336, 270}}, {Form27, {418, 352, 188, 64}},
        {Form9, {325, 305, 374, 157}},
    };
    for (const Expected& e : table) {
        auto* form = static_cast<KioskForm*>(e.form);
        // Some of these are hidden after the start, so each is shown before its place and flags
        // are checked.
        form->ShowInFront();
        // With the origin at 1280,0, Form26 is expected at 1624,249: the size stays and only the
        // corner moves.
        QCOMPARE(form->geometry(), e.geometry.translated(origin));
        QVERIFY(form->windowFlags().testFlag(Qt::FramelessWindowHint));
        QVERIFY(form->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QCOMPARE(k.FrontName(), form->objectName());
    }
}

QTEST_MAIN(StartupTest)
#include "test_startup.moc"
