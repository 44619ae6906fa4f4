// The three content windows on the fake platform: OpenPage, the side panel's handlers and
// timers, the web window's own buttons, and the documented layout.
#include "KioskFixture.h"
#include "KioskForm.h"
#include "OpenPage.h"
#include "SpeedButton.h"
#include "Unit2.h"
#include "Unit3.h"
#include "Unit4.h"
#include "Unit6.h"

#include <QImage>
#include <QLabel>
#include <QThread>
#include <QtTest>

#include <functional>

Q_DECLARE_METATYPE(VirtualKey)

namespace {

// One content window seen through what its side panel and handlers share, so that a table
// row can name the window.
struct Content {
    KioskForm* form = nullptr;
    FakeBrowserControl* browser = nullptr;
    QString* navigateTarget = nullptr;
    SpeedButton* home = nullptr;
    SpeedButton* autoScroll = nullptr;
    QTimer* timer1 = nullptr;
    QTimer* timer2 = nullptr;
    QTimer* timer3 = nullptr;
    std::function<void(const QString&)> openPage;
    std::function<void()> autoScrollClick; // SpeedButton8Click
    std::function<void()> timer1Tick;      // Timer1Timer
    std::function<void()> timer2Tick;      // Timer2Timer
    std::function<void()> timer3Tick;      // Timer3Timer

