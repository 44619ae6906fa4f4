// The browser control with the real engine: the four events as the windows rely on them, and
// every way a page or the kiosk can ask for an address, with what the control lets through.
#include "EngineFixture.h"
#include "StderrCapture.h"
#include "core/KioskMetrics.h"
#include "core/OperatorLog.h"

#include <QFile>
#include <QStringDecoder>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include <algorithm>
#include <memory>

class NavigationTest : public EngineFixture {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void nonWebAddressesNeverLeaveThePage_data();
    void nonWebAddressesNeverLeaveThePage();
    void windowCloseReachesBeforeNavigate2_data();
    void windowCloseReachesBeforeNavigate2();
    void scriptLinksReachBeforeNavigate2_data();
    void scriptLinksReachBeforeNavigate2();
    void scriptAddressGivenToNavigate_data();
    void scriptAddressGivenToNavigate();
    void aboutBlankByThePageReachesBeforeNavigate2_data();
    void aboutBlankByThePageReachesBeforeNavigate2();
    void frameNavigationIsJudgedAndARefusedFrameStaysEmpty_data();
    void frameNavigationIsJudgedAndARefusedFrameStaysEmpty();
    void documentCompleteOnlyForALoadedPage_data();
    void documentCompleteOnlyForALoadedPage();
    void goBackReturnsToThePreviousPage();
    void anUnreachableSiteShowsTheKiosksOwnPage();
    void anUnreachableSiteIsLoggedOnceWhicheverWindowTriesIt();
    void statusTextFollowsThePointer();
    void noPageReachesALocalFile_data();
    void noPageReachesALocalFile();
    void pagesWithoutACharsetReadAsTheSetting();
    void proxyOfTheSettingsElseOfTheEnvironment_data();
    void proxyOfTheSettingsElseOfTheEnvironment();

private:
    // The machine's proxy and the settings' proxy, and a server that is reached directly.
    std::unique_ptr<PageServer> environmentProxy_;
    std::unique_ptr<PageServer> settingsProxy_;
    std::unique_ptr<PageServer> direct_;
    std::unique_ptr<EngineFactory> proxiedFactory_;
};

void NavigationTest::initTestCase() {
    // The machine's proxy, as Debian's /etc/environment sets it; the fixture sends the test's
    // servers on loopback direct.
    environmentProxy_ = std::make_unique<PageServer>(QStringLiteral("environment-proxy"));
    settingsProxy_ = std::make_unique<PageServer>(QStringLiteral("settings-proxy"));
    direct_ = std::make_unique<PageServer>(QStringLiteral("direct"));
    qputenv("http_proxy", environmentProxy_->Address().toLatin1());
    EngineFixture::initTestCase();
    KioskSettings proxied = Settings();
    proxied.ProxyUrl = settingsProxy_->Address();
    proxiedFactory_ = std::make_unique<EngineFactory>(proxied);
}

void NavigationTest::cleanupTestCase() {
    proxiedFactory_.reset();
    EngineFixture::cleanupTestCase();
}

void NavigationTest::nonWebAddressesNeverLeaveThePage_data() {
    QTest::addColumn<QString>("how");     // "click", "script" or "navigate"
    QTest::addColumn<QString>("address"); // as the page or the kiosk writes it

    QTest::newRow("mail link") << "click"
                               << "mailto:visitor@example.org";
    QTest::newRow("network share link") << "click"
                                        << "smb://server/share/x.doc";
    QTest::newRow("telephone by script") << "script"
                                         << "tel:+8659187654321";
    QTest::newRow("mail address given to Navigate") << "navigate"
                                                    << "mailto:visitor@example.org";
    // The engine's own pages, loaded by the application.
    QTest::newRow("engine page given to Navigate") << "navigate"
                                                   << "webkit://gpu";
}

