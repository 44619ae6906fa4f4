// The web window's browser events on the fake platform: the link policy applied to every
// navigation, the redirection of new-window requests, and the operator log of refusals.
#include "KioskFixture.h"
#include "StderrCapture.h"
#include "content/WebWindow.h"
#include "core/OperatorLog.h"

#include <QElapsedTimer>
#include <QtTest>

namespace {

const QString Notice = QStringLiteral("ShowNotice 您访问的是受限网站！技术支持：0591-8765432");

// The kiosk started on the fake platform with the web window in front and an empty log.
struct WebWindow {
    WebWindow() {
        QVERIFY(k.Start());
        Form2->ShowInFront();
        browser = k.Browser(QStringLiteral("Form2"));
        QVERIFY(browser);
        k.fake->log.Clear();
    }
    KioskFixture k;
    FakeBrowserControl* browser = nullptr;
};

QStringList RefusalLines(StderrCapture& err) {
    return err.Lines(QStringLiteral("kiosk: refused"));
}

} // namespace

class WebWindowTest : public QObject {
    Q_OBJECT
private slots:
    void init();

    void statusTextReachesHoverUrlAndNavigateTarget();

    void navigationIsJudgedByTheLinkPolicy_data();
    void navigationIsJudgedByTheLinkPolicy();

    void refusedFrameStormIsCoalesced();
    void refusedNewWindowShowsNoticeThenTouchesTheCorner_data();
    void refusedNewWindowShowsNoticeThenTouchesTheCorner();
    void eventsDuringTheNoticeChangeNothingAfterIt();

    void scriptLinkAskingForAWindowLoadsTheEnginesAddress_data();
    void scriptLinkAskingForAWindowLoadsTheEnginesAddress();
    void popWinRewriteTheEngineCannotLoadIsRefused_data();
    void popWinRewriteTheEngineCannotLoadIsRefused();
    void oneNoticeAnswersABurstOfRequests();
    void noNoticeOnceTheVisitorHasGone_data();
    void noNoticeOnceTheVisitorHasGone();
    void handlerErrorIsShownAndStopsThere();
    void allowedNewWindowLoadsInThisWindow_data();
    void allowedNewWindowLoadsInThisWindow();
    void newWindowLoadsTheTestedAddressNotAButtonsAddress();
};

void WebWindowTest::init() {
    // Each case reads its own refusal lines, whatever the cases before wrote within the second.
    FlushOperatorLog();
}

void WebWindowTest::statusTextReachesHoverUrlAndNavigateTarget() {
    WebWindow w;
    const QStringList texts = {
        QStringLiteral("http://xzql.lanchuan.gov.cn/a.htm"),
        QStringLiteral("javascript:popWin(%27/x.htm%27)"),
        QStringLiteral("完成"),
        QString(),
    };
    for (const QString& text : texts) {
        w.browser->RaiseStatusTextChange(text);
        QCOMPARE(Form2->HoverUrl, text);
        QCOMPARE(Form2->NavigateTarget, text);
    }
    // Followed whether the window is shown or not.
    Form2->Hide();
    w.browser->RaiseStatusTextChange(QStringLiteral("http://www.lanchuan.cn/"));
    QCOMPARE(Form2->HoverUrl, QStringLiteral("http://www.lanchuan.cn/"));
    QCOMPARE(Form2->NavigateTarget, QStringLiteral("http://www.lanchuan.cn/"));
    // Remembering is all it does.
    QCOMPARE(w.k.Log(), QStringList());
}

