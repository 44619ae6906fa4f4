// The browser control with the real engine: a page's request for a new window reaches the
// window's handler, never opens a window, and a page cannot bury the kiosk in requests.
#include "EngineFixture.h"
#include "platform/webkit/PageBurst.h"

#include <QEventLoop>
#include <QTimer>
#include <QUrl>
#include <QtTest>

class NewWindowsTest : public EngineFixture {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();

    void newWindowIsNeverOpened_data();
    void newWindowIsNeverOpened();
    void newWindowAddressWhileTheRequestIsAnswered_data();
    void newWindowAddressWhileTheRequestIsAnswered();
    void scriptLinkThatOpensAWindowRunsOnce();
    void newWindowStormIsHeardThreeTimes();
    void newWindowOfAControlWithoutListenerOpensHere_data();
    void newWindowOfAControlWithoutListenerOpensHere();

private:
    QString second_; // the page the others open in a new window
    QString opener_; // a page whose link opens it in a new window
};

void NewWindowsTest::initTestCase() {
    EngineFixture::initTestCase();
    second_ = Page(QStringLiteral("second.html"), QStringLiteral("<p>second</p>"));
    opener_ = Page(QStringLiteral("opener.html"),
                   QStringLiteral("<a id=blank href='second.html' target='_blank'>second</a>"));
    QVERIFY(!second_.isEmpty() && !opener_.isEmpty());
}

void NewWindowsTest::newWindowIsNeverOpened_data() {
    // "cancels", "allows" or "none" (the window's handler leaves Cancel as it is)
    QTest::addColumn<QString>("handler");
    QTest::addColumn<QString>("request");
    QTest::addColumn<bool>("openedHere");

    const QString open = QStringLiteral("window.open('second.html')");
    const QString link = QStringLiteral("document.getElementById('blank').click()");
    QTest::newRow("window.open, refused") << "cancels" << open << false;
    QTest::newRow("target=_blank, refused") << "cancels" << link << false;
    QTest::newRow("window.open, allowed") << "allows" << open << true;
    QTest::newRow("target=_blank, allowed") << "allows" << link << true;
    QTest::newRow("window.open, handler leaves it") << "none" << open << true;
}