    QString Name() const { return form->objectName(); }
    SpeedButton* Button(const QString& name) const { return form->findChild<SpeedButton*>(name); }
    QTimer* RepeatTimer(VirtualKey key) const {
        return key == VirtualKey::PageUp ? timer2 : timer3;
    }
};

template <typename Form> Content Make(KioskFixture& k, Form* form, QString* navigateTarget) {
    Content c;
    c.form = form;
    c.browser = k.Browser(form->objectName());
    c.navigateTarget = navigateTarget;
    c.home = form->SpeedButton1;
    c.autoScroll = form->SpeedButton8;
    c.timer1 = form->Timer1;
    c.timer2 = form->Timer2;
    c.timer3 = form->Timer3;
    c.openPage = [form](const QString& address) { OpenPage(form, address); };
    c.autoScrollClick = [form] { form->SpeedButton8Click(); };
    c.timer1Tick = [form] { form->Timer1Timer(); };
    c.timer2Tick = [form] { form->Timer2Timer(); };
    c.timer3Tick = [form] { form->Timer3Timer(); };
    return c;
}

Content ContentWindow(KioskFixture& k, const QString& name) {
    if (name == QLatin1String("Form2"))
        return Make(k, Form2, &Unit2::NavigateTarget);
    if (name == QLatin1String("Form3"))
        return Make(k, Form3, &Unit3::NavigateTarget);
    return Make(k, Form6, &Unit6::NavigateTarget);
}

// An address each window is really opened with.
QString PageFor(const KioskFixture& k, const QString& window) {
    if (window == QLatin1String("Form2"))
        return k.settings.CityPortalUrl;
    if (window == QLatin1String("Form3"))
        return k.settings.LocalPage(QStringLiteral("行政许可.htm"));
    return k.settings.LocalPage(QStringLiteral("部门职能.htm"));
}

void AddWindowRows() {
    QTest::addColumn<QString>("window");
    for (const char* name : {"Form2", "Form3", "Form6"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

// A small bitmap of one colour, written where the windows read their glyph files.
QImage WriteBitmap(const QString& path, QColor colour, QSize size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    if (!image.save(path, "BMP"))
        qFatal("cannot write %s", qPrintable(path));
    return image;
}

QImage GlyphOf(const SpeedButton* button) {
    return button->Glyph().toImage().convertToFormat(QImage::Format_RGB32);
}

QStringList Keys(VirtualKey key, int count) {
    QStringList keys;
    for (int i = 0; i < count; ++i)
        keys << QStringLiteral("SendKeyDown ") + VirtualKeyName(key);
    return keys;
}

} // namespace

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
    void lateTickSendsTheKeysThatFellDue();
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
    Content c = ContentWindow(k, window);
    const QString page = PageFor(k, window);
    *c.navigateTarget = QStringLiteral("before");
    k.fake->desktop.pointer = QPoint(300, 400);
    k.fake->log.Clear();

    c.openPage(page);
    QCOMPARE(k.Log(), (QStringList{QStringLiteral("Navigate %1 %2").arg(window, page),
                                   QStringLiteral("ClickAtPointer Left at 300,400 on ") + window}));
    QCOMPARE(k.FrontName(), window);
    QCOMPARE(*c.navigateTarget, QStringLiteral("before")); // OpenPage leaves it alone

    // Hidden by its home button, the window comes back with the next page.
    QTest::mouseClick(c.home, Qt::LeftButton);
    QVERIFY(!c.form->isVisible());
    k.fake->log.Clear();
    const QString next = page + QStringLiteral("#again");
    c.openPage(next);
    QVERIFY(c.form->isVisible());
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
    Content c = ContentWindow(k, window);
    if (beneath == QLatin1String("Form4"))
        Form4->ShowInFront();
    c.openPage(PageFor(k, window));
    QCOMPARE(k.FrontName(), window);
    k.fake->log.Clear();

    QTest::mouseClick(c.home, Qt::LeftButton);
    QVERIFY(!c.form->isVisible());
    QCOMPARE(k.FrontName(), beneath);
    const QString blank = k.settings.BlankPage();
    QCOMPARE(*c.navigateTarget, blank);
    QCOMPARE(k.Log(), QStringList{QStringLiteral("Navigate %1 %2").arg(window, blank)});
}

void ContentWindowsTest::timersAreOffAtCreation() {
    QFETCH(QString, window);
    KioskFixture k;
    QVERIFY(k.Start());
    Content c = ContentWindow(k, window);
    QTimer* timer2 = c.RepeatTimer(VirtualKey::PageUp);
    QTimer* timer3 = c.RepeatTimer(VirtualKey::PageDown);
    for (QTimer* t : {c.timer1, timer2, timer3})
        QVERIFY(!t->isActive());
    QCOMPARE(c.timer1->interval(), 1000);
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
    KioskFixture k;
    QVERIFY(k.Start());
    Content c = ContentWindow(k, window);
    c.openPage(PageFor(k, window));
    SpeedButton* button = c.Button(key == VirtualKey::PageUp ? QStringLiteral("SpeedButton2")
                                                             : QStringLiteral("SpeedButton3"));
    QTimer* timer = c.RepeatTimer(key);
    const std::function<void()> tick = key == VirtualKey::PageUp ? c.timer2Tick : c.timer3Tick;
    k.fake->log.Clear();

    // The press sends one key at once; the first repeat waits the full delay.
    QTest::mousePress(button, mouseButton);
    QCOMPARE(k.Log(), Keys(key, 1));
    QVERIFY(timer->isActive());
    QCOMPARE(timer->interval(), 300);

    for (int i = 1; i <= ticks; ++i) {
        tick();
        QCOMPARE(k.Log(), Keys(key, 1 + i));
        QVERIFY(timer->isActive());
        QCOMPARE(timer->interval(), 10);
    }

    QTest::mouseRelease(button, mouseButton);
    QVERIFY(!timer->isActive());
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
    KioskFixture k;
    QVERIFY(k.Start());
    Content c = ContentWindow(k, window);
    c.openPage(PageFor(k, window));
    SpeedButton* button = c.Button(key == VirtualKey::PageUp ? QStringLiteral("SpeedButton2")
                                                             : QStringLiteral("SpeedButton3"));
    QTimer* timer = c.RepeatTimer(key);
    k.fake->log.Clear();

    QTest::mousePress(button, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(k.fake->desktop.keyDowns >= 4, 5000);
    QCOMPARE(timer->interval(), 10);
    QTest::mouseRelease(button, Qt::LeftButton);
    QVERIFY(!timer->isActive());
    QCOMPARE(k.Log(), Keys(key, k.fake->desktop.keyDowns));
}

void ContentWindowsTest::lateTickSendsTheKeysThatFellDue() {
    // A page that the engine scrolls starves the event loop; the held button must still give
    // the page its key every 10 ms on average, without a burst after a long stall.
    KioskFixture k;
    QVERIFY(k.Start());
    OpenPage(Form3, PageFor(k, QStringLiteral("Form3")));
    k.fake->log.Clear();
    QTest::mousePress(Form3->SpeedButton3, Qt::LeftButton);
    QCOMPARE(k.fake->desktop.keyDowns, 1);
    // The loop is blocked past the delay and five more periods: six repeats are due at the
    // first tick that gets through.
    QThread::msleep(355);
    Form3->Timer3Timer();
    const int afterLateTick = k.fake->desktop.keyDowns;
    QVERIFY2(afterLateTick >= 1 + 6 && afterLateTick <= 1 + 8,
             qPrintable(QString::number(afterLateTick)));
    // A tick on time sends one key.
    Form3->Timer3Timer();
    QVERIFY(k.fake->desktop.keyDowns - afterLateTick <= 2);
    // A long stall ends in at most eight keys.
    QThread::msleep(1000);
    const int beforeStall = k.fake->desktop.keyDowns;
    Form3->Timer3Timer();
    QCOMPARE(k.fake->desktop.keyDowns - beforeStall, 8);
    QTest::mouseRelease(Form3->SpeedButton3, Qt::LeftButton);
    QCOMPARE(k.Log(), Keys(VirtualKey::PageDown, k.fake->desktop.keyDowns));
    // The next press starts counting anew: its first tick on time sends one key.
    QTest::mousePress(Form3->SpeedButton3, Qt::LeftButton);
    const int second = k.fake->desktop.keyDowns;
    Form3->Timer3Timer();
    QCOMPARE(k.fake->desktop.keyDowns - second, 1);
    QTest::mouseRelease(Form3->SpeedButton3, Qt::LeftButton);
}

void ContentWindowsTest::restingGlyphComesBackFromTheEventLoop() {
    KioskFixture k;
    WriteBitmap(k.content.filePath(QStringLiteral("snap1r.BMP")), Qt::red, QSize(58, 35));
    const QImage resting =
        WriteBitmap(k.content.filePath(QStringLiteral("snap1.BMP")), Qt::green, QSize(58, 35));
    QVERIFY(k.Start());
    Content c = ContentWindow(k, QStringLiteral("Form6"));
    c.openPage(PageFor(k, QStringLiteral("Form6")));

    QTest::mouseClick(c.autoScroll, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(GlyphOf(c.autoScroll), resting, 5000);
    QVERIFY(!c.timer1->isActive());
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
    Content c = ContentWindow(k, window);
    c.openPage(PageFor(k, window));
    k.fake->log.Clear();

    QTest::mouseClick(c.Button(button), Qt::LeftButton);
    QCOMPARE(k.Log(), expected);
    // No repeat: nothing was left running that could send more.
    for (QTimer* t : c.form->findChildren<QTimer*>())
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
    Content c = ContentWindow(k, window);
    c.openPage(PageFor(k, window));
    k.fake->desktop.pointer = QPoint(950, 520); // where the finger touched the button
    k.fake->log.Clear();

    QTest::mouseClick(c.autoScroll, Qt::LeftButton, {}, QPoint(3, 4));
    const QStringList sequence = {
        QStringLiteral("SetPointerPos 0,500"),
        QStringLiteral("ClickAtPointer Middle at 0,500 on ") + window,
        QStringLiteral("SetPointerPos 970,515"),
    };
    QCOMPARE(k.Log(), sequence);
    QCOMPARE(k.fake->desktop.pointer, QPoint(970, 515));
    QCOMPARE(GlyphOf(c.autoScroll), touched);
    QVERIFY(c.timer1->isActive());
    QCOMPARE(c.timer1->interval(), 1000);

    // A second touch within the second repeats the sequence but keeps the running timer, so
    // the resting glyph comes back one second after the first touch.
    const int remainingAfterFirst = c.timer1->remainingTime();
    QTest::qSleep(50);
    QTest::mouseClick(c.autoScroll, Qt::LeftButton);
    QCOMPARE(k.Log(), sequence + sequence);
    QVERIFY(c.timer1->isActive());
    QVERIFY2(c.timer1->remainingTime() < remainingAfterFirst,
             qPrintable(QStringLiteral("%1 ms left after the second touch, %2 after the first")
                            .arg(c.timer1->remainingTime())
                            .arg(remainingAfterFirst)));

    c.timer1Tick();
    QVERIFY(!c.timer1->isActive());
    QCOMPARE(GlyphOf(c.autoScroll), resting);
    QCOMPARE(k.Log(), sequence + sequence);
}

void ContentWindowsTest::autoScrollWithoutTouchedGlyphDoesNothingElse() {
    QFETCH(QString, window);
    KioskFixture k;
    QVERIFY(k.Start());
    Content c = ContentWindow(k, window);
    c.openPage(PageFor(k, window));
    const QImage before = GlyphOf(c.autoScroll);
    const QPoint pointer = k.fake->desktop.pointer;
    k.fake->log.Clear();

    QVERIFY_THROWS_EXCEPTION(KioskError, c.autoScrollClick());
    QVERIFY(k.Log().isEmpty()); // no pointer move, no click
    QCOMPARE(k.fake->desktop.pointer, pointer);
    QVERIFY(!c.timer1->isActive());
    QCOMPARE(GlyphOf(c.autoScroll), before);
}

void ContentWindowsTest::restoreTickWithoutRestingGlyphSwitchesTimerOff() {
    QFETCH(QString, window);
    KioskFixture k;
    const QImage touched =
        WriteBitmap(k.content.filePath(QStringLiteral("snap1r.BMP")), Qt::red, QSize(58, 35));
    QVERIFY(k.Start());
    Content c = ContentWindow(k, window);
    c.openPage(PageFor(k, window));
    c.autoScrollClick();
    QVERIFY(c.timer1->isActive());

    // Reported once: the timer is off before the failing load.
    QVERIFY_THROWS_EXCEPTION(KioskError, c.timer1Tick());
    QVERIFY(!c.timer1->isActive());
    QCOMPARE(GlyphOf(c.autoScroll), touched);
}

void ContentWindowsTest::webWindowButtons_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QString>("front");
    QTest::addColumn<QString>("navigateTarget");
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
    Unit2::NavigateTarget = k.settings.DistrictPortalUrl;
    k.fake->log.Clear();

    QTest::mouseClick(Form2->findChild<SpeedButton*>(button), Qt::LeftButton);
    QCOMPARE(k.Log(), expected); // in particular no click and no show
    QCOMPARE(k.FrontName(), front);
    QCOMPARE(Unit2::NavigateTarget, navigateTarget);
}

void ContentWindowsTest::layoutMatchesTheScreenPixels_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QRect>("onScreen");
    QTest::addColumn<QString>("picture"); // the glyph or image it shows, "" for none
    const auto row = [](const QString& window, const char* what, const char* control,
                        QRect onScreen, const char* picture = "") {
        QTest::addRow("%s %s", qPrintable(window), what)
            << window << QString::fromLatin1(control) << onScreen
            << (*picture ? QStringLiteral(":/art/") + QLatin1String(picture) : QString());
    };
    const QString form2 = QStringLiteral("Form2");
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
    Content c = ContentWindow(k, window);
    QCOMPARE(c.form->geometry(), QRect(0, 0, 1024, 768));
    auto* widget = c.form->findChild<QWidget*>(control);
    QVERIFY(widget);
    QCOMPARE(QRect(widget->mapTo(c.form, QPoint(0, 0)), widget->size()), onScreen);

    QImage shown;
    if (auto* button = qobject_cast<SpeedButton*>(widget)) {
        // Touch buttons lie above the panel picture and never take the page's focus.
        QCOMPARE(c.form->childAt(onScreen.center()), widget);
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
        QVERIFY2(!expected.isNull(), qPrintable(picture));
        QCOMPARE(shown, expected);
    }

    if (control == QLatin1String("CppWebBrowser1Site")) {
        // The browser fills its site.
        QWidget* view = c.browser->Widget();
        QCOMPARE(QRect(view->mapTo(c.form, QPoint(0, 0)), view->size()), onScreen);
    }
}

QTEST_MAIN(ContentWindowsTest)
#include "test_content_windows.moc"