void WebWindowTest::navigationIsJudgedByTheLinkPolicy_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("cancelled");
    QTest::addColumn<bool>("stepsBack");
    QTest::addColumn<QString>("logged");

    const QString none;
    QTest::newRow("government site")
        << "http://xzql.songlin.gov.cn/xzql/index.htm" << false << false << none;
    QTest::newRow("city domain") << "http://www.lanchuan.cn/news/1.htm" << false << false << none;
    QTest::newRow("portal server") << "http://10.12.8.20/a/b.htm" << false << false << none;
    QTest::newRow("weather page") << "http://www.weather.com.cn/weather/59134.shtml" << false
                                  << false << none;
    QTest::newRow("script") << "javascript:void(0)" << false << false << none;
    QTest::newRow("frame of a government page")
        << "http://xzql.lanchuan.gov.cn/frames/left.htm" << false << false << none;

    QTest::newRow("window.close()") << "javascript:window.close()" << true << true << none;
    QTest::newRow("window.close") << "javascript:window.close" << true << true << none;

    QTest::newRow("other site") << "http://www.example.com/" << true << false
                                << "kiosk: refused navigation: http://www.example.com/";
    QTest::newRow("empty") << "" << true << false << "kiosk: refused navigation: (empty)";
    QTest::newRow("engine's empty page")
        << "about:blank" << true << false << "kiosk: refused navigation: about:blank";
    QTest::newRow("region without suffix") << "http://www.lanchuan.com/" << true << false
                                           << "kiosk: refused navigation: http://www.lanchuan.com/";
    QTest::newRow("allowed host as userinfo")
        << "http://xzql.lanchuan.gov.cn@evil.example/" << true << false
        << "kiosk: refused navigation: http://evil.example/";
    QTest::newRow("allowed fragment in the query")
        << "http://evil.example/?u=www.lanchuan.cn" << true << false
        << "kiosk: refused navigation: http://evil.example/";
    // What a visitor typed into a form travels in the query: the log keeps none of it.
    QTest::newRow("form sent to another site")
        << "http://evil.example/login?user=li&id=350102199001011234#x" << true << false
        << "kiosk: refused navigation: http://evil.example/login";
    QTest::newRow("capitalised script scheme closing the window")
        << "JAVASCRIPT:window.close()" << true << false
        << "kiosk: refused navigation: javascript:...";
    QTest::newRow("mail address") << "mailto:someone@lanchuan.gov.cn" << true << false
                                  << "kiosk: refused navigation: mailto:...";
    // A page's address never splits the operator log's lines.
    QTest::newRow("line break in the address")
        << "http://evil.example/\nkiosk: refused navigation: forged" << true << false
        << "kiosk: refused navigation: "
           "http://evil.example/%0Akiosk:%20refused%20navigation:%20forged";
}

void WebWindowTest::navigationIsJudgedByTheLinkPolicy() {
    QFETCH(QString, address);
    QFETCH(bool, cancelled);
    QFETCH(bool, stepsBack);
    QFETCH(QString, logged);

    WebWindow w;
    StderrCapture err;
    QCOMPARE(w.browser->RaiseBeforeNavigate2(address), cancelled);
    QCOMPARE(Form2->PendingUrl, address);
    QCOMPARE(w.browser->goBacks, stepsBack ? 1 : 0);
    const QStringList expectedLog = stepsBack ? QStringList{"GoBack Form2"} : QStringList();
    QCOMPARE(w.k.Log(), expectedLog);
    QCOMPARE(RefusalLines(err), logged.isEmpty() ? QStringList() : QStringList{logged});
}

// A page that keeps creating refused frames: a few lines, then how many more, instead of a line
// for each (the log grew by 36 KiB a second).
void WebWindowTest::refusedFrameStormIsCoalesced() {
    WebWindow w;
    StderrCapture err;
    QElapsedTimer burst;
    burst.start();
    for (int i = 0; i < 200; ++i)
        QVERIFY(w.browser->RaiseBeforeNavigate2(
            QStringLiteral("http://ads.example/frame%1.htm?visitor=typed").arg(i)));
    // The count below holds for a burst within one second.
    if (burst.elapsed() >= 1000)
        QSKIP("the burst took a second or more on this machine");
    const QStringList first = RefusalLines(err);
    QCOMPARE(first.size(), 5);
    QCOMPARE(first.front(),
             QStringLiteral("kiosk: refused navigation: http://ads.example/frame0.htm"));
    // Once the second is over, without another refusal.
    QTRY_COMPARE_WITH_TIMEOUT(RefusalLines(err).size(), 6, 5000);
    QCOMPARE(RefusalLines(err).last(), QStringLiteral("kiosk: refused navigation: 195 more"));
}

