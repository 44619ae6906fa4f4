// The three content windows on the fake platform: OpenPage, the side panel's handlers and
// timers, the web window's own buttons, and the documented layout.
#include "KioskFixture.h"
#include "catalogue/ProcedureCatalogue.h"
#include "content/ContentWindow.h"
#include "content/InformationWindow.h"
#include "content/ProcedureWindow.h"
#include "content/WebWindow.h"
#include "shell/MainMenuWindow.h"
#include "ui/KioskForm.h"
#include "ui/SpeedButton.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QtTest>

// Drives the kiosk's content windows through simulated touches and direct handler calls, then
// compares the fake platform's log, the frontmost window, timers, glyphs and geometry with exact
// expectations. The tests create their own KioskFixture, start it, and only then look the windows
// up through the globals, so no kiosk state passes between rows. They usually open a page first
// and empty the log, so that a log comparison covers just the action under test. Data functions
// supply the rows, with the window name choosing the form. The metatype declaration lets
// VirtualKey travel through those rows and QFETCH.
Q_DECLARE_METATYPE(VirtualKey)

namespace {

// Reads the global pointers at the moment of the call, so the tests call it only after Start has
// succeeded. A name other than Form2 or Form3 gives Form6, so a mistyped row name would test Form6
// rather than fail.
ContentWindow* Window(const QString& name) {
    if (name == QLatin1String("Form2"))
        return Form2;
    if (name == QLatin1String("Form3"))
        return Form3;
    return Form6;
}

SpeedButton* Button(ContentWindow* window, const QString& name) {
    return window->findChild<SpeedButton*>(name);
}

// The side panel's button that sends a page key while held.
SpeedButton* PageButton(ContentWindow* window, VirtualKey key) {
    return Button(window, key == VirtualKey::PageUp ? QStringLiteral("SpeedButton2")
                                                    : QStringLiteral("SpeedButton3"));
}

// The timer that repeats a page key while its button is held.
QTimer* RepeatTimer(ContentWindow* window, VirtualKey key) {
    return key == VirtualKey::PageUp ? window->Timer2 : window->Timer3;
}

// Calls the timer's handler directly, without waiting and whether or not the timer is running.
// That gives the tests an exact number of ticks and lets them deliver a late one after the timer
// has stopped.
void RepeatTick(ContentWindow* window, VirtualKey key) {
    if (key == VirtualKey::PageUp)
        window->Timer2Timer();
    else
        window->Timer3Timer();
}

// An address each window is really opened with.
QString PageFor(const KioskFixture& k, const QString& window) {
    if (window == QLatin1String("Form2"))
        return k.settings.CityPortalUrl;
    if (window == QLatin1String("Form3"))
        return k.settings.LocalPage(QStringLiteral("行政许可.htm"));
    return k.settings.LocalPage(QStringLiteral("部门职能.htm"));
}

// Names each row after its window and gives the test a single column, "window". Tests that need
// further columns build their rows themselves.
void AddWindowRows() {
    QTest::addColumn<QString>("window");
    for (const char* name : {"Form2", "Form3", "Form6"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

// A small bitmap of one colour, written where the windows read their glyph files.
QImage WriteBitmap(const QString& path, QColor colour, QSize size) {
    // The format matches the one GlyphOf converts to. QImage comparison also looks at the format,
    // so a different one here would make equal pictures compare unequal.
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    if (!image.save(path, "BMP"))
        qFatal("cannot write %s", qPrintable(path));
    return image;
}

// Converts the button's glyph to RGB32 so it can be compared pixel by pixel with WriteBitmap's
// result or with a converted resource picture.
QImage GlyphOf(const SpeedButton* button) {
    return button->Glyph().toImage().convertToFormat(QImage::Format_RGB32);
}

// A content window open on one of its pages, with one of its page buttons and that button's
// repeat timer at hand and the log emptied: where every case of a held page button starts.
struct HeldPageFixture {
    // The tests unpack this struct with a structured binding of four names, k, c, button and
    // timer. Adding, removing or reordering fields means changing those bindings too. The three
    // pointers are not owned here and stay null until Open succeeds.
    KioskFixture k;
    ContentWindow* c = nullptr;
    SpeedButton* button = nullptr;
    QTimer* timer = nullptr;

    // False when the kiosk did not start.
    [[nodiscard]] bool Open(const QString& window, VirtualKey key) {
        // The order matters: the window is looked up after the start, and the log is cleared last,
        // so that the navigation and click made by OpenPage do not count among the keys compared
        // later.
        if (!k.Start())
            return false;
        c = Window(window);
        OpenPage(c, PageFor(k, window));
        button = PageButton(c, key);
        timer = RepeatTimer(c, key);
        k.fake->log.Clear();
        return true;
    }
};

// Builds the whole expected log for a key: Keys(key, 3) is three identical "SendKeyDown" entries.
// Since the tests compare it with the complete log, an extra key or any other logged action fails
// them as well as a missing key.
QStringList Keys(VirtualKey key, int count) {
    QStringList keys;
    for (int i = 0; i < count; ++i)
        keys << QStringLiteral("SendKeyDown ") + VirtualKeyName(key);
    return keys;
}

} // namespace

// Qt Test runs the private slots as tests and takes the rows for a test from the slot of the same
// name ending in _data. A renamed test therefore needs its data slot renamed with it, or QFETCH
// finds no data.
class ContentWindowsTest : public QObject {
    Q_OBJECT
private slots:
    void openPageNavigatesShowsThenClicksInTheOpenedWindow_data() { AddWindowRows(); }
    void openPageNavigatesShowsThenClicksInTheOpenedWindow();
    void homeHidesLoadsBlankPageAndUncoversTheWindowBeneath_data();
    void homeHidesLoadsBlankPageAndUncoversTheWindowBeneath();
    void timersAreOffAtCreation_data() { AddWindowRows(); }
    void timersAreOffAtCreation();
    void pageButtonRepeatsWhileHeld_data();
    void pageButtonRepeatsWhileHeld();
    void repeatTimersTickFromTheEventLoop_data();
    void repeatTimersTickFromTheEventLoop();
    void restingGlyphComesBackFromTheEventLoop();
    void heldPageButtonStops_data();
    void heldPageButtonStops();
    void handlerErrorsStopAtTheHandler_data() { AddWindowRows(); }
    void handlerErrorsStopAtTheHandler();
    void lineButtonsSendOneKeyPerClick_data();
    void lineButtonsSendOneKeyPerClick();
    void autoScrollClicksMiddleAndRestoresGlyphOnce_data() { AddWindowRows(); }
    void autoScrollClicksMiddleAndRestoresGlyphOnce();
    void autoScrollWithoutTouchedGlyphDoesNothingElse_data() { AddWindowRows(); }
    void autoScrollWithoutTouchedGlyphDoesNothingElse();
    void restoreTickWithoutRestingGlyphSwitchesTimerOff_data() { AddWindowRows(); }
    void restoreTickWithoutRestingGlyphSwitchesTimerOff();
    void webWindowButtons_data();
    void webWindowButtons();
    void layoutMatchesTheScreenPixels_data();
    void layoutMatchesTheScreenPixels();
};

void ContentWindowsTest::openPageNavigatesShowsThenClicksInTheOpenedWindow() {
    QFETCH(QString, window);
    KioskFixture k;
    QVERIFY(k.Start());
    ContentWindow* c = Window(window);
    const QString page = PageFor(k, window);
    // A marker value that no page address uses, so that the later comparison can tell an untouched
    // NavigateTarget from one rewritten with the opened page.
    c->NavigateTarget = QStringLiteral("before");
    k.fake->desktop.pointer = QPoint(300, 400);
    k.fake->log.Clear();

    OpenPage(c, page);
    // The exact list fixes the order, navigation before click. The click entry also names the
    // window that received it, so a click made before the window came to the front would show up
    // here. The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    QCOMPARE(k.Log(), (QStringList{QStringLiteral("Navigate %1 %2").arg(window, page),
                                   QStringLiteral("ClickAtPointer Left at 300,400 on ") + window}));
    QCOMPARE(k.FrontName(), window);
    QCOMPARE(c->NavigateTarget, QStringLiteral("before")); // OpenPage leaves it alone