void NewWindowsTest::newWindowIsNeverOpened() {
    QFETCH(QString, handler);
    QFETCH(QString, request);
    QFETCH(bool, openedHere);

    Browser b(Factory());
    int newWindows = 0;
    if (handler != QLatin1String("none")) {
        const bool cancels = handler == QLatin1String("cancels");
        b.newWindow = [&newWindows, cancels](const QString&, bool& cancel) {
            ++newWindows;
            cancel = cancels;
        };
    }
    QVERIFY(b.Load(opener_));
    const int windows = VisibleTopLevels();
    b.addresses.clear();

    b.Js(request);
    if (openedHere) {
        // Through the window's policy like any navigation; the opener stays behind it.
        QTRY_COMPARE_WITH_TIMEOUT(b.addresses, QStringList{QUrl::fromLocalFile(second_).toString()},
                                  EventTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(webkit_web_view_can_go_back(b.wk), EventTimeoutMs);
        QCOMPARE(b.Uri(), QUrl::fromLocalFile(second_).toString());
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(newWindows, 1, EventTimeoutMs);
        b.RoundTrip();
        QCOMPARE(b.Uri(), QUrl::fromLocalFile(opener_).toString());
        QCOMPARE(b.addresses, QStringList());
    }
    QCOMPARE(newWindows, handler == QLatin1String("none") ? 0 : 1);
    QCOMPARE(VisibleTopLevels(), windows);
}

void NewWindowsTest::newWindowAddressWhileTheRequestIsAnswered_data() {
    QTest::addColumn<QString>("request");
    QTest::addColumn<QString>("named"); // relative to the test site, "" for none
    QTest::newRow("window.open") << "window.open('second.html?a=1')"
                                 << "second.html?a=1";
    QTest::newRow("target=_blank") << "document.getElementById('blank').click()"
                                   << "second.html";
    QTest::newRow("window.open of nothing") << "window.open()"
                                            << "";
}

void NewWindowsTest::newWindowAddressWhileTheRequestIsAnswered() {
    QFETCH(QString, request);
    QFETCH(QString, named);
    Browser b(Factory());
    QStringList seen;
    b.newWindow = [&](const QString& requested, bool& cancel) {
        seen << requested;
        cancel = true;
    };
    QVERIFY(b.Load(Http(QStringLiteral("opener.html"))));
    b.Js(request);
    QTRY_COMPARE_WITH_TIMEOUT(seen.size(), 1, EventTimeoutMs);
    const QString expected = named.isEmpty() ? QString() : Http(named);
    // window.open() of nothing names the empty page or nothing at all.
    if (named.isEmpty())
        QVERIFY2(seen.first().isEmpty() || seen.first() == QLatin1String("about:blank"),
                 qPrintable(seen.first()));
    else
        QCOMPARE(seen.first(), expected);
}

void NewWindowsTest::scriptLinkThatOpensAWindowRunsOnce() {
    Browser b(Factory());
    // As a portal's script link, which the web window answers by running the link's address
    // again (its status text) when it cannot tell what the script opens.
    const QString script = QStringLiteral(
        "javascript:void(window.runs=(window.runs||0)+1,window.open('second.html'))");
    Page(QStringLiteral("portal.html"), QStringLiteral("<a id=l href=\"%1\">open</a>").arg(script));
    QVERIFY(b.Load(Http(QStringLiteral("portal.html"))));
    int requests = 0;
    QStringList named;
    b.newWindow = [&](const QString& requested, bool& cancel) {
        ++requests;
        named << requested;
        cancel = true;
        b.control->Navigate(script);
    };
    b.Js(QStringLiteral("document.getElementById('l').click()"));
    QTRY_COMPARE_WITH_TIMEOUT(b.Js(QStringLiteral("window.runs")), QStringLiteral("2"),
                              EventTimeoutMs);
    b.RoundTrip();
    QTest::qWait(500);
    b.RoundTrip();
    QCOMPARE(b.Js(QStringLiteral("window.runs")), QStringLiteral("2"));
    QCOMPARE(requests, 1);
    QCOMPARE(named, QStringList{Http(QStringLiteral("second.html"))});
}

void NewWindowsTest::newWindowStormIsHeardThreeTimes() {
    Browser b(Factory());
    Page(QStringLiteral("storm.html"), QStringLiteral("<title>storm</title>"));
    QVERIFY(b.Load(Http(QStringLiteral("storm.html"))));
    int requests = 0;
    b.newWindow = [&](const QString&, bool& cancel) {
        ++requests;
        cancel = true;
        // The restricted-site notice: the visitor takes a moment to dismiss it.
        QEventLoop notice;
        QTimer::singleShot(100, &notice, &QEventLoop::quit);
        notice.exec();
    };
    b.Js(QStringLiteral("for (var i = 0; i < 100; ++i) window.open('w' + i + '.html');"
                        "document.title = 'done'"));
    QTRY_COMPARE_WITH_TIMEOUT(b.Title(), QStringLiteral("done"), EventTimeoutMs);
    QCOMPARE(requests, PageBurst::Heard);
    // A new page is heard afresh.
    QVERIFY(b.Load(Http(QStringLiteral("storm.html"))));
    b.Js(QStringLiteral("window.open('again.html')"));
    QTRY_COMPARE_WITH_TIMEOUT(requests, PageBurst::Heard + 1, EventTimeoutMs);
}

void NewWindowsTest::newWindowOfAControlWithoutListenerOpensHere_data() {
    QTest::addColumn<QString>("request");
    QTest::newRow("window.open") << "window.open('second.html')";
    QTest::newRow("target=_blank") << "document.getElementById('blank').click()";
}

void NewWindowsTest::newWindowOfAControlWithoutListenerOpensHere() {
    QFETCH(QString, request);
    // As the procedure and information windows make theirs: no listener for its events.
    Browser b(Factory(), QStringLiteral("TestWindow"), Browser::Listener::Nobody);
    QVERIFY(b.Load(opener_));
    const int windows = VisibleTopLevels();

    b.Js(request);
    // In place, the opener behind it in the history; still no window of its own.
    QTRY_COMPARE_WITH_TIMEOUT(b.Uri(), QUrl::fromLocalFile(second_).toString(), EventTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(webkit_web_view_can_go_back(b.wk), EventTimeoutMs);
    QCOMPARE(VisibleTopLevels(), windows);
}

QTEST_MAIN(NewWindowsTest)
#include "test_new_windows.moc"
