// The browser control with the real engine: the view as the kiosk's input reaches it: keys the
// side panel sends, touches that focus the page, and the middle button, which scrolls and never
// pastes.
#include "EngineFixture.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>

// After Qt's headers: Xlib's macros clash with Qt's names.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#undef KeyPress
#undef KeyRelease
#undef FocusIn
#undef FocusOut

class InputTest : public EngineFixture {
    Q_OBJECT
private Q_SLOTS:
    void injectedKeysScrollThePage();
    void clickAtThePointerFocusesThePage();
    void middleClickAutoScrollsAndNeverPastes_data();
    void middleClickAutoScrollsAndNeverPastes();
    void middleClickPastesInNoTextFieldOfTheKiosk();
    void aTitleShowsNoTooltip();
    void keysOpenNoWindowOfGtksOwn_data();
    void aDropDownListBelongsToItsPage();
    void aDropDownListGoesWhenThePageChangesItsElement_data();
    void aDropDownListGoesWhenThePageChangesItsElement();
    void aDropDownListStaysInsideThePage();
    void keysOpenNoWindowOfGtksOwn();
};

void InputTest::injectedKeysScrollThePage() {
    Browser b(Factory());
    QVERIFY(b.Load(
        Page(QStringLiteral("keys.html"),
             QStringLiteral("<body style='margin:0'><div style='height:20000px'>tall</div><script>"
                            "var downs=0,trusted=0,ups=0;"
                            "document.addEventListener('keydown',function(e){"
                            "if(e.key==='PageDown'){++downs;if(e.isTrusted)++trusted;}});"
                            "document.addEventListener('keyup',function(e){++ups;});</script>"))));
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), static_cast<QWidget*>(b.view),
                              EventTimeoutMs);
    // As the side panel sends them: key presses posted to the widget with Qt's focus.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::postEvent(
            QApplication::focusWidget(),
            new QKeyEvent(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier));
    QTRY_COMPARE_WITH_TIMEOUT(b.Js(QStringLiteral("downs")), QStringLiteral("3"), EventTimeoutMs);
    QCOMPARE(b.Js(QStringLiteral("trusted")), QStringLiteral("3"));
    QTRY_VERIFY_WITH_TIMEOUT(b.Js(QStringLiteral("window.scrollY")).toInt() > 1000, EventTimeoutMs);
    // The keys went to the page without the X server: nothing is left held down there.
    char keys[32] = {};
    XQueryKeymap(X(), keys);
    QCOMPARE(QByteArray(keys, 32), QByteArray(32, '\0'));
}

void InputTest::clickAtThePointerFocusesThePage() {
    Browser b(Factory());
    QVERIFY(b.Load(
        Page(QStringLiteral("focus.html"),
             QStringLiteral("<body style='margin:0'><button id=b style='width:300px;height:120px' "
                            "onclick=\"document.title='clicked'\">b</button></body>"))));
    // Another window of the kiosk has Qt's focus when the visitor touches the page.
    QWidget other;
    other.setGeometry(820, 0, 100, 100);
    other.setFocusPolicy(Qt::StrongFocus);
    other.show();
    other.activateWindow();
    QTRY_VERIFY_WITH_TIMEOUT(other.isActiveWindow(), EventTimeoutMs);
    QTRY_COMPARE_WITH_TIMEOUT(b.Js(QStringLiteral("document.hasFocus()")), QStringLiteral("false"),
                              EventTimeoutMs);
    Click(b.At(60, 60));
    QTRY_COMPARE_WITH_TIMEOUT(b.Title(), QStringLiteral("clicked"), EventTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(b.site->isActiveWindow(), EventTimeoutMs);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(b.view));
    QTRY_COMPARE_WITH_TIMEOUT(b.Js(QStringLiteral("document.hasFocus()")), QStringLiteral("true"),
                              EventTimeoutMs);
}