    // Hidden by its home button, the window comes back with the next page.
    QTest::mouseClick(Button(c, QStringLiteral("SpeedButton1")), Qt::LeftButton);
    QVERIFY(!c->isVisible());
    k.fake->log.Clear();
    // The suffix makes the second address differ from the first, so the log shows that the new
    // page was requested and not the earlier one repeated.
    const QString next = page + QStringLiteral("#again");
    OpenPage(c, next);
    QVERIFY(c->isVisible());
    QCOMPARE(k.FrontName(), window);
    QCOMPARE(k.Log(), (QStringList{QStringLiteral("Navigate %1 %2").arg(window, next),
                                   QStringLiteral("ClickAtPointer Left at 300,400 on ") + window}));
}

void ContentWindowsTest::homeHidesLoadsBlankPageAndUncoversTheWindowBeneath_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("beneath");
    QTest::newRow("web window from the menu") << "Form2"
                                              << "Form1";
    QTest::newRow("procedure window from its catalogue") << "Form3"
                                                         << "Form4";
    QTest::newRow("information window from the menu") << "Form6"
                                                      << "Form1";
}

void ContentWindowsTest::homeHidesLoadsBlankPageAndUncoversTheWindowBeneath() {
    QFETCH(QString, window);
    QFETCH(QString, beneath);
    KioskFixture k;
    QVERIFY(k.Start());
    ContentWindow* c = Window(window);
    // Form4 has to be raised before the content window opens, so that it is the next window down
    // when Form3 hides. The other rows expect Form1 and need no preparation.
    if (beneath == QLatin1String("Form4"))
        Form4->ShowInFront();
    OpenPage(c, PageFor(k, window));
    QCOMPARE(k.FrontName(), window);
    k.fake->log.Clear();

    QTest::mouseClick(Button(c, QStringLiteral("SpeedButton1")), Qt::LeftButton);
    QVERIFY(!c->isVisible());
    QCOMPARE(k.FrontName(), beneath);
    const QString blank = k.settings.BlankPage();
    // Unlike OpenPage, the home button does change NavigateTarget, setting it to the blank page it
    // navigates to. The log must hold that one navigation and nothing else, so going home makes no
    // click.
    QCOMPARE(c->NavigateTarget, blank);
    QCOMPARE(k.Log(), QStringList{QStringLiteral("Navigate %1 %2").arg(window, blank)});
}

