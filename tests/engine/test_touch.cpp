// The browser control with the real engine, as a touch screen reaches it: the views take the
// core pointer only (X turns a touch into the press, motion and release of the pointer),
// nothing a visitor does zooms a page, a drag on a page selects and drags nothing but moves the
// page with the finger, and a tap still touches what is under it.
#include "EngineFixture.h"

#include <QtTest>

// After Qt's headers: Xlib's macros clash with Qt's names.
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <gdk/gdkx.h>
#undef KeyPress
#undef KeyRelease
#undef FocusIn
#undef FocusOut

namespace {

// The X window of the view's GTK window and every X window under it.
QList<Window> ViewWindows(WebKitWebView* view) {
    GdkWindow* top = gtk_widget_get_window(gtk_widget_get_toplevel(GTK_WIDGET(view)));
    if (!top)
        return {};
    Display* display = gdk_x11_display_get_xdisplay(gdk_display_get_default());
    QList<Window> windows{gdk_x11_window_get_xid(top)};
    for (qsizetype i = 0; i < windows.size(); ++i) {
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(display, windows[i], &root, &parent, &children, &count)) {
            for (unsigned int c = 0; c < count; ++c)
                windows << children[c];
            XFree(children);
        }
    }
    return windows;
}

// The touch events GTK has selected on a window, by name. XI2 selections belong to the client
// that made them: they are read on GDK's own connection.
QStringList TouchSelections(Window window) {
    Display* display = gdk_x11_display_get_xdisplay(gdk_display_get_default());
    int count = 0;
    XIEventMask* masks = XIGetSelectedEvents(display, window, &count);
    QStringList selected;
    for (int m = 0; m < count; ++m) {
        const auto has = [&](int type) {
            return masks[m].mask_len * 8 > type && XIMaskIsSet(masks[m].mask, type);
        };
        for (const auto& [type, name] :
             {std::pair{XI_TouchBegin, "TouchBegin"}, std::pair{XI_TouchUpdate, "TouchUpdate"},
              std::pair{XI_TouchEnd, "TouchEnd"}})
            if (has(type))
                selected << QStringLiteral("window 0x%1 device %2: %3")
                                .arg(window, 0, 16)
                                .arg(masks[m].deviceid)
                                .arg(QLatin1String(name));
    }
    XFree(masks);
    return selected;
}

QStringList TouchSelections(WebKitWebView* view) {
    XSync(gdk_x11_display_get_xdisplay(gdk_display_get_default()), False);
    QStringList selected;
    for (const Window window : ViewWindows(view))
        selected << TouchSelections(window);
    return selected;
}

} // namespace

class TouchTest : public EngineFixture {
    Q_OBJECT
private Q_SLOTS:
    void viewsSelectNoTouchEvents();
    void nothingZoomsThePage_data();
    void nothingZoomsThePage();
    void everyPageStartsAtItsOwnSize();
    void aDragSelectsAndDragsNothing_data();
    void aDragSelectsAndDragsNothing();
    void aDragMovesThePageWithTheFinger_data();
    void aDragMovesThePageWithTheFinger();
    void aTapTouchesWhatIsUnderIt_data();
    void aTapTouchesWhatIsUnderIt();
};

// A touch on a page reaches the engine as X's pointer emulation gives it (the press, motion and
// release of the left button, with the pointer moved), never as a touch sequence of its own:
// no window of a view, the first one or a view made afresh, selects XI2 touch events.
void TouchTest::viewsSelectNoTouchEvents() {
    Browser b(Factory());
    QVERIFY(b.exposed);
    QVERIFY(b.Load(Page(QStringLiteral("plain.html"), QStringLiteral("<p>plain</p>"))));
    QVERIFY(!ViewWindows(b.wk).isEmpty());
    QCOMPARE(TouchSelections(b.wk), QStringList());
    b.view->StartAfresh();
    b.wk = b.view->View();
    QVERIFY(b.Load(Page(QStringLiteral("plain.html"), QStringLiteral("<p>plain</p>"))));
    QCOMPARE(TouchSelections(b.wk), QStringList());
}

