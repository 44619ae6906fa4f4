// The browser control with the real engine: a page's alert, confirm and prompt come up as the
// kiosk's boxes, answered by touch, few enough, and gone with the page.
#include "EngineFixture.h"
#include "StderrCapture.h"
#include "platform/webkit/PageBurst.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <optional>

// Puts up script boxes from real pages and checks both what the kiosk shows and what the page gets
// back. A page's script stands still in alert, confirm or prompt until its box goes, so each test
// starts the script, finds the box through ShownBox while the event loop runs, and reads the
// outcome from the title the script sets afterwards. Two tests answer boxes from a 50 ms timer
// that ticks while the test waits for that title. The other two leave a box unanswered and expect
// navigation or the clearing of browsing data to take it away.
class ScriptDialogsTest : public EngineFixture {
    Q_OBJECT
private Q_SLOTS:
    void scriptDialogsAnsweredByTouch_data();
    void scriptDialogsAnsweredByTouch();
    void dialogStormShowsThreeBoxesUntilThePageIsLeft();
    void leavingThePageDismissesItsBox();
    void clearingBrowsingDataDismissesTheBoxFirst_data();
    void clearingBrowsingDataDismissesTheBoxFirst();
};

void ScriptDialogsTest::scriptDialogsAnsweredByTouch_data() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok"); // the button touched: OK or Cancel
    QTest::addColumn<QString>("title");

    // The title is set after alert returns, so seeing it proves that the script went on once the
    // box was answered.
    QTest::newRow("alert") << "alert('Office closed today'); document.title='after alert';"
                           << "Office closed today" << true << "after alert";
    QTest::newRow("confirm, OK") << "document.title='confirm:'+confirm('Print the form?');"
                                 << "Print the form?" << true << "confirm:true";
    QTest::newRow("confirm, Cancel") << "document.title='confirm:'+confirm('Print the form?');"
                                     << "Print the form?" << false << "confirm:false";
    // Nothing is typed into the box: OK returns the default text 'visitor' unchanged, while Cancel
    // in the next row returns null, which joins the string as "null".
    QTest::newRow("prompt, OK") << "document.title='prompt:'+prompt('Name?','visitor');"
                                << "Name?" << true << "prompt:visitor";
    QTest::newRow("prompt, Cancel") << "document.title='prompt:'+prompt('Name?','visitor');"
                                    << "Name?" << false << "prompt:null";
}

void ScriptDialogsTest::scriptDialogsAnsweredByTouch() {
    QFETCH(QString, script);
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(QString, title);

    Browser b(Factory());
    QVERIFY(b.Load(Page(QStringLiteral("dialog.html"), QStringLiteral("<p>dialogs</p>"))));

    // The box belongs to the page: the kiosk goes on around it.
    struct Shown {
        bool window = false, visible = false, onTop = false;
        Qt::WindowModality modality = Qt::NonModal;
        QString text;
    };
    // Stays empty until a box is seen, so a title that arrives without any box still fails the
    // test.
    std::optional<Shown> shown;
    QTimer visitor;
    visitor.setInterval(50);
    QObject::connect(&visitor, &QTimer::timeout, [&] {
        QWidget* box = ShownBox();
        if (!box)
            return;
        // Stopped before the click, so that no later tick records or answers a box a second time.
        visitor.stop();
        // The box's state is copied now, because the box is on its way out by the time the title
        // lets the checks below run.
        shown = Shown{box->isWindow(), box->isVisible(),
                      box->windowFlags().testFlag(Qt::WindowStaysOnTopHint), box->windowModality(),
                      QString()};
        QAbstractButton* button = nullptr;
        if (auto* message = qobject_cast<QMessageBox*>(box)) {
            shown->text = message->text();
            button = message->button(ok ? QMessageBox::Ok : QMessageBox::Cancel);
        } else if (auto* input = qobject_cast<QInputDialog*>(box)) {
            shown->text = input->labelText();
            // QInputDialog has no public accessor for its buttons, so its button box is looked up
            // among its children.
            if (auto* buttons = input->findChild<QDialogButtonBox*>())
                button = buttons->button(ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel);
        }
        // Without a matching button the box is closed all the same, or the page's script would go
        // on waiting for an answer.
        if (button)
            QTest::mouseClick(button, Qt::LeftButton);
        else
            box->close();
    });
    visitor.start();
    b.Start(script);
    QTRY_COMPARE_WITH_TIMEOUT(b.Title(), title, EventTimeoutMs);
    QVERIFY(shown);
    // A window of its own, above everything, that leaves the rest of the kiosk usable.
    QVERIFY(shown->window);
    QVERIFY(shown->visible);
    QVERIFY(shown->onTop);
    QCOMPARE(shown->modality, Qt::NonModal);
    QCOMPARE(shown->text, text);
    // The title can change before the box has left the screen, so its going is waited for.
    QTRY_VERIFY_WITH_TIMEOUT(!ShownBox(), EventTimeoutMs);
}