void ContentWindowsTest::timersAreOffAtCreation() {
    QFETCH(QString, window);
    KioskFixture k;
    QVERIFY(k.Start());
    ContentWindow* c = Window(window);
    QTimer* timer2 = RepeatTimer(c, VirtualKey::PageUp);
    QTimer* timer3 = RepeatTimer(c, VirtualKey::PageDown);
    for (QTimer* t : {c->Timer1, timer2, timer3})
        QVERIFY(!t->isActive());
    // The restore delay of Timer1 is one second. The repeat timers start from the 300 ms hold
    // delay, which their first tick shortens to 10 ms.
    QCOMPARE(c->Timer1->interval(), 1000);
    QCOMPARE(timer2->interval(), 300);
    QCOMPARE(timer3->interval(), 300);
    // A coarse timer may stretch a 10 ms interval.
    QCOMPARE(timer2->timerType(), Qt::PreciseTimer);
    QCOMPARE(timer3->timerType(), Qt::PreciseTimer);
}

void ContentWindowsTest::pageButtonRepeatsWhileHeld_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<VirtualKey>("key");
    QTest::addColumn<Qt::MouseButton>("mouseButton");
    QTest::addColumn<int>("ticks");
    struct Case {
        VirtualKey key;
        Qt::MouseButton button;
        const char* buttonName;
        int ticks;
    };
    // The cases spread the three mouse buttons and tick counts from 0 to 3 over both keys, since
    // any mouse button must start and stop the repeat. With three windows this makes 18 rows. Zero
    // ticks stands for a short tap.
    const Case cases[] = {
        {VirtualKey::PageUp, Qt::LeftButton, "left", 0},
        {VirtualKey::PageUp, Qt::RightButton, "right", 2},
        {VirtualKey::PageUp, Qt::MiddleButton, "middle", 1},
        {VirtualKey::PageDown, Qt::LeftButton, "left", 3},
        {VirtualKey::PageDown, Qt::RightButton, "right", 0},
        {VirtualKey::PageDown, Qt::MiddleButton, "middle", 2},
    };
    for (const char* window : {"Form2", "Form3", "Form6"})
        for (const Case& c : cases)
            QTest::addRow("%s %s %s, %d ticks", window, qPrintable(VirtualKeyName(c.key)),
                          c.buttonName, c.ticks)
                << QString::fromLatin1(window) << c.key << c.button << c.ticks;
}