void WebWindowTest::refusedNewWindowShowsNoticeThenTouchesTheCorner_data() {
    QTest::addColumn<QString>("hovered");
    QTest::addColumn<bool>("anyStatusText");
    QTest::addColumn<QString>("logged");

    QTest::newRow("no status text yet") << QString() << false << "(empty)";
    QTest::newRow("pointer left the link") << QString() << true << "(empty)";
    QTest::newRow("other site") << "http://www.example.com/popup.htm" << true
                                << "http://www.example.com/popup.htm";
    QTest::newRow("status message") << "完成" << true << "(not an address)";
    // Allowed in place, not for a new window.
    QTest::newRow("weather page") << "http://www.weather.com.cn/weather/59134.shtml" << true
                                  << "http://www.weather.com.cn/weather/59134.shtml";
    QTest::newRow("blank page") << "BLANK" << true << "BLANK";
    QTest::newRow("capitalised script scheme")
        << "JAVASCRIPT:popWin('/a.htm')" << true << "javascript:...";
    // The engine reads no host in a file: address: this one is /etc/passwd.
    QTest::newRow("local file behind an allowed host")
        << "file://www.lanchuan.gov.cn/etc/passwd" << true
        << "file://www.lanchuan.gov.cn/etc/passwd";
    QTest::newRow("local file behind the portal server, capitals")
        << "FILE://10.12.8.20/etc/" << true << "file://10.12.8.20/etc/";
}

void WebWindowTest::refusedNewWindowShowsNoticeThenTouchesTheCorner() {
    QFETCH(QString, hovered);
    QFETCH(bool, anyStatusText);
    QFETCH(QString, logged);

    WebWindow w;
    if (hovered == QLatin1String("BLANK"))
        hovered = w.k.settings.BlankPage();
    if (logged == QLatin1String("BLANK"))
        logged = w.k.settings.BlankPage();
    if (anyStatusText)
        w.browser->RaiseStatusTextChange(hovered);
    FakeDesktopServices& desktop = w.k.fake->desktop;
    desktop.pointer = QPoint(500, 400);
    // The visitor dismisses the notice somewhere else than where the request came from.
    desktop.whileNoticeShown = [&] { desktop.pointer = QPoint(612, 333); };

    StderrCapture err;
    QVERIFY(w.browser->RaiseNewWindow2());
    const QStringList expected = {
        Notice,
        QStringLiteral("GetPointerPos"),
        QStringLiteral("SetPointerPos 0,0"),
        QStringLiteral("ClickAtPointer Left at 0,0 on Form2"),
        QStringLiteral("SetPointerPos 612,333"),
    };
    QCOMPARE(w.k.Log(), expected);
    QCOMPARE(w.browser->navigated, QStringList());
    QCOMPARE(Form2->PendingUrl, hovered);
    QCOMPARE(RefusalLines(err),
             QStringList{QStringLiteral("kiosk: refused new window: ") + logged});
}

void WebWindowTest::eventsDuringTheNoticeChangeNothingAfterIt() {
    WebWindow w;
    w.browser->RaiseStatusTextChange(QStringLiteral("http://www.example.com/"));
    FakeDesktopServices& desktop = w.k.fake->desktop;
    // While the notice waits, the page goes on: the pointer crosses an allowed link and the
    // page asks for a navigation of its own.
    desktop.whileNoticeShown = [&] {
        w.browser->RaiseStatusTextChange(QStringLiteral("http://xzql.lanchuan.gov.cn/a.htm"));
        QVERIFY(!w.browser->RaiseBeforeNavigate2(QStringLiteral("http://www.lanchuan.cn/")));
        desktop.pointer = QPoint(20, 700);
    };
    QVERIFY(w.browser->RaiseNewWindow2());
    const QStringList expected = {
        Notice,
        QStringLiteral("GetPointerPos"),
        QStringLiteral("SetPointerPos 0,0"),
        QStringLiteral("ClickAtPointer Left at 0,0 on Form2"),
        QStringLiteral("SetPointerPos 20,700"),
    };
    QCOMPARE(w.k.Log(), expected);
    QCOMPARE(w.browser->navigated, QStringList());
    QCOMPARE(Form2->HoverUrl, QStringLiteral("http://xzql.lanchuan.gov.cn/a.htm"));
}