void NavigationTest::nonWebAddressesNeverLeaveThePage() {
    QFETCH(QString, how);
    QFETCH(QString, address);

    Browser b(Factory());
    const QString page = Page(QStringLiteral("links.html"),
                              QStringLiteral("<a id=l href='%1'>link</a>").arg(address));
    QVERIFY(b.Load(page));
    const QList<qint64> processes = WebProcesses();
    b.addresses.clear();
    b.completed = 0;

    StderrCapture err;
    if (how == QLatin1String("click"))
        b.Js(QStringLiteral("document.getElementById('l').click()"));
    else if (how == QLatin1String("script"))
        b.Js(QStringLiteral("location.href='%1'").arg(address));
    else
        b.control->Navigate(address);
    // The window's handler hears of it (and lets it through), the control refuses it.
    QTRY_VERIFY_WITH_TIMEOUT(b.addresses.contains(address), EventTimeoutMs);
    b.RoundTrip();
    QCOMPARE(b.addresses, QStringList{address});
    QCOMPARE(b.Uri(), QUrl::fromLocalFile(page).toString(QUrl::FullyEncoded));
    QCOMPARE(b.Js(QStringLiteral("document.getElementById('l').textContent")),
             QStringLiteral("link"));
    QCOMPARE(WebProcesses(), processes);
    QCOMPARE(b.completed, 0);
    // Logged without what follows the scheme of an address with no host: it can hold what a
    // visitor typed (a mail address, a number).
    QCOMPARE(err.Lines(),
             QStringList{QStringLiteral("kiosk: refused navigation: ") + LoggableAddress(address)});
}

void NavigationTest::windowCloseReachesBeforeNavigate2_data() {
    QTest::addColumn<bool>("history");
    QTest::addColumn<QString>("script");
    QTest::newRow("page with history") << true << "window.close()";
    QTest::newRow("page without history") << false << "window.close()";
    QTest::newRow("frame") << true << "document.getElementById('f').contentWindow.close()";
    QTest::newRow("script link") << true << "document.getElementById('c').click()";
    QTest::newRow("script link in a frame")
        << true << "document.getElementById('f').contentDocument.getElementById('c').click()";
}

void NavigationTest::windowCloseReachesBeforeNavigate2() {
    QFETCH(bool, history);
    QFETCH(QString, script);
    // Over http, so that the page may look into its frame.
    Browser b(Factory());
    Page(QStringLiteral("frame.html"),
         QStringLiteral("<a id=c href='javascript:window.close()'>close</a>"));
    Page(QStringLiteral("a.html"), QStringLiteral("<p>a</p>"));
    if (history)
        QVERIFY(b.Load(Http(QStringLiteral("a.html"))));
    Page(QStringLiteral("b.html"),
         QStringLiteral("<a id=c href='javascript:window.close()'>close</a>"
                        "<iframe id=f src='frame.html'></iframe>"));
    const QString second = Http(QStringLiteral("b.html"));
    QVERIFY(b.Load(second));
    // As the web window does: a close request is never let through.
    b.refuse = [](const QString& address) { return address == QLatin1String(WindowCloseAddress); };
    QTRY_COMPARE_WITH_TIMEOUT(
        b.Js(QStringLiteral("document.getElementById('f').contentDocument.readyState")),
        QStringLiteral("complete"), EventTimeoutMs);
    b.addresses.clear();
    b.Js(script);
    QTRY_VERIFY_WITH_TIMEOUT(b.addresses.contains(QLatin1String(WindowCloseAddress)),
                             EventTimeoutMs);
    b.RoundTrip();
    QCOMPARE(b.addresses.count(QLatin1String(WindowCloseAddress)), 1);
    // The control closes nothing itself; the web window decides.
    QCOMPARE(b.Uri(), second);
    QVERIFY(b.view->isVisible());
}

void NavigationTest::scriptLinksReachBeforeNavigate2_data() {
    QTest::addColumn<QString>("href"); // as written in the page
    QTest::addColumn<QString>("reported");
    QTest::addColumn<bool>("refuseAll"); // else the web window's rule: the scheme in small letters
    QTest::addColumn<bool>("refused");
    QTest::addColumn<bool>("inFrame");
    QTest::addColumn<QString>("element"); // link, form (its action) or button (its formaction)

    const QString run = QStringLiteral("javascript:void(document.title='ran')");
    const QString capitals = QStringLiteral("JavaScript:void(document.title='ran')");
    QTest::newRow("allowed") << run << run << false << false << false << "link";
    QTest::newRow("refused") << run << run << true << true << false << "link";
    QTest::newRow("capitalised scheme") << capitals << capitals << false << true << false << "link";
    QTest::newRow("all capitals") << "JAVASCRIPT:void(document.title='ran')"
                                  << "JAVASCRIPT:void(document.title='ran')" << false << true
                                  << false << "link";
    QTest::newRow("leading blanks") << " \t JavaScript:void(document.title='ran')" << capitals
                                    << false << true << false << "link";
    QTest::newRow("character references") << "&#74;ava&#x53;cript:void(document.title='ran')"
                                          << capitals << false << true << false << "link";
    QTest::newRow("tab inside the scheme")
        << "java&#9;script:void(document.title='ran')" << run << false << false << false << "link";
    QTest::newRow("in a frame, refused") << run << run << true << true << true << "link";
    QTest::newRow("in a frame, allowed") << run << run << false << false << true << "link";
    QTest::newRow("in a frame, capitalised")
        << capitals << capitals << false << true << true << "link";
    QTest::newRow("form, allowed") << run << run << false << false << false << "form";
    QTest::newRow("form, refused") << run << run << true << true << false << "form";
    QTest::newRow("form, capitalised") << capitals << capitals << false << true << false << "form";
    QTest::newRow("form in a frame, capitalised")
        << capitals << capitals << false << true << true << "form";
    QTest::newRow("button, allowed") << run << run << false << false << false << "button";
    QTest::newRow("button, capitalised")
        << capitals << capitals << false << true << false << "button";
}