void InputTest::middleClickAutoScrollsAndNeverPastes_data() {
    QTest::addColumn<int>("offset");    // the pointer's distance below the anchor afterwards
    QTest::addColumn<int>("direction"); // of the scrolling: 1 down, -1 up, 0 none
    QTest::addColumn<QString>("ender"); // the touch that ends it: on the page or on the kiosk
    // As the side panel's auto-scroll button does it: the click at the page's left edge, then
    // the pointer back onto the button, 15 px lower and over the panel, outside the view.
    QTest::newRow("the side panel's sequence, ended on the page") << 15 << 1 << "page";
    QTest::newRow("the side panel's sequence, ended on the kiosk") << 15 << 1 << "kiosk";
    QTest::newRow("far above the anchor") << -200 << -1 << "page";
    QTest::newRow("within the dead zone") << 0 << 0 << "page";
    QTest::newRow("at the dead zone's edge") << 10 << 0 << "kiosk";
}

void InputTest::middleClickAutoScrollsAndNeverPastes() {
    QFETCH(int, offset);
    QFETCH(int, direction);
    QFETCH(QString, ender);

    Browser b(Factory());
    // A text field under the click point, and text selected earlier (the X primary selection).
    QVERIFY(b.Load(Page(QStringLiteral("autoscroll.html"),
                        QStringLiteral("<body style='margin:0'>"
                                       "<input id=t style='position:absolute;left:0;top:470px;"
                                       "width:300px;height:60px'>"
                                       "<div style='height:20000px'></div></body>"))));
    gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_PRIMARY), "EARLIER VISITOR", -1);
    const int start = direction < 0 ? 5000 : 0;
    b.Js(QStringLiteral("window.scrollTo(0, %1); window.scrollY").arg(start));
    QTRY_COMPARE_WITH_TIMEOUT(b.Js(QStringLiteral("window.scrollY")).toInt(), start,
                              EventTimeoutMs);
    QWidget panel; // stands in for the side panel: a window of the kiosk beside the page
    panel.setGeometry(900, 0, 100, 768);
    QPushButton home(QStringLiteral("home"), &panel);
    home.setGeometry(0, 0, 100, 100);
    int homeClicks = 0;
    QObject::connect(&home, &QPushButton::clicked, [&] { ++homeClicks; });
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));

    const QPoint anchor = b.At(0, 500);
    Click(anchor, 2);
    PointerTo(QPoint(970, anchor.y() + offset));
    QTRY_VERIFY_WITH_TIMEOUT(b.view->AutoScrolling(), EventTimeoutMs);
    auto scrollY = [&] { return b.Js(QStringLiteral("window.scrollY")).toInt(); };
    QElapsedTimer measured;
    measured.start();
    if (direction > 0) {
        QTRY_VERIFY_WITH_TIMEOUT(scrollY() > start + 20, EventTimeoutMs);
        const int first = scrollY();
        QTRY_VERIFY_WITH_TIMEOUT(scrollY() > first + 20, EventTimeoutMs); // it goes on
        // Slowly: 5 px beyond the dead zone gives at most a few dozen pixels a second.
        const double seconds = double(measured.elapsed()) / 1000.0;
        QVERIFY2(scrollY() - start <= int(60 * seconds) + 20,
                 qPrintable(QStringLiteral("%1 px in %2 s").arg(scrollY() - start).arg(seconds)));
    } else if (direction < 0) {
        QTRY_VERIFY_WITH_TIMEOUT(scrollY() < start - 200, EventTimeoutMs);
    } else {
        // Ten steps of the scroller go by without a pixel.
        QTest::qWait(300);
        QCOMPARE(scrollY(), start);
        QVERIFY(b.view->AutoScrolling());
    }

    // The next touch ends it, wherever it falls; a touch on the kiosk still does its work.
    if (ender == QLatin1String("page")) {
        Click(b.At(600, 100));
    } else {
        Click(home.mapToGlobal(QPoint(50, 50)));
        QTRY_COMPARE_WITH_TIMEOUT(homeClicks, 1, EventTimeoutMs);
    }
    QTRY_VERIFY_WITH_TIMEOUT(!b.view->AutoScrolling(), EventTimeoutMs);
    b.RoundTrip();
    const int stopped = scrollY();
    QTest::qWait(300);
    QCOMPARE(scrollY(), stopped);
    // Nothing was pasted, and the field under the click did not even take the focus.
    QCOMPARE(b.Js(QStringLiteral("document.getElementById('t').value")), QString());
    QVERIFY(b.Js(QStringLiteral("document.activeElement.id")) != QLatin1String("t"));
}