// A script link whose script opens a window: loading the link again ran the script again, which
// asked for the window again, for ever. The engine's address for the window stands in for it.
void WebWindowTest::scriptLinkAskingForAWindowLoadsTheEnginesAddress_data() {
    QTest::addColumn<QString>("hovered");
    QTest::addColumn<QString>("engineAddress");
    QTest::addColumn<QString>("loaded"); // "" when refused

    QTest::newRow("script link, allowed window") << "javascript:openDetail(3)"
                                                 << "http://www.lanchuan.cn/d/3.htm"
                                                 << "http://www.lanchuan.cn/d/3.htm";
    QTest::newRow("void link, portal server window") << "javascript:void(0)"
                                                     << "http://10.12.8.20/x.htm"
                                                     << "http://10.12.8.20/x.htm";
    QTest::newRow("script link, window elsewhere") << "javascript:openDetail(3)"
                                                   << "http://evil.example/"
                                                   << "";
    QTest::newRow("script link, engine names nothing") << "javascript:openDetail(3)"
                                                       << ""
                                                       << "";
    QTest::newRow("script link, window is the script again") << "javascript:openDetail(3)"
                                                             << "javascript:openDetail(3)"
                                                             << "";
    QTest::newRow("script link, window is a capitalised script") << "javascript:x()"
                                                                 << "JavaScript:window.open('/')"
                                                                 << "";
    QTest::newRow("script link, weather page window")
        << "javascript:w()"
        << "http://www.weather.com.cn/weather/59134.shtml"
        << "";
    // Unchanged: a popWin link is rewritten, and a link's own address is what was touched.
    QTest::newRow("popWin link") << "javascript:popWin('/a.htm')"
                                 << "http://evil.example/"
                                 << "http://10.12.8.20/a.htm";
    QTest::newRow("plain link") << "http://www.lanchuan.cn/n.htm"
                                << "http://evil.example/"
                                << "http://www.lanchuan.cn/n.htm";
}

void WebWindowTest::scriptLinkAskingForAWindowLoadsTheEnginesAddress() {
    QFETCH(QString, hovered);
    QFETCH(QString, engineAddress);
    QFETCH(QString, loaded);

    WebWindow w;
    w.browser->RaiseStatusTextChange(hovered);
    QVERIFY(w.browser->RaiseNewWindow2(engineAddress));
    // The script is never run again from here.
    QVERIFY(!w.browser->navigated.contains(hovered) || !hovered.startsWith(u"javascript:"));
    if (loaded.isEmpty()) {
        QCOMPARE(w.browser->navigated, QStringList());
        QCOMPARE(w.k.Log().value(0), Notice);
    } else {
        QCOMPARE(w.k.Log(), QStringList{QStringLiteral("Navigate Form2 ") + loaded});
    }
}

void WebWindowTest::popWinRewriteTheEngineCannotLoadIsRefused_data() {
    QTest::addColumn<QString>("hovered");
    QTest::addColumn<QString>("logged");
    QTest::newRow("argument starting with a backslash")
        << "javascript:popWin('\\evil.example/x.htm')"
        << "(not an address)";
    QTest::newRow("argument of 100,000 characters")
        << QStringLiteral("javascript:popWin('/%1')").arg(QString(100000, u'a'))
        << QStringLiteral("http://10.12.8.20/%1...").arg(QString(199, u'a'));
}