namespace {

// A page as tall as several screens, that notes the wheel turns and keys it hears with Ctrl held.
const char* ScalePage = "<body style='margin:0'><div style='height:5000px'>tall</div><script>"
                        "var heard=0;['wheel','keydown'].forEach(function(t){"
                        "document.addEventListener(t,function(e){if(e.ctrlKey)++heard;});});"
                        "</script></body>";

// The page's scale as the page sees it.
QString Scale(Browser& b) {
    return b.Js(QStringLiteral("window.devicePixelRatio + ' ' + window.visualViewport.scale"));
}

// The wheel turned with Ctrl held, through the X server.
void CtrlWheel(QPoint at, unsigned int button, int notches) {
    PointerTo(at);
    const KeyCode ctrl = XKeysymToKeycode(X(), XK_Control_L);
    XTestFakeKeyEvent(X(), ctrl, True, CurrentTime);
    for (int i = 0; i < notches; ++i) {
        XTestFakeButtonEvent(X(), button, True, CurrentTime);
        XTestFakeButtonEvent(X(), button, False, CurrentTime);
    }
    XTestFakeKeyEvent(X(), ctrl, False, CurrentTime);
    XSync(X(), False);
}

} // namespace

void TouchTest::nothingZoomsThePage_data() {
    QTest::addColumn<QString>("gesture");
    for (const char* gesture :
         {"Ctrl+wheel up", "Ctrl+wheel down", "Ctrl+plus", "Ctrl+equal", "Ctrl+minus", "Ctrl+0"})
        QTest::newRow(gesture) << QString::fromLatin1(gesture);
}

// Neither the wheel with Ctrl nor a zoom key zooms a page, in or out: the engine's zoom stays at
// 100 % and the page sees itself at its own scale.
void TouchTest::nothingZoomsThePage() {
    QFETCH(QString, gesture);
    Browser b(Factory());
    QVERIFY(b.Load(Page(QStringLiteral("scale.html"), QByteArray(ScalePage))));
    QCOMPARE(Scale(b), QStringLiteral("1 1"));
    // A touch gives the page the keyboard.
    Click(b.At(300, 300));
    QTRY_COMPARE_WITH_TIMEOUT(b.Js(QStringLiteral("document.hasFocus()")), QStringLiteral("true"),
                              EventTimeoutMs);
    if (gesture == QLatin1String("Ctrl+wheel up"))
        CtrlWheel(b.At(300, 300), 4, 5);
    else if (gesture == QLatin1String("Ctrl+wheel down"))
        CtrlWheel(b.At(300, 300), 5, 5);
    else if (gesture == QLatin1String("Ctrl+plus"))
        Keys({XK_Control_L, XK_Shift_L, XK_plus});
    else if (gesture == QLatin1String("Ctrl+equal"))
        Keys({XK_Control_L, XK_equal});
    else if (gesture == QLatin1String("Ctrl+minus"))
        Keys({XK_Control_L, XK_minus});
    else if (gesture == QLatin1String("Ctrl+0"))
        Keys({XK_Control_L, XK_0});
    // The keys and the wheel reached the page, with Ctrl held; what they asked of the engine
    // has been done once a later script has run there.
    QTRY_VERIFY_WITH_TIMEOUT(b.Js(QStringLiteral("heard")).toInt() >= 2, EventTimeoutMs);
    b.RoundTrip();
    QCOMPARE(webkit_web_view_get_zoom_level(b.wk), 1.0);
    QCOMPARE(Scale(b), QStringLiteral("1 1"));
}

// A page left zoomed (by whatever means) does not pass its zoom on: the next page, a step back
// and the next visitor's page are at 100 %.
void TouchTest::everyPageStartsAtItsOwnSize() {
    Browser b(Factory());
    const QString first = Page(QStringLiteral("first.html"), QByteArray(ScalePage));
    const QString second = Page(QStringLiteral("second.html"), QByteArray(ScalePage));
    QVERIFY(b.Load(first));
    webkit_web_view_set_zoom_level(b.wk, 2.0);
    QVERIFY(b.Load(second));
    QCOMPARE(webkit_web_view_get_zoom_level(b.wk), 1.0);
    QCOMPARE(Scale(b), QStringLiteral("1 1"));
    webkit_web_view_set_zoom_level(b.wk, 1.5);
    LoadWatch back(b.wk);
    b.control->GoBack();
    QTRY_VERIFY_WITH_TIMEOUT(back.finished > 0, LoadTimeoutMs);
    QCOMPARE(webkit_web_view_get_zoom_level(b.wk), 1.0);
    QCOMPARE(Scale(b), QStringLiteral("1 1"));
}

namespace {

// A finger pressed at `from`, moved in steps to `to` and lifted, through the X server; the page
// has had each step before the next.
void Drag(Browser& b, QPoint from, QPoint to) {
    PointerTo(from);
    XTestFakeButtonEvent(X(), 1, True, CurrentTime);
    XSync(X(), False);
    for (int step = 1; step <= 12; ++step) {
        PointerTo(from + (to - from) * step / 12);
        b.RoundTrip();
    }
    XTestFakeButtonEvent(X(), 1, False, CurrentTime);
    XSync(X(), False);
}

} // namespace