void NavigationTest::scriptLinksReachBeforeNavigate2() {
    QFETCH(QString, href);
    QFETCH(QString, reported);
    QFETCH(bool, refuseAll);
    QFETCH(bool, refused);
    QFETCH(bool, inFrame);
    QFETCH(QString, element);

    Browser b(Factory());
    // A field named "action" hides the form's own property from the page's scripts.
    const QString link =
        element == QLatin1String("link")
            ? QStringLiteral("<title>before</title><a id=l href=\"%1\">run</a>").arg(href)
        : element == QLatin1String("form")
            ? QStringLiteral("<title>before</title><form action=\"%1\">"
                             "<input type=hidden name=action value=x>"
                             "<button id=l>run</button></form>")
                  .arg(href)
            : QStringLiteral("<title>before</title><form action='after.html'>"
                             "<button id=l formaction=\"%1\">run</button></form>")
                  .arg(href);
    Page(QStringLiteral("linkframe.html"), link);
    Page(QStringLiteral("scriptlink.html"),
         inFrame
             ? QStringLiteral("<title>before</title><iframe id=f src='linkframe.html'></iframe>")
             : link);
    const QString page = Http(QStringLiteral("scriptlink.html"));
    QVERIFY(b.Load(page));
    const QString document = inFrame
                                 ? QStringLiteral("document.getElementById('f').contentDocument")
                                 : QStringLiteral("document");
    QTRY_COMPARE_WITH_TIMEOUT(b.Js(document + QStringLiteral(".readyState")),
                              QStringLiteral("complete"), EventTimeoutMs);
    b.refuse = [refuseAll](const QString& address) {
        return refuseAll || !address.startsWith(QLatin1String("javascript:"));
    };
    b.addresses.clear();
    b.Js(document + QStringLiteral(".getElementById('l').click()"));
    QTRY_COMPARE_WITH_TIMEOUT(b.addresses, QStringList{reported}, EventTimeoutMs);
    const QString title = document + QStringLiteral(".title");
    if (refused) {
        b.RoundTrip();
        b.RoundTrip();
        QCOMPARE(b.Js(title), QStringLiteral("before"));
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(b.Js(title), QStringLiteral("ran"), EventTimeoutMs);
    }
    // A script link is not a page load.
    QCOMPARE(b.Uri(), page);
}

void NavigationTest::scriptAddressGivenToNavigate_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<QString>("title");
    QTest::newRow("allowed, decoded as a browser does")
        << "javascript:document.title='ran%20here'" << false << "ran here";
    QTest::newRow("refused") << "javascript:document.title='ran'" << true << "before";
}

void NavigationTest::scriptAddressGivenToNavigate() {
    QFETCH(QString, address);
    QFETCH(bool, refused);
    QFETCH(QString, title);
    Browser b(Factory());
    QVERIFY(b.Load(Page(QStringLiteral("target.html"), QStringLiteral("<title>before</title>"))));
    b.refuse = [refused](const QString&) { return refused; };
    b.addresses.clear();
    b.control->Navigate(address);
    QCOMPARE(b.addresses, QStringList{address});
    b.RoundTrip();
    QTRY_COMPARE_WITH_TIMEOUT(b.Title(), title, EventTimeoutMs);
    b.RoundTrip();
    QCOMPARE(b.Title(), title);
}