void WebWindowTest::popWinRewriteTheEngineCannotLoadIsRefused() {
    QFETCH(QString, hovered);
    QFETCH(QString, logged);

    WebWindow w;
    w.browser->RaiseStatusTextChange(hovered);
    StderrCapture err;
    QVERIFY(w.browser->RaiseNewWindow2());
    QCOMPARE(w.browser->navigated, QStringList());
    QCOMPARE(w.k.Log().value(0), Notice);
    QCOMPARE(w.k.Log().size(), 5); // the notice and the touch at the corner
    QCOMPARE(RefusalLines(err),
             QStringList{QStringLiteral("kiosk: refused new window: ") + logged});
}

// A page that asks for a hundred windows in a loop gets one notice, not a hundred: neither
// the requests that come while the notice is up nor those that come the moment it has gone
// (the page waits for each answer, then asks again) want another touch.
void WebWindowTest::oneNoticeAnswersABurstOfRequests() {
    WebWindow w;
    FakeDesktopServices& desktop = w.k.fake->desktop;
    int requests = 0;
    desktop.whileNoticeShown = [&] {
        while (++requests < 50)
            QVERIFY(w.browser->RaiseNewWindow2());
        desktop.Touched(); // the touch that dismisses it
    };
    QVERIFY(w.browser->RaiseNewWindow2());
    while (++requests < 100)
        QVERIFY(w.browser->RaiseNewWindow2());
    QCOMPARE(requests, 100);
    QCOMPARE(w.k.Log().filter(QStringLiteral("ShowNotice")).size(), 1);
    QCOMPARE(w.k.Log().filter(QStringLiteral("ClickAtPointer")).size(), 1);
    QCOMPARE(w.browser->navigated, QStringList());

    // The visitor touches the page again, a moment later: the page's next refused request gets
    // its notice.
    QTest::qWait(10);
    desktop.Touched();
    QVERIFY(w.browser->RaiseNewWindow2());
    QCOMPARE(w.k.Log().filter(QStringLiteral("ShowNotice")).size(), 2);
}

void WebWindowTest::noNoticeOnceTheVisitorHasGone_data() {
    QTest::addColumn<int>("idleResetSeconds");
    QTest::addColumn<int>("secondsWithoutTouch");
    QTest::addColumn<bool>("notice");
    QTest::newRow("a visitor is there") << 60 << 59 << true;
    QTest::newRow("nobody for the idle period") << 60 << 60 << false;
    QTest::newRow("idle reset off") << 0 << 3600 << true;
}

// A page that asks by itself once nobody is at the kiosk raises no box that nobody will
// dismiss (and that the idle reset would have to close); the refusal is still logged.
void WebWindowTest::noNoticeOnceTheVisitorHasGone() {
    QFETCH(int, idleResetSeconds);
    QFETCH(int, secondsWithoutTouch);
    QFETCH(bool, notice);
    KioskFixture k;
    k.settings.IdleResetSeconds = idleResetSeconds;
    QVERIFY(k.Start());
    Form2->ShowInFront();
    k.fake->log.Clear();
    k.fake->desktop.sinceLastInput = std::chrono::seconds(secondsWithoutTouch);
    StderrCapture err;
    QVERIFY(k.Browser(QStringLiteral("Form2"))->RaiseNewWindow2());
    QCOMPARE(k.Log().filter(QStringLiteral("ShowNotice")).size(), notice ? 1 : 0);
    QCOMPARE(k.Log().filter(QStringLiteral("ClickAtPointer")).size(), notice ? 1 : 0);
    QCOMPARE(RefusalLines(err), QStringList{QStringLiteral("kiosk: refused new window: (empty)")});
}

// An exception in a browser event's handler is shown in the exception box and never reaches
// the engine that raised the event.
void WebWindowTest::handlerErrorIsShownAndStopsThere() {
    WebWindow w;
    w.k.fake->desktop.throwFrom = QStringLiteral("ShowNotice");
    bool cancelled = false;
    try {
        cancelled = w.browser->RaiseNewWindow2();
    } catch (const std::exception& e) {
        QFAIL(qPrintable(QStringLiteral("exception reached the engine: ") +
                         QString::fromUtf8(e.what())));
    }
    QVERIFY(cancelled);
    QCOMPARE(
        w.k.Log(),
        (QStringList{Notice, QStringLiteral("ShowExceptionBox ShowNotice failed on purpose")}));
    // The notice counts as gone: the next refused request shows its own.
    w.k.fake->desktop.throwFrom.clear();
    QVERIFY(w.browser->RaiseNewWindow2());
    QCOMPARE(w.k.Log().count(Notice), 2);
}