void ContentWindowsTest::pageButtonRepeatsWhileHeld() {
    QFETCH(QString, window);
    QFETCH(VirtualKey, key);
    QFETCH(Qt::MouseButton, mouseButton);
    QFETCH(int, ticks);
    HeldPageFixture f;
    QVERIFY(f.Open(window, key));
    // Binds references to the fixture's fields in their declaration order, so the names here refer
    // to the same objects and not to copies.
    auto& [k, c, button, timer] = f;

    // The press sends one key at once; the first repeat waits the full delay.
    QTest::mousePress(button, mouseButton);
    QCOMPARE(k.Log(), Keys(key, 1));
    QVERIFY(timer->isActive());
    QCOMPARE(timer->interval(), 300);

    // Each tick sends one more key and leaves the interval at 10 ms. For three ticks the log grows
    // from one key after the press to 2, 3 and 4. Calling the handler directly keeps the count
    // exact, as the loop never waits for the real timer.
    for (int i = 1; i <= ticks; ++i) {
        RepeatTick(c, key);
        QCOMPARE(k.Log(), Keys(key, 1 + i));
        QVERIFY(timer->isActive());
        QCOMPARE(timer->interval(), 10);
    }

    QTest::mouseRelease(button, mouseButton);
    QVERIFY(!timer->isActive());
    // The release must put the long delay back. If the interval stayed at 10 ms, the next short
    // tap could already send several keys.
    QCOMPARE(timer->interval(), 300);
    // Key-downs only, no key-up and nothing else: a release within the delay gave one key.
    QCOMPARE(k.Log(), Keys(key, 1 + ticks));
    QCOMPARE(k.fake->desktop.keyDowns, 1 + ticks);

    // The next press again waits the full delay before its first repeat.
    QTest::mousePress(button, mouseButton);
    QCOMPARE(timer->interval(), 300);
    QVERIFY(timer->isActive());
    QTest::mouseRelease(button, mouseButton);
    QVERIFY(!timer->isActive());
}

void ContentWindowsTest::repeatTimersTickFromTheEventLoop_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<VirtualKey>("key");
    QTest::newRow("Form2 page up") << "Form2" << VirtualKey::PageUp;
    QTest::newRow("Form3 page down") << "Form3" << VirtualKey::PageDown;
}

void ContentWindowsTest::repeatTimersTickFromTheEventLoop() {
    QFETCH(QString, window);
    QFETCH(VirtualKey, key);
    HeldPageFixture f;
    QVERIFY(f.Open(window, key));
    auto& [k, c, button, timer] = f;

    QTest::mousePress(button, Qt::LeftButton);
    // Here the real timer does the work. The press gives the first key, the tick after 300 ms the
    // second, and two more ticks at 10 ms the fourth, so about 320 ms is enough; the five seconds
    // only leave room for a slow machine.
    QTRY_VERIFY_WITH_TIMEOUT(k.fake->desktop.keyDowns >= 4, 5000);
    QCOMPARE(timer->interval(), 10);
    QTest::mouseRelease(button, Qt::LeftButton);
    QVERIFY(!timer->isActive());
    // The event loop may deliver more than four keys before the wait notices, so the expected
    // count comes from the fake's own counter instead of a fixed number.
    QCOMPARE(k.Log(), Keys(key, k.fake->desktop.keyDowns));
}

void ContentWindowsTest::restingGlyphComesBackFromTheEventLoop() {
    KioskFixture k;
    // Both files are needed: the click loads snap1r.BMP as the touched glyph, and the timer's tick
    // loads snap1.BMP to put the resting one back. Different colours make it plain which of them
    // the button shows.
    WriteBitmap(k.content.filePath(QStringLiteral("snap1r.BMP")), Qt::red, QSize(58, 35));
    const QImage resting =
        WriteBitmap(k.content.filePath(QStringLiteral("snap1.BMP")), Qt::green, QSize(58, 35));
    QVERIFY(k.Start());
    ContentWindow* c = Window(QStringLiteral("Form6"));
    OpenPage(c, PageFor(k, QStringLiteral("Form6")));

    QTest::mouseClick(Button(c, QStringLiteral("SpeedButton8")), Qt::LeftButton);
    // Waiting here runs the event loop, so Timer1 fires by itself after its second. This checks
    // that the timer is really connected to its handler, which a direct call to Timer1Timer would
    // not show.
    QTRY_COMPARE_WITH_TIMEOUT(GlyphOf(Button(c, QStringLiteral("SpeedButton8"))), resting, 5000);
    QVERIFY(!c->Timer1->isActive());
}

// A held page button stops repeating whenever the press ends, also when its release never
// reaches the button: the notice, a page's box or the exception box coming up during the hold
// took it, and the repeat went on for good.
void ContentWindowsTest::heldPageButtonStops_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<VirtualKey>("key");
    QTest::addColumn<QString>("how");
    for (const char* how : {"modal box", "window hidden", "release elsewhere", "pointer grabbed",
                            "button disabled"}) {
        QTest::addRow("Form2 page down, %s", how)
            << "Form2" << VirtualKey::PageDown << QString::fromLatin1(how);
        QTest::addRow("Form6 page up, %s", how)
            << "Form6" << VirtualKey::PageUp << QString::fromLatin1(how);
    }
    QTest::newRow("Form3 page down, modal box") << "Form3" << VirtualKey::PageDown << "modal box";
}