void TouchTest::aDragSelectsAndDragsNothing_data() {
    QTest::addColumn<QPoint>("from");
    QTest::addColumn<QPoint>("to");
    QTest::newRow("across the text") << QPoint(20, 30) << QPoint(500, 30);
    QTest::newRow("a link onto the page") << QPoint(60, 130) << QPoint(400, 400);
    QTest::newRow("a picture onto the page") << QPoint(60, 230) << QPoint(400, 400);
}

// A finger dragged on a page selects no text and drags no link or picture: nothing is selected
// and no window of a drag comes up and stays.
void TouchTest::aDragSelectsAndDragsNothing() {
    QFETCH(QPoint, from);
    QFETCH(QPoint, to);
    Browser b(Factory());
    QVERIFY(b.Load(
        Page(QStringLiteral("drag.html"),
             QStringLiteral(
                 "<body style='margin:0;font-size:40px'><p style='margin:0;height:100px'>"
                 "Some words of text to select</p><a href='next.html' style='display:block;"
                 "height:100px'>a link</a><img alt=picture style='display:block;width:200px;"
                 "height:100px' src='data:image/gif;base64,R0lGODlhAQABAIAAAP///wAAACwAAAAAAQA"
                 "BAAACAkQBADs='><script>var drags=0;"
                 "document.addEventListener('dragstart',function(){++drags;});</script>"))));
    const int before = ViewableRootWindows();
    Drag(b, b.At(from.x(), from.y()), b.At(to.x(), to.y()));
    // The next touch, somewhere else on the page.
    Click(b.At(700, 550));
    b.RoundTrip();
    QCOMPARE(ViewableRootWindows(), before);
    QCOMPARE(b.Js(QStringLiteral("String(window.getSelection())")), QString());
    QCOMPARE(b.Js(QStringLiteral("drags")), QStringLiteral("0"));
}

namespace {

// A page several screens tall, with text, a link and a scrolling box of its own at the top right,
// that counts the presses and clicks it hears.
const char* LongPage =
    "<body style='margin:0;font-size:30px'>"
    "<div id=box style='position:absolute;left:500px;top:0;width:250px;height:300px;"
    "overflow:auto'><div style='height:2000px'>a box of its own</div></div>"
    "<p style='margin:0;width:450px;height:300px'>Some words of text to select</p>"
    "<a href='next.html' style='display:block;width:450px;height:100px'>a link</a>"
    "<div style='height:5000px'>tall</div><script>var downs=0,clicks=0;"
    "document.addEventListener('mousedown',function(){++downs;});"
    "document.addEventListener('click',function(){++clicks;});</script></body>";

} // namespace

void TouchTest::aDragMovesThePageWithTheFinger_data() {
    QTest::addColumn<QPoint>("from");
    QTest::addColumn<QPoint>("to");
    QTest::addColumn<int>("pageAt"); // where the page and the box stand before the drag
    QTest::addColumn<int>("boxAt");
    QTest::addColumn<int>("pageMoves"); // how far they scroll
    QTest::addColumn<int>("boxMoves");
    QTest::newRow("up across the text")
        << QPoint(100, 250) << QPoint(100, 50) << 0 << 0 << 200 << 0;
    QTest::newRow("up and aside from a link")
        << QPoint(100, 350) << QPoint(300, 50) << 0 << 0 << 300 << 0;
    QTest::newRow("down, the page scrolled")
        << QPoint(100, 100) << QPoint(100, 450) << 1000 << 0 << -350 << 0;
    QTest::newRow("down and out of the view")
        << QPoint(100, 400) << QPoint(100, 700) << 1000 << 0 << -300 << 0;
    QTest::newRow("up in a scrolling box")
        << QPoint(600, 250) << QPoint(600, 50) << 0 << 0 << 0 << 200;
    QTest::newRow("up in a box at its end")
        << QPoint(600, 250) << QPoint(600, 50) << 0 << 5000 << 200 << 0;
}