void ScriptDialogsTest::dialogStormShowsThreeBoxesUntilThePageIsLeft() {
    Browser b(Factory());
    const QString page =
        Page(QStringLiteral("alerts.html"), QStringLiteral("<title>alerts</title>"));
    QVERIFY(b.Load(page));
    // Counts over both pages of this test and is not set back in between.
    int boxes = 0;
    QTimer visitor; // answers each box as it comes
    visitor.setInterval(50);
    QObject::connect(&visitor, &QTimer::timeout, [&] {
        if (QDialog* box = ShownBox()) {
            ++boxes;
            // Rejecting answers a confirm with false and a prompt with null.
            box->reject();
        }
    });
    visitor.start();
    b.Start(QStringLiteral("var answers = [];"
                           "for (var i = 0; i < 20; ++i) answers.push(confirm('again ' + i));"
                           "document.title = 'done ' + answers.filter(function (a) { return a; })"
                           ".length + ' ' + prompt('last', 'x')"));
    // The script makes 21 calls, 20 confirms and a prompt. The filter keeps only true answers, so
    // 0 are left, and the prompt adds null: "done 0 null". Calls that get no box must give these
    // same answers for the title to match.
    QTRY_COMPARE_WITH_TIMEOUT(b.Title(), QStringLiteral("done 0 null"), 3 * EventTimeoutMs);
    QCOMPARE(boxes, PageBurst::Heard);
    // The next page may speak again.
    QVERIFY(b.Load(page));
    b.Start(QStringLiteral("alert('hello'); document.title = 'after'"));
    QTRY_COMPARE_WITH_TIMEOUT(b.Title(), QStringLiteral("after"), EventTimeoutMs);
    // The count runs on from the first page: the one alert after the reload makes it Heard + 1.
    QCOMPARE(boxes, PageBurst::Heard + 1);
}

void ScriptDialogsTest::leavingThePageDismissesItsBox() {
    Browser b(Factory());
    const QString home = Page(QStringLiteral("home.html"), QStringLiteral("<title>home</title>"));
    const QString loop = Page(QStringLiteral("loop.html"), QStringLiteral("<title>loop</title>"));
    // Loaded before the looping page so that the back button has a page to return to.
    QVERIFY(b.Load(home));
    QVERIFY(b.Load(loop));
    // The side panel: its buttons take a real touch while the page's box is up.
    QWidget panel;
    panel.setGeometry(900, 0, 100, 300);
    QPushButton homeButton(QStringLiteral("home"), &panel);
    homeButton.setGeometry(0, 0, 100, 100);
    QPushButton backButton(QStringLiteral("back"), &panel);
    backButton.setGeometry(0, 150, 100, 100);
    QObject::connect(&homeButton, &QPushButton::clicked, [&] { b.control->Navigate(home); });
    QObject::connect(&backButton, &QPushButton::clicked, [&] { b.control->GoBack(); });
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));

    // Back and home both end on the page titled "home", so one set of checks serves both. Loading
    // the loop page again at the end of a round readies the history and the script's page for the
    // next.
    for (QPushButton* button : {&backButton, &homeButton}) {
        // A page that would hold the visitor answering boxes for a long while.
        b.Start(QStringLiteral("for (var i = 0; i < 200; ++i) alert('again ' + i)"));
        QTRY_VERIFY_WITH_TIMEOUT(ShownBox(), EventTimeoutMs);
        // The point (50, 50) is the middle of either 100 by 100 button, turned into screen
        // coordinates.
        Click(button->mapToGlobal(QPoint(50, 50)));
        QTRY_COMPARE_WITH_TIMEOUT(b.Title(), QStringLiteral("home"), LoadTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(!ShownBox(), EventTimeoutMs);
        QVERIFY(b.Load(loop));
    }
}

void ScriptDialogsTest::clearingBrowsingDataDismissesTheBoxFirst_data() {
    QTest::addColumn<QString>("script");
    QTest::newRow("one box") << "alert('Office closed')";
    // This script asks again as soon as a box is dismissed, so taking away only the first box
    // would leave the page blocked in the next.
    QTest::newRow("one box after another") << "for (var i = 0; i < 200; ++i) alert('again ' + i)";
}

void ScriptDialogsTest::clearingBrowsingDataDismissesTheBoxFirst() {
    QFETCH(QString, script);
    // The visitor walked away from a page's box; the kiosk resets for the next one.
    Browser b(Factory());
    // A second view of the same engine, with no box of its own, shows that clearing reaches more
    // than the view that was asking.
    Browser other(Factory(), QStringLiteral("Other"));
    QVERIFY(b.Load(Page(QStringLiteral("left.html"), QStringLiteral("<title>left</title>"))));
    QVERIFY(other.Load(Page(QStringLiteral("still.html"), QStringLiteral("<title>still</title>"))));
    b.Start(script);
    QTRY_VERIFY_WITH_TIMEOUT(ShownBox(), EventTimeoutMs);
    // Capture starts once the box is up, so only lines written from the clearing onwards count.
    StderrCapture err;
    Factory().ClearBrowsingData();
    // The engine finished clearing: the box no longer held the web process.
    QCOMPARE(err.Lines(), QStringList());
    QTRY_VERIFY_WITH_TIMEOUT(!ShownBox(), EventTimeoutMs);
    // Both views are empty and take the next visitor's pages.
    for (Browser* browser : {&b, &other}) {
        // The pointer was taken before the clearing, so the control is asked again for its present
        // view.
        browser->wk = browser->view->View();
        QCOMPARE(browser->Uri(), QString());
        QVERIFY(browser->Load(
            Page(QStringLiteral("next.html"), QStringLiteral("<title>next</title>"))));
        QTRY_COMPARE_WITH_TIMEOUT(browser->Title(), QStringLiteral("next"), EventTimeoutMs);
    }
    // Checked a second time to catch anything written while the next pages loaded.
    QCOMPARE(err.Lines(), QStringList());
}

QTEST_MAIN(ScriptDialogsTest)
#include "test_script_dialogs.moc"