void ContentWindowsTest::heldPageButtonStops() {
    QFETCH(QString, window);
    QFETCH(VirtualKey, key);
    QFETCH(QString, how);
    HeldPageFixture f;
    QVERIFY(f.Open(window, key));
    auto& [k, c, button, timer] = f;

    QTest::mousePress(button, Qt::LeftButton);
    // One tick before the interruption brings the count to two keys and the interval to 10 ms, so
    // the later check for 300 ms proves that stopping also resets the delay.
    RepeatTick(c, key);
    QCOMPARE(k.fake->desktop.keyDowns, 2);
    QVERIFY(timer->isActive());

    // Both widgets outlive the branch that uses them, so the box or the mouse grab does not vanish
    // before the checks. Being declared after the fixture, they are destroyed before the kiosk is.
    QDialog box;
    QWidget grabber;
    if (how == QLatin1String("modal box")) {
        box.setWindowModality(Qt::ApplicationModal);
        box.show();
        // The box takes the release; the visitor dismisses it.
        QTest::mouseRelease(&box, Qt::LeftButton);
        box.hide();
    } else if (how == QLatin1String("window hidden")) {
        c->Hide();
    } else if (how == QLatin1String("release elsewhere")) {
        // The release goes to the main menu window, so the page button gets no release event of
        // its own and has to learn of the end of the press in another way.
        QTest::mouseRelease(Form1, Qt::LeftButton);
    } else if (how == QLatin1String("pointer grabbed")) {
        grabber.show();
        grabber.grabMouse();
    } else {
        button->setEnabled(false);
    }

    // No repeat from here on, even from a tick already on its way.
    RepeatTick(c, key);
    QVERIFY(!timer->isActive());
    QCOMPARE(timer->interval(), 300);
    // Still the press and the single tick from before the interruption: the late tick must send
    // nothing, besides leaving the timer stopped.
    QCOMPARE(k.fake->desktop.keyDowns, 2);
    QCOMPARE(k.Log(), Keys(key, 2));
    // Gives the mouse back after the "pointer grabbed" row, so that the grab does not reach into
    // later rows. In the other rows the widget holds no grab and the call has no effect.
    grabber.releaseMouse();
}

// An exception in a handler (the auto-scroll button's glyph file missing) is shown in the
// exception box where the handler was called, and never leaves into Qt's event delivery.
void ContentWindowsTest::handlerErrorsStopAtTheHandler() {
    QFETCH(QString, window);
    KioskFixture k;
    WriteBitmap(k.content.filePath(QStringLiteral("snap1r.BMP")), Qt::red, QSize(58, 35));
    QVERIFY(k.Start());
    ContentWindow* c = Window(window);
    OpenPage(c, PageFor(k, window));
    k.fake->log.Clear();
    // Only the start of the message is fixed, with the absolute path of the resting glyph, because
    // the box text may continue after it.
    const QString missing =
        QStringLiteral("ShowExceptionBox Cannot open file \"%1\".")
            .arg(QDir(k.content.path()).absoluteFilePath(QStringLiteral("snap1.BMP")));

    // Catching here turns an exception that escapes a handler into an ordinary test failure
    // carrying its message, instead of ending the whole test program.
    try {
        // The touch works; the resting glyph is missing when the timer puts it back.
        QTest::mouseClick(Button(c, QStringLiteral("SpeedButton8")), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!k.Log().filter(QStringLiteral("ShowExceptionBox")).isEmpty(),
                                 5000);
        // And the touched glyph goes missing too.
        QFile::remove(k.content.filePath(QStringLiteral("snap1r.BMP")));
        QTest::mouseClick(Button(c, QStringLiteral("SpeedButton8")), Qt::LeftButton);
    } catch (const std::exception& e) {
        QFAIL(qPrintable(QStringLiteral("exception crossed Qt: ") + QString::fromUtf8(e.what())));
    }
    const QStringList boxes = k.Log().filter(QStringLiteral("ShowExceptionBox"));
    // The first box comes from the timer's tick and the second from the click made after
    // snap1r.BMP was removed. A third would mean that the restore timer kept ticking and reported
    // the same missing file again.
    QCOMPARE(boxes.size(), 2);
    QVERIFY2(boxes[0].startsWith(missing), qPrintable(boxes[0]));
    QVERIFY2(boxes[1].contains(QStringLiteral("snap1r.BMP")), qPrintable(boxes[1]));
    // Reported once: the restore timer is off.
    QVERIFY(!c->Timer1->isActive());
}