void NavigationTest::aboutBlankByThePageReachesBeforeNavigate2_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("inFrame");
    const QString link = QStringLiteral("document.getElementById('l').click()");
    const QString form = QStringLiteral("document.getElementById('f').submit()");
    const QString replace = QStringLiteral("location.replace('about:blank')");
    const QString href = QStringLiteral("location.href = 'about:blank'");
    const QString refresh =
        QStringLiteral("var m = document.createElement('meta'); m.httpEquiv = 'refresh';"
                       "m.content = '0;url=about:blank'; document.head.appendChild(m)");
    for (bool inFrame : {false, true}) {
        const char* where = inFrame ? "in a frame" : "the page";
        QTest::addRow("%s, link", where) << link << inFrame;
        QTest::addRow("%s, form", where) << form << inFrame;
        QTest::addRow("%s, location.replace", where) << replace << inFrame;
        QTest::addRow("%s, location.href", where) << href << inFrame;
        QTest::addRow("%s, meta refresh", where) << refresh << inFrame;
    }
}

void NavigationTest::aboutBlankByThePageReachesBeforeNavigate2() {
    QFETCH(QString, how);
    QFETCH(bool, inFrame);
    Browser b(Factory());
    const QString content = QStringLiteral("<head><title>kept</title></head><body><p id=p>kept</p>"
                                           "<a id=l href='about:blank'>blank</a>"
                                           "<form id=f action='about:blank'></form></body>");
    Page(QStringLiteral("blankframe.html"), content);
    Page(QStringLiteral("blankpage.html"),
         inFrame ? QStringLiteral("<title>kept</title><iframe id=i src='blankframe.html'></iframe>")
                 : content);
    const QString page = Http(QStringLiteral("blankpage.html"));
    QVERIFY(b.Load(page));
    const QString frame = QStringLiteral("document.getElementById('i').contentWindow");
    QTRY_COMPARE_WITH_TIMEOUT(
        b.Js(inFrame ? frame + QStringLiteral(".document.readyState") : "document.readyState"),
        QStringLiteral("complete"), EventTimeoutMs);
    // A form's empty query stays on the address: "about:blank?".
    auto blank = [](const QString& address) {
        return address == QLatin1String("about:blank") ||
               address.startsWith(QLatin1String("about:blank?"));
    };
    b.refuse = blank;
    b.addresses.clear();
    b.Js(inFrame ? frame + QStringLiteral(".eval(\"") + how + QStringLiteral("\")") : how);
    QTRY_VERIFY_WITH_TIMEOUT(std::any_of(b.addresses.cbegin(), b.addresses.cend(), blank),
                             EventTimeoutMs);
    b.RoundTrip();
    QTest::qWait(300);
    b.RoundTrip();
    QCOMPARE(b.Uri(), page);
    const QString text = inFrame ? frame + QStringLiteral(".document.getElementById('p')"
                                                          ".textContent")
                                 : QStringLiteral("document.getElementById('p').textContent");
    QCOMPARE(b.Js(text), QStringLiteral("kept"));
}

void NavigationTest::frameNavigationIsJudgedAndARefusedFrameStaysEmpty_data() {
    QTest::addColumn<bool>("refused");
    QTest::addColumn<QString>("content");
    QTest::newRow("allowed frame") << false << "INNER";
    QTest::newRow("refused frame") << true << "";
}

void NavigationTest::frameNavigationIsJudgedAndARefusedFrameStaysEmpty() {
    QFETCH(bool, refused);
    QFETCH(QString, content);

    Browser b(Factory());
    Page(QStringLiteral("inner.html"), QStringLiteral("<p>INNER</p>"));
    Page(QStringLiteral("outer.html"), QStringLiteral("<iframe id=f src='inner.html'></iframe>"));
    const QString innerAddress = Http(QStringLiteral("inner.html"));
    const QString outer = Http(QStringLiteral("outer.html"));
    b.refuse = [&](const QString& address) { return refused && address == innerAddress; };
    const int innerRequests =
        int(Site().requests.count(QStringLiteral("GET /inner.html HTTP/1.1")));
    QVERIFY(b.Load(outer));
    QTRY_COMPARE_WITH_TIMEOUT(b.addresses, (QStringList{outer, innerAddress}), EventTimeoutMs);
    b.RoundTrip();
    QCOMPARE(b.Js(QStringLiteral("document.getElementById('f').contentDocument"
                                 " && document.getElementById('f').contentDocument.body"
                                 " ? document.getElementById('f').contentDocument.body.innerText"
                                 " : ''"))
                 .trimmed(),
             content);
    QCOMPARE(b.completed, 1);
    // A refused frame is not even fetched.
    QCOMPARE(Site().requests.count(QStringLiteral("GET /inner.html HTTP/1.1")) - innerRequests,
             refused ? 0 : 1);
}