void InputTest::middleClickPastesInNoTextFieldOfTheKiosk() {
    Browser b(Factory());
    QVERIFY(b.Load(Page(QStringLiteral("plain.html"), QStringLiteral("<p>plain</p>"))));
    QWidget window;
    window.setGeometry(820, 100, 200, 100);
    QLineEdit field(&window);
    field.setGeometry(0, 0, 200, 50);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QGuiApplication::clipboard()->setText(QStringLiteral("EARLIER VISITOR"), QClipboard::Selection);
    Click(field.mapToGlobal(QPoint(20, 20)), 2);
    b.RoundTrip();
    QTest::qWait(200);
    QCOMPARE(field.text(), QString());
}

// A tooltip is a window of GTK's own above every window of the kiosk: a page's title of sixty
// lines covered its links bar.
void InputTest::aTitleShowsNoTooltip() {
    Browser b(Factory());
    QVERIFY(
        b.Load(Page(QStringLiteral("title.html"),
                    QStringLiteral("<body style='margin:0'><div style='width:600px;height:300px' "
                                   "title='%1'>title</div></body>")
                        .arg(QStringLiteral("line&#10;").repeated(60)))));
    const int before = ViewableRootWindows();
    PopupWatch popups;
    PointerTo(b.At(100, 40));
    PointerTo(b.At(110, 50)); // resting over the element, where its title would show
    b.RoundTrip();
    // GTK shows a tooltip about half a second after the pointer rests.
    QVERIFY(!QTest::qWaitFor(
        [&] { return ViewableRootWindows() > before || !popups.seen.isEmpty(); }, 3000));
    QCOMPARE(popups.seen, QStringList());
}

void InputTest::keysOpenNoWindowOfGtksOwn_data() {
    QTest::addColumn<QList<KeySym>>("keys");
    QTest::newRow("emoji chooser: Ctrl+.") << QList<KeySym>{XK_Control_L, XK_period};
    QTest::newRow("emoji chooser: Ctrl+;") << QList<KeySym>{XK_Control_L, XK_semicolon};
    QTest::newRow("menu key") << QList<KeySym>{XK_Menu};
    QTest::newRow("Shift+F10") << QList<KeySym>{XK_Shift_L, XK_F10};
}

// A keyboard hidden behind the kiosk reaches no window of GTK's own (the emoji chooser and,
// from its search field, a text menu with cut, copy and paste): a letter typed after the keys
// and the next land in the page's field, and nothing came up.
void InputTest::keysOpenNoWindowOfGtksOwn() {
    QFETCH(QList<KeySym>, keys);
    Browser b(Factory());
    QVERIFY(b.Load(Page(QStringLiteral("field.html"),
                        QStringLiteral("<body style='margin:0'><input id=t "
                                       "style='width:400px;height:80px;font-size:40px'></body>"))));
    Click(b.At(100, 40));
    QTRY_COMPARE_WITH_TIMEOUT(b.Js(QStringLiteral("document.activeElement.id")),
                              QStringLiteral("t"), EventTimeoutMs);
    const int before = ViewableRootWindows();
    PopupWatch popups;
    Keys(keys);
    // The page hears the keys in turn: once the first letter is in, whatever the keys asked
    // of the view has been asked. GTK's chooser would take the keyboard, and the second
    // letter would go to its search field.
    Keys({XK_a});
    QTRY_COMPARE_WITH_TIMEOUT(b.Js(QStringLiteral("t.value")), QStringLiteral("a"), EventTimeoutMs);
    b.RoundTrip();
    Keys({XK_b});
    QTRY_COMPARE_WITH_TIMEOUT(b.Js(QStringLiteral("t.value")), QStringLiteral("ab"),
                              EventTimeoutMs);
    popups.Look();
    QCOMPARE(popups.seen, QStringList());
    QCOMPARE(ViewableRootWindows(), before);
}