void ContentWindowsTest::lineButtonsSendOneKeyPerClick_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QStringList>("expected");
    for (const char* window : {"Form2", "Form3", "Form6"}) {
        QTest::addRow("%s line up", window)
            << QString::fromLatin1(window) << "SpeedButton4" << Keys(VirtualKey::Up, 1);
        QTest::addRow("%s line down", window)
            << QString::fromLatin1(window) << "SpeedButton5" << Keys(VirtualKey::Down, 1);
    }
}

void ContentWindowsTest::lineButtonsSendOneKeyPerClick() {
    QFETCH(QString, window);
    QFETCH(QString, button);
    QFETCH(QStringList, expected);
    KioskFixture k;
    QVERIFY(k.Start());
    ContentWindow* c = Window(window);
    OpenPage(c, PageFor(k, window));
    k.fake->log.Clear();

    QTest::mouseClick(Button(c, button), Qt::LeftButton);
    QCOMPARE(k.Log(), expected);
    // No repeat: nothing was left running that could send more.
    for (QTimer* t : c->findChildren<QTimer*>())
        QVERIFY(!t->isActive());
}

void ContentWindowsTest::autoScrollClicksMiddleAndRestoresGlyphOnce() {
    QFETCH(QString, window);
    KioskFixture k;
    const QImage touched =
        WriteBitmap(k.content.filePath(QStringLiteral("snap1r.BMP")), Qt::red, QSize(58, 35));
    const QImage resting =
        WriteBitmap(k.content.filePath(QStringLiteral("snap1.BMP")), Qt::green, QSize(58, 35));
    QVERIFY(k.Start());
    ContentWindow* c = Window(window);
    OpenPage(c, PageFor(k, window));
    // Differs from both fixed positions in the sequence below, so the test shows that the pointer
    // ends at 970,515 and is not simply returned to where it was.
    k.fake->desktop.pointer = QPoint(950, 520); // where the finger touched the button
    k.fake->log.Clear();

    QTest::mouseClick(Button(c, QStringLiteral("SpeedButton8")), Qt::LeftButton, {}, QPoint(3, 4));
    // The middle click must happen between the two moves, while the pointer is at the left edge
    // over the page. The final point, 970,515, lies inside the auto-scroll button, which covers x
    // 942 to 998 and y 512 to 545.
    const QStringList sequence = {
        QStringLiteral("SetPointerPos 0,500"),
        QStringLiteral("ClickAtPointer Middle at 0,500 on ") + window,
        QStringLiteral("SetPointerPos 970,515"),
    };
    QCOMPARE(k.Log(), sequence);
    QCOMPARE(k.fake->desktop.pointer, QPoint(970, 515));
    QCOMPARE(GlyphOf(Button(c, QStringLiteral("SpeedButton8"))), touched);
    QVERIFY(c->Timer1->isActive());
    QCOMPARE(c->Timer1->interval(), 1000);

    // A second touch within the second repeats the sequence but keeps the running timer, so
    // the resting glyph comes back one second after the first touch.
    const int remainingAfterFirst = c->Timer1->remainingTime();
    QTest::qSleep(50);
    QTest::mouseClick(Button(c, QStringLiteral("SpeedButton8")), Qt::LeftButton);
    QCOMPARE(k.Log(), sequence + sequence);
    QVERIFY(c->Timer1->isActive());
    QVERIFY2(c->Timer1->remainingTime() < remainingAfterFirst,
             qPrintable(QStringLiteral("%1 ms left after the second touch, %2 after the first")
                            .arg(c->Timer1->remainingTime())
                            .arg(remainingAfterFirst)));

    // Calling the handler directly saves waiting out the second. It must switch the timer off,
    // restore the glyph and send nothing, hence the unchanged log.
    c->Timer1Timer();
    QVERIFY(!c->Timer1->isActive());
    QCOMPARE(GlyphOf(Button(c, QStringLiteral("SpeedButton8"))), resting);
    QCOMPARE(k.Log(), sequence + sequence);
}