void NavigationTest::documentCompleteOnlyForALoadedPage_data() {
    QTest::addColumn<QString>("what");
    QTest::addColumn<int>("completed");
    QTest::newRow("a page") << "page" << 1;
    QTest::newRow("a page with frames") << "frames" << 1;
    QTest::newRow("a refused page") << "refused" << 0;
    QTest::newRow("a missing file") << "missing" << 0;
    QTest::newRow("a page left before it loaded") << "interrupted" << 1;
}

void NavigationTest::documentCompleteOnlyForALoadedPage() {
    QFETCH(QString, what);
    QFETCH(int, completed);
    Browser b(Factory());
    QVERIFY(b.Load(Page(QStringLiteral("start.html"), QStringLiteral("<p>start</p>"))));
    Page(QStringLiteral("f1.html"), QStringLiteral("<p>1</p>"));
    const QString page = Page(QStringLiteral("complete.html"), QStringLiteral("<p>complete</p>"));
    const QString frames =
        Page(QStringLiteral("frames.html"),
             QStringLiteral("<iframe src='f1.html'></iframe><iframe src='f1.html'></iframe>"));
    b.completed = 0;
    LoadWatch watch(b.wk);
    // Lives to the end: closed while the engine still holds its connection, the first load
    // would fail on its own and show the unreachable-site page instead of the second.
    QTcpServer silent;
    if (what == QLatin1String("page")) {
        b.control->Navigate(page);
    } else if (what == QLatin1String("frames")) {
        b.control->Navigate(frames);
    } else if (what == QLatin1String("refused")) {
        b.refuse = [](const QString&) { return true; };
        b.control->Navigate(page);
    } else if (what == QLatin1String("missing")) {
        b.control->Navigate(PagePath(QStringLiteral("nowhere.html")));
    } else {
        // The first load is cancelled by the second before it has a chance to finish: a
        // server that never answers holds it.
        QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
        b.control->Navigate(QStringLiteral("http://127.0.0.1:%1/").arg(silent.serverPort()));
        QTRY_VERIFY_WITH_TIMEOUT(silent.hasPendingConnections(), EventTimeoutMs);
        b.control->Navigate(page);
    }
    if (completed > 0)
        QTRY_COMPARE_WITH_TIMEOUT(b.completed, completed, LoadTimeoutMs);
    else if (what != QLatin1String("refused"))
        QTRY_VERIFY_WITH_TIMEOUT(watch.finished > 0 && !webkit_web_view_is_loading(b.wk),
                                 LoadTimeoutMs);
    b.RoundTrip();
    b.RoundTrip();
    QCOMPARE(b.completed, completed);
}

void NavigationTest::goBackReturnsToThePreviousPage() {
    Browser b(Factory());
    b.control->GoBack(); // nothing to go back to: nothing happens
    const QString first = Page(QStringLiteral("back1.html"), QStringLiteral("<title>one</title>"));
    QVERIFY(b.Load(first));
    b.control->GoBack();
    QVERIFY(b.Load(Page(QStringLiteral("back2.html"), QStringLiteral("<title>two</title>"))));
    b.addresses.clear();
    LoadWatch watch(b.wk);
    b.control->GoBack();
    QTRY_COMPARE_WITH_TIMEOUT(b.Title(), QStringLiteral("one"), LoadTimeoutMs);
    // A step back is a navigation like another, and may be refused like one.
    QCOMPARE(b.addresses, QStringList{QUrl::fromLocalFile(first).toString()});
}