void WebWindowTest::allowedNewWindowLoadsInThisWindow_data() {
    QTest::addColumn<QString>("hovered");
    QTest::addColumn<QString>("loaded");
    QTest::addColumn<bool>("passesNavigation");

    QTest::newRow("government site") << "http://xzql.songlin.gov.cn/a.htm"
                                     << "http://xzql.songlin.gov.cn/a.htm" << true;
    QTest::newRow("city domain") << "http://www.lanchuan.cn/n.htm"
                                 << "http://www.lanchuan.cn/n.htm" << true;
    QTest::newRow("portal server") << "http://10.12.8.20/d.htm"
                                   << "http://10.12.8.20/d.htm" << true;

    QTest::newRow("popWin") << "javascript:popWin('/a/b.htm')"
                            << "http://10.12.8.20/a/b.htm" << true;
    QTest::newRow("popWin, double quotes") << "javascript:popWin(\"/a/b.htm\")"
                                           << "http://10.12.8.20/a/b.htm" << true;
    QTest::newRow("popWin, more arguments") << "javascript:popWin('/a.htm','w',600,400)"
                                            << "http://10.12.8.20/a.htm" << true;
    QTest::newRow("popWin, quotes percent-encoded") << "javascript:popWin(%27/view.jsp?id=12%27)"
                                                    << "http://10.12.8.20/view.jsp?id=12" << true;
    QTest::newRow("popWin without ')'") << "javascript:popWin('/a.htm'"
                                        << "http://10.12.8.20" << true;
    QTest::newRow("popWin, empty argument") << "javascript:popWin('')"
                                            << "http://10.12.8.20" << true;
    // The rewrite only joins texts; the address it makes is judged like any other.
    QTest::newRow("popWin onto another host") << "javascript:popWin('@evil.example/x.htm')"
                                              << "http://10.12.8.20@evil.example/x.htm" << false;
}

void WebWindowTest::allowedNewWindowLoadsInThisWindow() {
    QFETCH(QString, hovered);
    QFETCH(QString, loaded);
    QFETCH(bool, passesNavigation);

    WebWindow w;
    w.browser->RaiseStatusTextChange(hovered);
    StderrCapture err;
    QVERIFY(w.browser->RaiseNewWindow2());
    QCOMPARE(w.k.Log(), QStringList{QStringLiteral("Navigate Form2 ") + loaded});
    QCOMPARE(Form2->NavigateTarget, loaded);
    QCOMPARE(RefusalLines(err), QStringList());

    // The engine reports that navigation back to the window's policy.
    QCOMPARE(w.browser->RaiseBeforeNavigate2(loaded), !passesNavigation);
    // The log keeps the host and path of the address the engine was sent to.
    QCOMPARE(RefusalLines(err), passesNavigation
                                    ? QStringList()
                                    : QStringList{QStringLiteral("kiosk: refused navigation: ") +
                                                  QStringLiteral("http://evil.example/x.htm")});
    QCOMPARE(w.browser->goBacks, 0);
}

void WebWindowTest::newWindowLoadsTheTestedAddressNotAButtonsAddress() {
    WebWindow w;
    w.browser->RaiseStatusTextChange(QStringLiteral("http://xzql.lanchuan.gov.cn/a.htm"));
    // A button of the window loads its own address through NavigateTarget; then, with no
    // status text in between, the page asks for a new window.
    Form2->NavigateTarget = w.k.settings.NewsPortalUrl;
    QVERIFY(w.browser->RaiseNewWindow2());
    QCOMPARE(w.browser->navigated,
             QStringList{QStringLiteral("http://xzql.lanchuan.gov.cn/a.htm")});
}

QTEST_MAIN(WebWindowTest)
#include "test_web_window.moc"