void ContentWindowsTest::autoScrollWithoutTouchedGlyphDoesNothingElse() {
    QFETCH(QString, window);
    KioskFixture k;
    QVERIFY(k.Start());
    ContentWindow* c = Window(window);
    OpenPage(c, PageFor(k, window));
    const QImage before = GlyphOf(Button(c, QStringLiteral("SpeedButton8")));
    const QPoint pointer = k.fake->desktop.pointer;
    k.fake->log.Clear();

    // Called directly because a click would go through the exception box and the error would never
    // reach the test. The touched glyph must be loaded before anything else happens, so that a
    // failure leaves pointer, timer and glyph as they were.
    QVERIFY_THROWS_EXCEPTION(KioskError, c->SpeedButton8Click());
    QVERIFY(k.Log().isEmpty()); // no pointer move, no click
    QCOMPARE(k.fake->desktop.pointer, pointer);
    QVERIFY(!c->Timer1->isActive());
    QCOMPARE(GlyphOf(Button(c, QStringLiteral("SpeedButton8"))), before);
}

void ContentWindowsTest::restoreTickWithoutRestingGlyphSwitchesTimerOff() {
    QFETCH(QString, window);
    KioskFixture k;
    const QImage touched =
        WriteBitmap(k.content.filePath(QStringLiteral("snap1r.BMP")), Qt::red, QSize(58, 35));
    QVERIFY(k.Start());
    ContentWindow* c = Window(window);
    OpenPage(c, PageFor(k, window));
    // Only the touched glyph's file exists, so the touch succeeds and starts the timer, while the
    // restore that follows has nothing to load.
    c->SpeedButton8Click();
    QVERIFY(c->Timer1->isActive());

    // Reported once: the timer is off before the failing load.
    QVERIFY_THROWS_EXCEPTION(KioskError, c->Timer1Timer());
    QVERIFY(!c->Timer1->isActive());
    // The failed load leaves the touched glyph on the button; it is neither cleared nor replaced.
    QCOMPARE(GlyphOf(Button(c, QStringLiteral("SpeedButton8"))), touched);
}

void ContentWindowsTest::webWindowButtons_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QString>("front");
    QTest::addColumn<QString>("navigateTarget");
    // The rows are built before any kiosk exists, so the portal addresses come from a separate
    // settings object. They must equal those in the fixture's settings, which the test itself uses
    // to open the page.
    const KioskSettings s = TestSettings(QString());
    QTest::newRow("back") << "SpeedButton6" << QStringList{"GoBack Form2"} << "Form2"
                          << s.DistrictPortalUrl;
    QTest::newRow("news portal") << "SpeedButton12"
                                 << QStringList{"Navigate Form2 " + s.NewsPortalUrl} << "Form2"
                                 << s.NewsPortalUrl;
    QTest::newRow("help opens the keypad")
        << "SpeedButton9" << QStringList{} << "Form26" << s.DistrictPortalUrl;
}

void ContentWindowsTest::webWindowButtons() {
    QFETCH(QString, button);
    QFETCH(QStringList, expected);
    QFETCH(QString, front);
    QFETCH(QString, navigateTarget);
    KioskFixture k;
    QVERIFY(k.Start());
    OpenPage(Form2, k.settings.DistrictPortalUrl);
    // Set by hand because OpenPage does not touch it. The back and help rows can then show that
    // NavigateTarget stays the same, while the news portal row shows it replaced.
    Form2->NavigateTarget = k.settings.DistrictPortalUrl;
    k.fake->log.Clear();

    QTest::mouseClick(Form2->findChild<SpeedButton*>(button), Qt::LeftButton);
    QCOMPARE(k.Log(), expected); // in particular no click and no show
    QCOMPARE(k.FrontName(), front);
    QCOMPARE(Form2->NavigateTarget, navigateTarget);
}