// A site that cannot be reached shows the kiosk's own page in Chinese, at the site's address
// (back leads on as from any page), and the operator log gets one line per site and reason
// however often visitors try it. A local page that is missing keeps the engine's own text.
void NavigationTest::anUnreachableSiteShowsTheKiosksOwnPage() {
    Browser b(Factory());
    Page(QStringLiteral("before.html"), QStringLiteral("<title>before</title><p>before</p>"));
    QVERIFY(b.Load(Http(QStringLiteral("before.html"))));
    const quint16 closed = FreePort();
    const QString down = QStringLiteral("http://127.0.0.1:%1/office/").arg(closed);
    StderrCapture err;
    b.completed = 0;
    KioskMetrics::Instance().Reset();
    for (int visit = 0; visit < 3; ++visit) {
        b.control->Navigate(down);
        // Unreachable for the IT desk until a page of that host loads again.
        QTRY_VERIFY_WITH_TIMEOUT(
            KioskMetrics::Instance().Snapshot().unreachableNow.contains("127.0.0.1"),
            LoadTimeoutMs);
        QTRY_COMPARE_WITH_TIMEOUT(b.Title(), QStringLiteral("网站暂时无法访问"), LoadTimeoutMs);
        QCOMPARE(b.Uri(), down);
        QVERIFY(b.Js(QStringLiteral("document.body.innerText")).contains(u"请稍后再试"));
        QCOMPARE(b.Js(QStringLiteral("document.links.length + document.scripts.length")),
                 QStringLiteral("0"));
        // Back leads to the page before, as from any page.
        b.control->GoBack();
        QTRY_COMPARE_WITH_TIMEOUT(b.Title(), QStringLiteral("before"), LoadTimeoutMs);
    }
    QCOMPARE(b.completed, 3); // the page before, each time; never the error page
    FlushOperatorLog();
    const QStringList lines = err.Lines().filter(QStringLiteral("unreachable site"));
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().startsWith(QStringLiteral("kiosk: unreachable site: 127.0.0.1: ")),
             qPrintable(lines.first()));
    // Counted every time, by host and a reason of a fixed set; the page before, of the same
    // host, loaded each time after.
    const KioskMetricsSnapshot counted = KioskMetrics::Instance().Snapshot();
    QCOMPARE(counted.unreachable, (QMap<QPair<QString, UnreachableReason>, quint64>{
                                      {{"127.0.0.1", UnreachableReason::ConnectionRefused}, 3}}));
    QVERIFY(counted.unreachableNow.isEmpty());
    QCOMPARE(counted.pagesOpened.value({OpenedPage::Site, "127.0.0.1"}), 3u);

    // A local page that is not there is not a site: the engine's own text names the file.
    b.control->Navigate(PagePath(QStringLiteral("not-there.html")));
    QTRY_VERIFY_WITH_TIMEOUT(b.Js(QStringLiteral("document.body ? document.body.innerText : ''"))
                                 .contains(QStringLiteral("not-there.html")),
                             LoadTimeoutMs);
    QVERIFY(b.Title() != QStringLiteral("网站暂时无法访问"));
}

// The operator log's one line per site and reason holds for the kiosk, not for each window:
// the controls of one engine keep one log.
void NavigationTest::anUnreachableSiteIsLoggedOnceWhicheverWindowTriesIt() {
    // An engine of its own: the log of the shared one may have heard of the site already.
    EngineFactory engine(Settings());
    Browser first(engine, QStringLiteral("FirstWindow"));
    Browser second(engine, QStringLiteral("SecondWindow"));
    const QString down = QStringLiteral("http://127.0.0.1:%1/office/").arg(FreePort());
    StderrCapture err;
    for (Browser* b : {&first, &second}) {
        b->control->Navigate(down);
        QTRY_COMPARE_WITH_TIMEOUT(b->Title(), QStringLiteral("网站暂时无法访问"), LoadTimeoutMs);
    }
    FlushOperatorLog();
    const QStringList lines = err.Lines().filter(QStringLiteral("unreachable site"));
    QCOMPARE(lines.size(), 1);
}

void NavigationTest::statusTextFollowsThePointer() {
    Browser b(Factory());
    const QString page = Page(
        QStringLiteral("hover.html"),
        QStringLiteral("<body style='margin:0'>"
                       "<a href='target.html' style='position:absolute;left:0;top:0;width:200px;"
                       "height:100px;display:block'>target</a>"
                       "<a href=\"javascript:popWin('a.asp?id=1')\" style='position:absolute;"
                       "left:0;top:200px;width:200px;height:100px;display:block'>script</a>"
                       "</body>"));
    QVERIFY(b.Load(page));
    PointerTo(b.At(500, 500));
    b.RoundTrip();
    b.statusTexts.clear();
    PointerTo(b.At(50, 50));
    QTRY_COMPARE_WITH_TIMEOUT(b.statusTexts.size(), 1, EventTimeoutMs);
    QCOMPARE(b.statusTexts.last(),
             QUrl::fromLocalFile(PagePath(QStringLiteral("target.html"))).toString());
    PointerTo(b.At(60, 60)); // still on the link: nothing new
    PointerTo(b.At(500, 500));
    QTRY_COMPARE_WITH_TIMEOUT(b.statusTexts.size(), 2, EventTimeoutMs);
    QCOMPARE(b.statusTexts.last(), QString());
    PointerTo(b.At(50, 250));
    QTRY_COMPARE_WITH_TIMEOUT(b.statusTexts.size(), 3, EventTimeoutMs);
    QCOMPARE(QUrl::fromPercentEncoding(b.statusTexts.last().toUtf8()),
             QStringLiteral("javascript:popWin('a.asp?id=1')"));
    // A new page starts with nothing under the pointer.
    QVERIFY(b.Load(page));
    QCOMPARE(b.statusTexts.value(3), QString());
}