// A finger dragged on a page moves what is under it with the finger, as far as the finger went:
// the page, or the scrolling box it went down on while that box can move. The page hears no
// press and no click, nothing is selected, a link it started on is not followed and no window
// comes up.
void TouchTest::aDragMovesThePageWithTheFinger() {
    QFETCH(QPoint, from);
    QFETCH(QPoint, to);
    QFETCH(int, pageAt);
    QFETCH(int, boxAt);
    QFETCH(int, pageMoves);
    QFETCH(int, boxMoves);
    Browser b(Factory());
    QVERIFY(b.Load(Page(QStringLiteral("long.html"), QByteArray(LongPage))));
    b.Js(QStringLiteral("window.scrollTo(0,%1);box.scrollTop=%2;").arg(pageAt).arg(boxAt));
    const int pageBefore = b.Js(QStringLiteral("window.scrollY")).toInt();
    const int boxBefore = b.Js(QStringLiteral("box.scrollTop")).toInt();
    QCOMPARE(pageBefore, pageAt);
    const qsizetype navigations = b.addresses.size();
    const int windows = ViewableRootWindows();
    Drag(b, b.At(from.x(), from.y()), b.At(to.x(), to.y()));
    const auto near = [](int moved, int expected) { return qAbs(moved - expected) <= 2; };
    QTRY_VERIFY_WITH_TIMEOUT(
        near(b.Js(QStringLiteral("window.scrollY")).toInt() - pageBefore, pageMoves) &&
            near(b.Js(QStringLiteral("box.scrollTop")).toInt() - boxBefore, boxMoves),
        EventTimeoutMs);
    b.RoundTrip();
    QCOMPARE(b.Js(QStringLiteral("downs + ' ' + clicks")), QStringLiteral("0 0"));
    QCOMPARE(b.Js(QStringLiteral("String(window.getSelection())")), QString());
    QCOMPARE(b.addresses.size(), navigations);
    QVERIFY(b.Uri().endsWith(QLatin1String("long.html")));
    QCOMPARE(ViewableRootWindows(), windows);
}

namespace {

// A finger pressed at `at`, rolled by `roll` and lifted, `taps` times in a row, through the X
// server.
void Tap(QPoint at, QPoint roll, int taps) {
    for (int tap = 0; tap < taps; ++tap) {
        PointerTo(at);
        XTestFakeButtonEvent(X(), 1, True, CurrentTime);
        if (!roll.isNull())
            PointerTo(at + roll);
        XTestFakeButtonEvent(X(), 1, False, CurrentTime);
        XSync(X(), False);
    }
}

} // namespace

void TouchTest::aTapTouchesWhatIsUnderIt_data() {
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<QPoint>("roll");
    QTest::addColumn<int>("taps");
    QTest::addColumn<QString>("touched"); // what the page says once the tap has done its work
    QTest::addColumn<QString>("expected");
    const QString page = QStringLiteral("location.pathname.replace(/.*\\//, '')");
    const QString focused = QStringLiteral("document.activeElement.id");
    const QString pushed = QStringLiteral("pushed + ' ' + doubled");
    QTest::newRow("a link") << QPoint(60, 130) << QPoint() << 1 << page << "next.html";
    QTest::newRow("a link, the finger rolling")
        << QPoint(60, 130) << QPoint(6, -5) << 1 << page << "next.html";
    QTest::newRow("a field") << QPoint(60, 230) << QPoint() << 1 << focused << "field";
    QTest::newRow("a button") << QPoint(60, 330) << QPoint(-4, 4) << 1 << pushed << "1 0";
    QTest::newRow("a button, twice") << QPoint(60, 330) << QPoint() << 2 << pushed << "2 1";
}

// A finger lifted where it went down, or nearly, touches what is under it as before: the link is
// followed, the field takes the keyboard, the button is pushed, twice quickly a double click.
void TouchTest::aTapTouchesWhatIsUnderIt() {
    QFETCH(QPoint, at);
    QFETCH(QPoint, roll);
    QFETCH(int, taps);
    QFETCH(QString, touched);
    QFETCH(QString, expected);
    Browser b(Factory());
    Page(QStringLiteral("next.html"), QStringLiteral("<p>next</p>"));
    QVERIFY(b.Load(Page(
        QStringLiteral("taps.html"),
        QStringLiteral("<body style='margin:0;font-size:30px'><div style='height:100px'>text</div>"
                       "<a href='next.html' style='display:block;height:100px'>a link</a>"
                       "<input id=field style='display:block;height:100px'>"
                       "<button style='display:block;height:100px' onclick='++pushed' "
                       "ondblclick='++doubled'>a button</button><script>var pushed=0,doubled=0;"
                       "</script></body>"))));
    Tap(b.At(at.x(), at.y()), roll, taps);
    QTRY_COMPARE_WITH_TIMEOUT(b.Js(touched), expected, EventTimeoutMs);
}

QTEST_MAIN(TouchTest)
#include "test_touch.moc"