void ContentWindowsTest::layoutMatchesTheScreenPixels_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QRect>("onScreen");
    QTest::addColumn<QString>("picture"); // the glyph or image it shows, "" for none
    // Adds one row per control and turns a bare picture name into its resource path. Without a
    // picture the column stays empty and the test skips the image comparison.
    const auto row = [](const QString& window, const char* what, const char* control,
                        QRect onScreen, const char* picture = "") {
        QTest::addRow("%s %s", qPrintable(window), what)
            << window << QString::fromLatin1(control) << onScreen
            << (*picture ? QStringLiteral(":/art/") + QLatin1String(picture) : QString());
    };
    const QString form2 = QStringLiteral("Form2");
    // The areas fill the 1024 by 768 window without gaps: 926 and 98 make up the width, and 705
    // and 63 the height. Form3 and Form6 have no links bar, so their browser and side panel take
    // the full 768.
    row(form2, "browser", "CppWebBrowser1Site", {0, 0, 926, 705});
    row(form2, "side panel", "Panel1", {926, 0, 98, 705});
    row(form2, "panel picture", "Image1", {928, 1, 95, 703}, "side_panel.jpg");
    row(form2, "back", "SpeedButton6", {926, 32, 97, 38}, "glyph_back.png");
    row(form2, "home", "SpeedButton1", {932, 80, 83, 81}, "glyph_home.png");
    row(form2, "help", "SpeedButton9", {926, 648, 97, 33}, "glyph_help.png");
    row(form2, "links bar", "Panel2", {0, 705, 1024, 63});
    row(form2, "links picture", "Image2", {1, 706, 1022, 61}, "links_bar.jpg");
    row(form2, "news portal", "SpeedButton12", {102, 715, 217, 41}, "glyph_news_portal.png");
    for (const QString& w : {QStringLiteral("Form3"), QStringLiteral("Form6")}) {
        row(w, "browser", "CppWebBrowser1Site", {0, 0, 926, 768});
        row(w, "side panel", "Panel1", {926, 0, 98, 768});
        // The same picture serves labels of different heights, 703 here on Form2 and 766 on the
        // other two. This works because the test compares the label's whole pixmap, not the part
        // that is painted.
        row(w, "panel picture", "Image1", {928, 1, 95, 766}, "side_panel.jpg");
        row(w, "home", "SpeedButton1", {932, 80, 83, 81},
            w == QLatin1String("Form3") ? "glyph_home_return.png" : "glyph_home.png");
    }
    for (const QString& w : {form2, QStringLiteral("Form3"), QStringLiteral("Form6")}) {
        row(w, "page up", "SpeedButton2", {932, 268, 83, 31}, "glyph_page_up.png");
        row(w, "page down", "SpeedButton3", {932, 318, 83, 31}, "glyph_page_down.png");
        row(w, "line up", "SpeedButton4", {940, 394, 59, 35}, "glyph_line_up.png");
        row(w, "line down", "SpeedButton5", {940, 446, 59, 35}, "glyph_line_down.png");
        row(w, "auto-scroll", "SpeedButton8", {942, 512, 57, 34}, "glyph_autoscroll.png");
    }
}

void ContentWindowsTest::layoutMatchesTheScreenPixels() {
    QFETCH(QString, window);
    QFETCH(QString, control);
    QFETCH(QRect, onScreen);
    QFETCH(QString, picture);
    KioskFixture k;
    QVERIFY(k.Start());
    ContentWindow* c = Window(window);
    QCOMPARE(c->geometry(), QRect(0, 0, 1024, 768));
    auto* widget = c->findChild<QWidget*>(control);
    QVERIFY(widget);
    // A control may sit inside a panel, where its own position is relative to that panel. mapTo
    // converts it to window coordinates, which equal screen pixels because the window's corner is
    // at 0,0.
    QCOMPARE(QRect(widget->mapTo(c, QPoint(0, 0)), widget->size()), onScreen);

    QImage shown;
    if (auto* button = qobject_cast<SpeedButton*>(widget)) {
        // Touch buttons lie above the panel picture and never take the page's focus.
        QCOMPARE(c->childAt(onScreen.center()), widget);
        QCOMPARE(button->focusPolicy(), Qt::NoFocus);
        QVERIFY(button->Flat());
        shown = GlyphOf(button);
    } else if (auto* image = qobject_cast<QLabel*>(widget)) {
        // Drawn from the top-left corner at its own size.
        QVERIFY(!image->hasScaledContents());
        QCOMPARE(image->alignment(), Qt::AlignLeft | Qt::AlignTop);
        shown = image->pixmap().toImage().convertToFormat(QImage::Format_RGB32);
    }
    if (!picture.isEmpty()) {
        const QImage expected = QImage(picture).convertToFormat(QImage::Format_RGB32);
        // Without this check a missing resource could pass unnoticed, because two null images
        // compare equal and shown stays null for a control that is neither a button nor a label.
        QVERIFY2(!expected.isNull(), qPrintable(picture));
        QCOMPARE(shown, expected);
    }

    if (control == QLatin1String("CppWebBrowser1Site")) {
        // The browser fills its site.
        QWidget* view = k.Browser(window)->Widget();
        // Checks the view the fake browser really uses for this window, since a site of the right
        // size could still hold a view that is smaller or shifted.
        QCOMPARE(QRect(view->mapTo(c, QPoint(0, 0)), view->size()), onScreen);
    }
}

// Creates the application object the widgets need and runs the test class. The moc file is
// included below because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(ContentWindowsTest)
#include "test_content_windows.moc"