namespace {

// The page's drop-down list, while it is open.
QListWidget* OpenList() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == QLatin1String("OptionMenu") && w->isVisible())
            return qobject_cast<QListWidget*>(w);
    }
    return nullptr;
}

} // namespace

// A page's drop-down list is the kiosk's own, not a window of GTK's that outlived its page and
// ate the next touch: a touched item is chosen, leaving the page closes the list, and a touch on
// one of the kiosk's buttons while it is open reaches the button at once.
void InputTest::aDropDownListBelongsToItsPage() {
    Browser b(Factory());
    const QString select =
        Page(QStringLiteral("select.html"),
             QStringLiteral("<body style='margin:0'><select id=s style='font-size:30px;width:300px;"
                            "height:60px' onchange=\"document.title='chose '+s.value\">"
                            "<option value=one>one<option value=two>two<option value=three>three"
                            "</select></body>"));
    QVERIFY(b.Load(select));
    Page(QStringLiteral("next.html"), QStringLiteral("<title>next</title><p>next</p>"));
    const int before = ViewableRootWindows();
    const auto openList = [&]() -> QListWidget* {
        Click(b.At(100, 30));
        return QTest::qWaitFor([] { return OpenList() != nullptr; }, EventTimeoutMs) ? OpenList()
                                                                                     : nullptr;
    };

    QListWidget* list = openList();
    QVERIFY(list);
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items << list->item(i)->text();
    QCOMPARE(items, (QStringList{"one", "two", "three"}));
    QCOMPARE(list->currentRow(), 0);
    QVERIFY(list->geometry().top() >= b.At(0, 60).y()); // below the element
    Click(list->viewport()->mapToGlobal(list->visualItemRect(list->item(1)).center()));
    QTRY_COMPARE_WITH_TIMEOUT(b.Title(), QStringLiteral("chose two"), EventTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(!OpenList(), EventTimeoutMs);

    // The kiosk leaves the page with the list open: the list goes with its page.
    QVERIFY(openList());
    b.control->Navigate(PagePath(QStringLiteral("next.html")));
    QTRY_COMPARE_WITH_TIMEOUT(b.Title(), QStringLiteral("next"), LoadTimeoutMs);
    QVERIFY(!OpenList());
    QCOMPARE(ViewableRootWindows(), before);

    // A touch on a button of the kiosk while the list is open reaches the button the first
    // time, and the list closes.
    QVERIFY(b.Load(select));
    QPushButton home(QStringLiteral("home"));
    home.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    home.setGeometry(850, 600, 150, 100);
    int homeTouched = 0;
    connect(&home, &QPushButton::clicked, [&] { ++homeTouched; });
    home.show();
    QVERIFY(QTest::qWaitForWindowExposed(&home));
    QVERIFY(openList());
    Click(home.mapToGlobal(home.rect().center()));
    QTRY_COMPARE_WITH_TIMEOUT(homeTouched, 1, EventTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(!OpenList(), EventTimeoutMs);

    // A touch on the page beside the list closes it too.
    QVERIFY(openList());
    Click(b.At(600, 400));
    QTRY_VERIFY_WITH_TIMEOUT(!OpenList(), EventTimeoutMs);
}

void InputTest::aDropDownListGoesWhenThePageChangesItsElement_data() {
    QTest::addColumn<QString>("change"); // what the page does to the element
    QTest::addColumn<QString>("when");   // "open": from a timer while the list is open; "press":
                                         // in the press that opens it
    QTest::addColumn<bool>("inFrame");   // the element is in a frame of the page
    QTest::addColumn<QString>("chosen"); // "": the list goes; else it stays, and its second row
                                         // chooses this
    const QString replaced = QStringLiteral("s.innerHTML='<option value=x>x<option value=y>y'");
    QTest::newRow("removed") << "s.remove()"
                             << "open" << false << "";
    QTest::newRow("its form removed") << "f.remove()"
                                      << "open" << false << "";
    QTest::newRow("hidden") << "s.style.display='none'"
                            << "open" << false << "";
    QTest::newRow("options replaced") << replaced << "open" << false << "";
    QTest::newRow("an option put in front")
        << "s.insertBefore(new Option('zero','zero'),s.firstChild)"
        << "open" << false << "";
    QTest::newRow("an option taken away") << "s.options[0].remove()"
                                          << "open" << false << "";
    QTest::newRow("an option renamed") << "s.options[1].textContent='deux'"
                                       << "open" << false << "";
    QTest::newRow("an option disabled") << "s.options[1].disabled=true"
                                        << "open" << false << "";
    QTest::newRow("removed, in a frame") << "s.remove()"
                                         << "open" << true << "";
    QTest::newRow("options replaced, in a frame") << replaced << "open" << true << "";
    QTest::newRow("its frame removed") << "fr.remove()"
                                       << "open" << true << "";
    // What does not change the list leaves it open.
    QTest::newRow("a class set on the element") << "s.className='open'"
                                                << "open" << false << "chose two";
    QTest::newRow("its colour changed") << "s.style.color='red'"
                                        << "open" << false << "chose two";
    QTest::newRow("the page changed beside it")
        << "document.body.appendChild(document.createElement('p')).textContent='news'"
        << "open" << false << "chose two";
    // A page that fills the element as it is pressed: the list shows the new options.
    QTest::newRow("options filled as it opens") << replaced << "press" << false << "chose y";
}

// The list shows the element as it was when it opened. The engine keeps the list open when the
// page takes the element away or changes its options, and its rows keep their indexes: a row
// touched then chose whatever option stood at its place. Such a list goes at once, and a touch
// where a row was chooses nothing.
void InputTest::aDropDownListGoesWhenThePageChangesItsElement() {
    QFETCH(QString, change);
    QFETCH(QString, when);
    QFETCH(bool, inFrame);
    QFETCH(QString, chosen);
    Browser b(Factory());
    // Every touch that reaches the page is counted, in whichever document it lands.
    const QString counter = QStringLiteral(
        "<script>document.addEventListener('mouseup',function(){top.ups=(top.ups||0)+1;});"
        "</script>");
    const QString select =
        QStringLiteral("<body style='margin:0'><form id=f><select id=s style='font-size:30px;"
                       "width:300px;height:60px' onchange=\"top.document.title='chose '+s.value\">"
                       "<option value=one>one<option value=two>two<option value=three>three"
                       "</select></form><div style='height:2000px'></div>") +
        counter + QStringLiteral("</body>");
    const QString framed =
        QStringLiteral("<body style='margin:0'><iframe id=fr style='border:0;width:800px;"
                       "height:600px' srcdoc=\"%1\"></iframe>%2</body>")
            .arg(select.toHtmlEscaped(), counter);
    QVERIFY(b.Load(Page(QStringLiteral("changing.html"), inFrame ? framed : select)));
    if (inFrame)
        b.Js(QStringLiteral("var s=fr.contentDocument.getElementById('s');1"));
    if (when == QLatin1String("press"))
        b.Js(QStringLiteral("s.addEventListener('mousedown',function(){%1;});1").arg(change));
    Click(b.At(100, 30));
    QTRY_VERIFY_WITH_TIMEOUT(OpenList(), EventTimeoutMs);
    QListWidget* list = OpenList();
    const QPoint row = list->viewport()->mapToGlobal(list->visualItemRect(list->item(1)).center());

    if (when == QLatin1String("open")) {
        b.Js(QStringLiteral("setTimeout(function(){%1;window.changed=true;},0);1").arg(change));
        QTRY_COMPARE_WITH_TIMEOUT(b.Js(QStringLiteral("String(window.changed)")),
                                  QStringLiteral("true"), EventTimeoutMs);
    }
    b.RoundTrip(); // what the page reported of the change has reached the kiosk
    if (!chosen.isEmpty()) {
        QVERIFY(OpenList());
        Click(row);
        QTRY_COMPARE_WITH_TIMEOUT(b.Title(), chosen, EventTimeoutMs);
        return;
    }
    QTRY_VERIFY_WITH_TIMEOUT(!OpenList(), EventTimeoutMs);
    Click(row);
    // The touch that opened the list, and this one, which reached the page.
    QTRY_COMPARE_WITH_TIMEOUT(b.Js(QStringLiteral("String(top.ups)")), QStringLiteral("2"),
                              EventTimeoutMs);
    QCOMPARE(b.Title(), QString());
    QVERIFY(!OpenList());
}

// The list never leaves the page's area, whatever its options: an option of 20,000 characters
// made a list as wide as X allows, over the side panel's buttons.
void InputTest::aDropDownListStaysInsideThePage() {
    Browser b(Factory());
    QVERIFY(b.Load(Page(
        QStringLiteral("long.html"),
        QStringLiteral("<body style='margin:0'><select id=s style='position:absolute;left:500px;"
                       "top:480px;font-size:30px;width:250px;height:60px' "
                       "onchange=\"document.title='chose '+s.value\">"
                       "<option value=short>short<option value=long>%1</select></body>")
            .arg(QStringLiteral("long ").repeated(4000)))));
    QWidget panel; // stands in for the side panel, right of the page
    panel.setGeometry(800, 0, 224, 768);
    QPushButton home(QStringLiteral("home"), &panel);
    home.setGeometry(0, 0, 224, 768);
    int homeClicks = 0;
    QObject::connect(&home, &QPushButton::clicked, [&] { ++homeClicks; });
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));

    Click(b.At(600, 510));
    QTRY_VERIFY_WITH_TIMEOUT(OpenList(), EventTimeoutMs);
    QListWidget* list = OpenList();
    const QRect page(b.view->mapToGlobal(QPoint(0, 0)), b.view->size());
    QVERIFY2(page.contains(list->frameGeometry()),
             qPrintable(QStringLiteral("%1,%2 %3x%4")
                            .arg(list->frameGeometry().x())
                            .arg(list->frameGeometry().y())
                            .arg(list->frameGeometry().width())
                            .arg(list->frameGeometry().height())));
    // The long row is cut short where the list ends, and still chooses its option.
    QListWidgetItem* longRow = list->item(1);
    QVERIFY(longRow->text().size() < 4000);
    QVERIFY(list->fontMetrics().horizontalAdvance(longRow->text()) <= list->viewport()->width());
    QVERIFY(list->visualItemRect(longRow).intersects(list->viewport()->rect()));
    // The panel's button beside it is not covered.
    Click(home.mapToGlobal(QPoint(100, 400)));
    QTRY_COMPARE_WITH_TIMEOUT(homeClicks, 1, EventTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(!OpenList(), EventTimeoutMs);
    QCOMPARE(b.Title(), QString());
    Click(b.At(600, 510));
    QTRY_VERIFY_WITH_TIMEOUT(OpenList(), EventTimeoutMs);
    list = OpenList();
    Click(list->viewport()->mapToGlobal(list->visualItemRect(list->item(1)).center()));
    QTRY_COMPARE_WITH_TIMEOUT(b.Title(), QStringLiteral("chose long"), EventTimeoutMs);
}

QTEST_MAIN(InputTest)
#include "test_input.moc"