void NavigationTest::noPageReachesALocalFile_data() {
    QTest::addColumn<QString>("path"); // how the page asks for the file
    QTest::addColumn<bool>("host");    // the file's address names an allowed web host
    for (const bool host : {false, true}) {
        const char* with = host ? ", allowed host" : "";
        for (const char* path :
             {"link", "script", "form", "frame", "redirect", "new window, link under the pointer",
              "new window, no link, window's handler", "new window, no link, control alone"})
            QTest::addRow("%s%s", path, with) << QString::fromLatin1(path) << host;
    }
}

void NavigationTest::noPageReachesALocalFile() {
    QFETCH(QString, path);
    QFETCH(bool, host);
    // A file outside the kiosk's pages that tells the test server when it is shown.
    QTemporaryDir elsewhere;
    const QString secret = elsewhere.filePath(QStringLiteral("passwd.html"));
    {
        QFile file(secret);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("<title>secret</title><img src='%1'>")
                       .arg(Http(QStringLiteral("leaked")))
                       .toUtf8());
    }
    // The engine ignores the host of a file: address.
    const QString address = host ? QStringLiteral("file://www.lanchuan.gov.cn") + secret
                                 : QUrl::fromLocalFile(secret).toString();

    // A window whose handlers let everything through: the control alone must hold.
    Browser b(Factory());
    if (path == QLatin1String("new window, link under the pointer")) {
        // As the web window does: the link under the pointer is the one touched.
        b.newWindow = [&](const QString&, bool& cancel) {
            cancel = true;
            b.control->Navigate(b.statusTexts.value(b.statusTexts.size() - 1));
        };
    } else if (path == QLatin1String("new window, no link, window's handler")) {
        b.newWindow = [&](const QString& requested, bool& cancel) {
            cancel = true;
            b.control->Navigate(requested);
        };
    }
    const QString escaped = address.toHtmlEscaped();
    QString html;
    if (path == QLatin1String("link"))
        html = QStringLiteral("<a id=go href='%1'>go</a>").arg(escaped);
    else if (path == QLatin1String("form"))
        html = QStringLiteral("<form id=go action='%1'><input name=q value=1></form>").arg(escaped);
    else if (path == QLatin1String("frame"))
        html = QStringLiteral("<iframe src='%1'></iframe>").arg(escaped);
    else if (path == QLatin1String("new window, link under the pointer"))
        html = QStringLiteral("<a id=go href='%1' style='position:fixed;inset:0;display:block'>"
                              "touch</a><script>go.onclick=e=>{e.preventDefault();"
                              "window.open('/')}</script>")
                   .arg(escaped);
    else
        html = QStringLiteral("<p>page</p>");
    Page(QStringLiteral("asks-for-a-file.html"), html);
    QVERIFY(b.Load(Http(QStringLiteral("asks-for-a-file.html"))));
    const QString page = b.Uri();
    const int requestsBefore = int(Site().requests.size());

    // A server's redirect to a file: depending on the web process that takes it, the engine
    // refuses it itself, hands it to the control, or takes it for a forged address and ends the
    // web process, after which the kiosk brings the page back as after any crash.
    int ended = 0;
    const gulong endedId =
        g_signal_connect(b.wk, "web-process-terminated",
                         G_CALLBACK(+[](WebKitWebView*, WebKitWebProcessTerminationReason,
                                        int* count) { ++*count; }),
                         &ended);
    LoadWatch reloaded(b.wk);

    const QString quoted = QStringLiteral("'%1'").arg(address);
    if (path == QLatin1String("link"))
        b.Js(QStringLiteral("document.getElementById('go').click()"));
    else if (path == QLatin1String("script"))
        b.Js(QStringLiteral("location.href=") + quoted);
    else if (path == QLatin1String("form"))
        b.Js(QStringLiteral("document.getElementById('go').submit()"));
    else if (path == QLatin1String("redirect"))
        b.Js(QStringLiteral("location.href='/redirect?%1'")
                 .arg(QString::fromLatin1(QUrl::toPercentEncoding(address))));
    else if (path == QLatin1String("new window, link under the pointer")) {
        PointerTo(b.At(200, 200));
        QTRY_VERIFY_WITH_TIMEOUT(b.statusTexts.contains(address), EventTimeoutMs);
        Click(b.At(200, 200));
    } else if (path.startsWith(QLatin1String("new window, no link")))
        b.Js(QStringLiteral("window.open(") + quoted + QLatin1Char(')'));

    // The request is either refused by the engine itself (nothing to wait for) or judged by
    // the control, which tells the window's handler first.
    (void)QTest::qWaitFor([&] { return b.addresses.contains(address) || ended > 0; }, 3000);
    if (ended > 0)
        QTRY_VERIFY_WITH_TIMEOUT(reloaded.finished > 0 && !webkit_web_view_is_loading(b.wk),
                                 LoadTimeoutMs);
    g_signal_handler_disconnect(b.wk, endedId);
    b.RoundTrip();
    const QStringList after = Site().requests.mid(requestsBefore);
    QVERIFY2(!after.join(QLatin1Char(' ')).contains(QLatin1String("/leaked")),
             qPrintable(after.join(QLatin1Char(' '))));
    QCOMPARE(b.Uri(), page);
    QVERIFY(b.Title() != QLatin1String("secret"));
    // The control still takes the kiosk's own pages, and the page's next address.
    QVERIFY(b.Load(Page(QStringLiteral("own.html"), QStringLiteral("<title>own</title>"))));
    QTRY_COMPARE_WITH_TIMEOUT(b.Title(), QStringLiteral("own"), EventTimeoutMs);
}

void NavigationTest::pagesWithoutACharsetReadAsTheSetting() {
    // The sample deployment's legacy page: GBK bytes and no declaration of them.
    const QString sample =
        QStringLiteral(KIOSK_SOURCE_DIR) + QStringLiteral("/deploy/content/legacy-gbk.htm");
    QFile file(sample);
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(sample));
    const QByteArray bytes = file.readAll();
    QVERIFY(!bytes.toLower().contains("charset"));
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString asUtf8 = utf8.decode(bytes);
    QVERIFY2(utf8.hasError(), "the sample page is no GBK page");
    Browser b(Factory());
    QVERIFY(b.Load(sample));
    QTRY_COMPARE_WITH_TIMEOUT(b.Title(), QStringLiteral("办事指南（旧版页面）"), EventTimeoutMs);
    // A page that declares its encoding keeps it.
    QVERIFY(b.Load(Page(QStringLiteral("utf8.html"),
                        QStringLiteral("<meta charset='utf-8'><title>办事指南</title>"))));
    QTRY_COMPARE_WITH_TIMEOUT(b.Title(), QStringLiteral("办事指南"), EventTimeoutMs);
}

void NavigationTest::proxyOfTheSettingsElseOfTheEnvironment_data() {
    QTest::addColumn<bool>("setting");
    QTest::addColumn<QString>("address"); // "direct" stands for the direct server
    QTest::addColumn<QString>("answeredBy");
    QTest::newRow("environment's proxy") << false << "http://portal.example/page"
                                         << "environment-proxy http://portal.example/page";
    QTest::newRow("environment's exception goes direct") << false << "direct"
                                                         << "direct /page";
    QTest::newRow("the setting's proxy") << true << "http://portal.example/page"
                                         << "settings-proxy http://portal.example/page";
}

void NavigationTest::proxyOfTheSettingsElseOfTheEnvironment() {
    QFETCH(bool, setting);
    QFETCH(QString, address);
    QFETCH(QString, answeredBy);
    if (address == QLatin1String("direct"))
        address = direct_->Address() + QStringLiteral("/page");
    Browser b(setting ? *proxiedFactory_ : Factory());
    QVERIFY(b.Load(address));
    QTRY_COMPARE_WITH_TIMEOUT(b.Title(), answeredBy, EventTimeoutMs);
}

QTEST_MAIN(NavigationTest)
#include "test_navigation.moc"
