// The browser control with the real engine: a Flash movie the kiosk asks for (the main menu's
// banner) plays in the Flash player from the kiosk's own scheme, as another process sees it on
// screen; a movie that cannot be played leaves only the ground; nothing the banner does goes
// anywhere; no other page reaches the scheme.
#include "BannerTrial.h"
#include "EngineFixture.h"
#include "StderrCapture.h"
#include "SwfBanner.h"
#include "core/OperatorLog.h"
#include "platform/webkit/BannerLoopFile.h"
#include "platform/webkit/BannerPlayer.h"
#include "platform/webkit/BannerScheme.h"
#include "platform/webkit/WebKitBrowserControl.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QUrl>
#include <QtTest>

namespace {

// The banner's place and ground in the main menu.
constexpr QSize BannerSize(217, 153);
const QColor Ground(0x95, 0x14, 0x0F);
// Compiling the player's WebAssembly takes 4-5 s of CPU, longer on a loaded machine.
constexpr int PlayTimeoutMs = 90000;

// Pixels of the image that are not `colour`.
int PixelsOtherThan(const QImage& image, QColor colour) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += image.pixelColor(x, y).rgb() != colour.rgb() ? 1 : 0;
    return n;
}

// Whether two pictures show the same colours, pixel for pixel (a screenshot's carries the colour
// space of its file, which QImage's comparison counts).
bool SamePixels(const QImage& a, const QImage& b) {
    if (a.size() != b.size())
        return false;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                return false;
    return true;
}

// A movie of the test's own: a square and a disc crossing the stage over 24 frames, with any
// getURL calls of its first frame.
QByteArray TestMovie(const QList<std::pair<QString, QString>>& getUrls = {},
                     const Avm1Actions& script = {}, int scriptFrame = 0, int frames = 24,
                     const QColor& stage = QColor(0x20, 0x40, 0x90)) {
    SwfWriter swf(QSize(160, 120), 24, stage);
    QPainterPath square;
    square.addRect(QRectF(-15, -15, 30, 30));
    const int squareId = swf.defineShape(square, QColor(0xff, 0xff, 0x00));
    QPainterPath disc;
    disc.addEllipse(QPointF(0, 0), 12, 12);
    const int discId = swf.defineShape(disc, QColor(0x00, 0xff, 0x80));
    for (const auto& [url, target] : getUrls)
        swf.getUrl(url, target);
    for (int f = 0; f < frames; ++f) {
        if (f == scriptFrame && !script.bytes().isEmpty())
            swf.doAction(script);
        swf.place(1, squareId, QPointF(10 + (f % 24) * 6, 40));
        swf.place(2, discId, QPointF(150 - (f % 24) * 6, 90));
        swf.showFrame();
    }
    return swf.finish();
}

// The host every movie's request goes to; the machine's proxy, the recorder, takes them all.
constexpr const char* Elsewhere = "http://banner-data.example";

// A movie whose first frame tries each way a movie has to the network, once a loop (every
// second): a movie into a level, variables sent with what it read (GET) and loaded, XML, a
// sound, variables of its own, and a socket. `direct` is an address of the recorder reached
// without the proxy.
QByteArray AskingMovie(const QString& direct, quint16 socketPort) {
    constexpr int SetVariable = 0x1d;
    constexpr int LoadVariablesGet = 0x43; // GET, a sprite's path, load variables
    const QString away = QLatin1String(Elsewhere);
    Avm1Actions asks;
    asks.getUrl(away + QStringLiteral("/level.swf"), QStringLiteral("_level1"))
        .push(QStringLiteral("read"))
        .push(QStringLiteral("what the movie read"))
        .op(SetVariable)
        .push(away + QStringLiteral("/variables"))
        .push(QStringLiteral("_root"))
        .getUrl2(LoadVariablesGet)
        .newObject(QStringLiteral("x"), QStringLiteral("XML"))
        .callMethod(QStringLiteral("x"), QStringLiteral("load"),
                    {away + QStringLiteral("/data.xml")})
        .newObject(QStringLiteral("s"), QStringLiteral("Sound"))
        .callMethod(QStringLiteral("s"), QStringLiteral("loadSound"),
                    {away + QStringLiteral("/sound.mp3"), true})
        .newObject(QStringLiteral("v"), QStringLiteral("LoadVars"))
        .callMethod(QStringLiteral("v"), QStringLiteral("load"),
                    {direct + QStringLiteral("/direct")})
        .newObject(QStringLiteral("k"), QStringLiteral("XMLSocket"))
        .callMethod(QStringLiteral("k"), QStringLiteral("connect"),
                    {QStringLiteral("127.0.0.1"), int(socketPort)});
    return TestMovie({}, asks);
}

// A movie with a script of its own, harmless: it plays in the player for as long as it shows,
// never from captured frames.
QByteArray ScriptedMovie() {
    constexpr int SetVariable = 0x1d;
    return TestMovie(
        {},
        Avm1Actions().push(QStringLiteral("played")).push(QStringLiteral("yes")).op(SetVariable));
}

// A movie whose script at `frame` never ends: `while (true) {}`, a jump to itself.
QByteArray EndlessMovie(int frame, int frames = 24) {
    return TestMovie({}, Avm1Actions().jump(-5), frame, frames);
}

// Counts the ends of a view's web process.
struct ProcessEnds {
    explicit ProcessEnds(WebKitWebView* view) : view(view) {
        id = g_signal_connect(view, "web-process-terminated",
                              G_CALLBACK(+[](WebKitWebView*, WebKitWebProcessTerminationReason,
                                             ProcessEnds* self) { ++self->count; }),
                              this);
    }
    ~ProcessEnds() { g_signal_handler_disconnect(view, id); }
    ProcessEnds(const ProcessEnds&) = delete;
    ProcessEnds& operator=(const ProcessEnds&) = delete;
    WebKitWebView* view;
    gulong id = 0;
    int count = 0;
};

} // namespace

class BannerTest : public EngineFixture {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();

    void moviePlays_data();
    void moviePlays();
    void unplayableMovieLeavesTheGround_data();
    void unplayableMovieLeavesTheGround();
    void movieOpensNothing();
    void playerPageOpensNothing_data();
    void playerPageOpensNothing();
    void movieReachesNoServer_data();
    void movieReachesNoServer();
    void playerPageReachesNoServer_data();
    void playerPageReachesNoServer();
    void noOtherPageReachesTheScheme();
    void endlessScriptIsCutShort();
    void troubledBannerIsGivenUp();
    void failedPlayerIsPlayedAfresh();
    void bannerProcessEndsAlone();
    void kioskCheckSaysHowItPlays_data();
    void kioskCheckSaysHowItPlays();
    void hiddenBannerPauses();
    void timelineMovieIsPlayedOnFromItsFrames();
    void keptLoopIsPlayedOnlyForItsMovie_data();
    void keptLoopIsPlayedOnlyForItsMovie();
    void newViewKeepsTheGround();

private:
    // Every request that leaves the engine: as the machine's proxy, and directly.
    std::unique_ptr<PageServer> recorder_;
    // A control of the banner's size with the banner's ground, in a window of its own.
    std::unique_ptr<Browser> Banner();
    // Until the player shows the movie's first frame ("" when it did not).
    static bool WaitForPlaying(Browser& b);
    QRect OnScreen(Browser& b) const { return QRect(b.At(0, 0), BannerSize); }
};

void BannerTest::initTestCase() {
    recorder_ = std::make_unique<PageServer>(QStringLiteral("recorder"));
    qputenv("http_proxy", recorder_->Address().toLatin1());
    qputenv("https_proxy", recorder_->Address().toLatin1());
    EngineFixture::initTestCase();
    Factory().SetFlashPlayerDir(QStringLiteral(KIOSK_FLASH_PLAYER_DIR));
    QVERIFY2(QFile::exists(QStringLiteral(KIOSK_FLASH_PLAYER_DIR "/ruffle.js")),
             "the Flash player was not fetched into " KIOSK_FLASH_PLAYER_DIR);
}

std::unique_ptr<Browser> BannerTest::Banner() {
    auto b = std::make_unique<Browser>(Factory(), QStringLiteral("Banner"));
    b->site->resize(BannerSize);
    b->control->SetBackgroundColor(Ground);
    // As the first movie would (the tests watch the view that plays it).
    b->view->MoveToOwnProcess();
    b->wk = b->view->View();
    return b;
}

bool BannerTest::WaitForPlaying(Browser& b) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < PlayTimeoutMs) {
        // A failed player is played afresh (a movie given up shows its ground).
        const QString title = b.Js(QStringLiteral("document.title"));
        if (title == QLatin1String("playing"))
            return true;
        if (title == QLatin1String("hung"))
            return false;
        QTest::qWait(200);
    }
    // How far the page got, for the failure's message.
    qWarning().noquote() << "the banner's page never said it plays:"
                         << b.Js(QStringLiteral(
                                "(function () { var p = document.querySelector('ruffle-player');"
                                " return [document.title, document.readyState,"
                                " document.visibilityState, p ? p.readyState : 'no player'].join("
                                "' | '); })()"));
    return false;
}

void BannerTest::moviePlays_data() {
    QTest::addColumn<QString>("movie");
    QTest::newRow("sample deployment's banner")
        << QStringLiteral(KIOSK_SOURCE_DIR "/deploy/循环播放.swf");
    QTest::newRow("movie made by the test") << QStringLiteral("own/循环播放.SWF");
}

void BannerTest::moviePlays() {
    QFETCH(QString, movie);
    if (QDir::isRelativePath(movie))
        movie = Page(movie, TestMovie());
    QVERIFY(!movie.isEmpty());
    auto b = Banner();
    b->control->Navigate(movie);
    QVERIFY2(WaitForPlaying(*b), qPrintable(b->Uri()));
    // The window's handler saw the address it asked for, and nothing else.
    QCOMPARE(b->addresses, QStringList{QUrl::fromLocalFile(movie).toString()});

    QList<QImage> shots;
    for (int i = 0; i < 3; ++i) {
        if (i > 0)
            QTest::qWait(500);
        shots << ScreenShot(OnScreen(*b));
        QVERIFY(!shots.last().isNull());
    }
    for (int i = 0; i < 3; ++i) {
        QVERIFY2(PixelsOtherThan(shots[i], Ground) > BannerSize.width() * BannerSize.height() / 2,
                 "the movie does not cover the banner");
        for (int j = i + 1; j < 3; ++j)
            QVERIFY2(shots[i] != shots[j],
                     qPrintable(QStringLiteral("shots %1 and %2 are the same").arg(i).arg(j)));
    }
}

void BannerTest::unplayableMovieLeavesTheGround_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("problem");
    QByteArray random = "FWS\x0a" + QByteArray(4, '\0');
    for (int i = 0; i < 4000; ++i)
        random.append(char(QRandomGenerator::global()->bounded(256)));
    const quint32 size = quint32(random.size());
    for (int i = 0; i < 4; ++i)
        random[4 + i] = char((size >> (8 * i)) & 0xff);
    QTest::newRow("missing") << QStringLiteral("missing.swf") << QByteArray() << "not found";
    QTest::newRow("empty") << QStringLiteral("empty.swf") << QByteArray("") << "empty file";
    QTest::newRow("a directory") << QStringLiteral("folder.swf") << QByteArray("dir")
                                 << "not a file";
    QTest::newRow("random bytes behind a header") << QStringLiteral("random.swf") << random << "";
    QTest::newRow("cut short") << QStringLiteral("cut.swf") << TestMovie().left(200)
                               << "the header says";
}

void BannerTest::unplayableMovieLeavesTheGround() {
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, problem);
    QString path = PagePath(QStringLiteral("bad/") + name);
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (bytes == "dir")
        QVERIFY(QDir().mkpath(path));
    else if (!bytes.isNull())
        QVERIFY(!Page(QStringLiteral("bad/") + name, bytes).isEmpty());

    auto b = Banner();
    // The view showed a page before: it goes as well.
    QVERIFY(b->Load(Page(QStringLiteral("before.html"), QByteArray("<body style='background:"
                                                                   "#fff'><h1>before</h1>"))));
    FlushOperatorLog();
    StderrCapture log;
    LoadWatch watch(b->wk);
    b->control->Navigate(path);
    QTRY_VERIFY_WITH_TIMEOUT(watch.finished > 0, LoadTimeoutMs);
    // Long enough for a player to have painted anything, had one been started.
    QTest::qWait(2000);
    FlushOperatorLog();
    const QImage shot = ScreenShot(OnScreen(*b));
    QVERIFY(!shot.isNull());
    QCOMPARE(PixelsOtherThan(shot, Ground), 0);
    const QStringList lines = log.Lines();
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines[0].startsWith(QStringLiteral("kiosk: banner %1 cannot be played: ").arg(path)),
             qPrintable(lines[0]));
    QVERIFY2(lines[0].contains(problem), qPrintable(lines[0]));
}

void BannerTest::movieOpensNothing() {
    PageServer elsewhere(QStringLiteral("elsewhere"));
    const QString movie = Page(
        QStringLiteral("links.swf"),
        TestMovie({{elsewhere.Address() + QStringLiteral("/self"), QStringLiteral("_self")},
                   {elsewhere.Address() + QStringLiteral("/blank"), QStringLiteral("_blank")},
                   {QStringLiteral("javascript:document.title='ran'"), QStringLiteral("_self")}}));
    auto b = Banner();
    const int windows = VisibleTopLevels();
    int newWindows = 0;
    b->newWindow = [&](const QString&, bool&) { ++newWindows; };
    b->control->Navigate(movie);
    QVERIFY(WaitForPlaying(*b));
    const QString page = b->Uri();
    // The movie loops: its first frame has asked many times over by now.
    QTest::qWait(3000);
    QCOMPARE(b->Uri(), page);
    QCOMPARE(b->Js(QStringLiteral("document.title")), QStringLiteral("playing"));
    QCOMPARE(elsewhere.requests, QStringList());
    QCOMPARE(newWindows, 0);
    QCOMPARE(b->addresses, QStringList{QUrl::fromLocalFile(movie).toString()});
    QCOMPARE(VisibleTopLevels(), windows);
}

void BannerTest::playerPageOpensNothing_data() {
    // What a movie could ask of the page if it got past the player's own refusals.
    QTest::addColumn<QString>("script");
    // The operator log's line, up to the address; "" where the page's own policy refuses first.
    QTest::addColumn<QString>("refused");
    QTest::newRow("page moved") << "location.href='%1'"
                                << "kiosk: refused navigation: ";
    QTest::newRow("window opened") << "window.open('%1')"
                                   << "kiosk: refused new window: ";
    QTest::newRow("link with a window of its own")
        << "var a=document.createElement('a');a.href='%1';a.target='_blank';"
           "document.body.appendChild(a);a.click()"
        << "kiosk: refused new window: ";
    QTest::newRow("form sent")
        << "var f=document.createElement('form');f.action='%1';f.method='post';"
           "document.body.appendChild(f);f.submit()"
        << "";
}

void BannerTest::playerPageOpensNothing() {
    QFETCH(QString, script);
    QFETCH(QString, refused);
    PageServer elsewhere(QStringLiteral("elsewhere"));
    const QString target = elsewhere.Address() + QStringLiteral("/away");
    const QString movie = Page(QStringLiteral("still.swf"), ScriptedMovie());
    auto b = Banner();
    int newWindows = 0;
    b->newWindow = [&](const QString&, bool&) { ++newWindows; };
    b->control->Navigate(movie);
    QVERIFY(WaitForPlaying(*b));
    const QString page = b->Uri();
    StderrCapture log;
    b->Js(script.arg(target));
    const auto said = [&] {
        if (refused.isEmpty())
            return b->Js(QStringLiteral("refusedAddresses.join(' ')")).contains(target);
        FlushOperatorLog();
        return log.Lines().contains(refused + LoggableAddress(target));
    };
    QTRY_VERIFY_WITH_TIMEOUT(said(), EventTimeoutMs);
    b->RoundTrip();
    QCOMPARE(b->Uri(), page);
    QCOMPARE(elsewhere.requests, QStringList());
    QCOMPARE(newWindows, 0);
    QCOMPARE(b->addresses, QStringList{QUrl::fromLocalFile(movie).toString()});
}

using NetworkRefusal = BannerScheme::NetworkRefusal;
Q_DECLARE_METATYPE(NetworkRefusal)
Q_DECLARE_METATYPE(BannerTrial::Outcome)

// Each of the two refusals holds by itself: with the other one gone, nothing arrives either.
void BannerTest::movieReachesNoServer_data() {
    QTest::addColumn<NetworkRefusal>("refusal");
    QTest::newRow("player and page") << NetworkRefusal::PlayerAndPage;
    QTest::newRow("the player alone") << NetworkRefusal::PlayerOnly;
    QTest::newRow("the page alone") << NetworkRefusal::PageOnly;
}

void BannerTest::movieReachesNoServer() {
    QFETCH(NetworkRefusal, refusal);
    Factory().Banners().SetNetworkRefusal(refusal);
    const auto restore = qScopeGuard(
        [this] { Factory().Banners().SetNetworkRefusal(NetworkRefusal::PlayerAndPage); });
    recorder_->requests.clear();
    const QString movie = Page(QStringLiteral("asks.swf"),
                               AskingMovie(recorder_->Address(), recorder_->serverPort()));
    auto b = Banner();
    const int asked = Factory().Banners().NetworkAsks();
    b->control->Navigate(movie);
    QVERIFY(WaitForPlaying(*b));
    const QString refused = QStringLiteral("refusedAddresses.join(' ')");
    // Until whichever refuses has refused each of the movie's five requests, or one arrived.
    const auto allRefused = [&] {
        if (refusal == NetworkRefusal::PageOnly) {
            // The player let every request go; the page's policy refused each.
            const QString addresses = b->Js(refused);
            for (const char* path : {"/level.swf", "/variables", "/data.xml", "/sound.mp3"})
                if (!addresses.contains(QLatin1String(path)))
                    return false;
            return addresses.contains(recorder_->Address());
        }
        // The player sent them to the kiosk's scheme instead, which refused them.
        return Factory().Banners().NetworkAsks() >= asked + 5;
    };
    QTRY_VERIFY_WITH_TIMEOUT(allRefused() || !recorder_->requests.isEmpty(), EventTimeoutMs);
    QCOMPARE(recorder_->requests, QStringList());
    QVERIFY2(allRefused(), qPrintable(b->Js(refused)));
    if (refusal != NetworkRefusal::PageOnly)
        QCOMPARE(b->Js(refused), QString());
    QCOMPARE(b->Js(QStringLiteral("document.title")), QStringLiteral("playing"));
}

void BannerTest::playerPageReachesNoServer_data() {
    // The page's own ways out, as the player's scripts or anything that got past the player
    // would take them; %1 is the recorder's address.
    QTest::addColumn<QString>("script");
    QTest::newRow("fetch") << "fetch('%1/fetch')";
    QTest::newRow("request") << "var r=new XMLHttpRequest();r.open('GET','%1/xhr');r.send()";
    QTest::newRow("socket") << "new WebSocket('%1/socket'.replace('http','ws'))";
    QTest::newRow("event stream") << "new EventSource('%1/events')";
    QTest::newRow("beacon") << "navigator.sendBeacon('%1/beacon','what it read')";
    QTest::newRow("picture") << "new Image().src='%1/picture'";
    QTest::newRow("script") << "var s=document.createElement('script');s.src='%1/script';"
                               "document.head.appendChild(s)";
    QTest::newRow("frame") << "var f=document.createElement('iframe');f.src='%1/frame';"
                              "document.body.appendChild(f)";
    QTest::newRow("style") << "document.body.style.backgroundImage='url(%1/style)'";
    QTest::newRow("worker")
        << "new Worker(URL.createObjectURL(new Blob(['fetch(\\'%1/worker\\')'])))";
    QTest::newRow("through the proxy")
        << "fetch('" + QString::fromLatin1(Elsewhere) + "/fetch?not=%1')";
}

void BannerTest::playerPageReachesNoServer() {
    QFETCH(QString, script);
    recorder_->requests.clear();
    auto b = Banner();
    b->control->Navigate(Page(QStringLiteral("quiet.swf"), ScriptedMovie()));
    QVERIFY(WaitForPlaying(*b));
    b->Js(QStringLiteral("try { %1 } catch (e) {}").arg(script.arg(recorder_->Address())));
    // The page's policy says when it has refused.
    const auto refused = [&] { return b->Js(QStringLiteral("refusedAddresses.length")).toInt(); };
    QTRY_VERIFY_WITH_TIMEOUT(refused() > 0 || !recorder_->requests.isEmpty(), EventTimeoutMs);
    b->RoundTrip();
    QCOMPARE(recorder_->requests, QStringList());
    // Refused by the policy sent with the page and by the one in it.
    QVERIFY(refused() > 0);
}

void BannerTest::noOtherPageReachesTheScheme() {
    // A banner has played, so the scheme has a movie and the player to give.
    auto banner = Banner();
    banner->control->Navigate(Page(QStringLiteral("reach.swf"), TestMovie()));
    QVERIFY(WaitForPlaying(*banner));
    const QString bannerPage = banner->Uri();
    QVERIFY(bannerPage.startsWith(QLatin1String("kiosk-banner:")));

    Browser b(Factory());
    Page(QStringLiteral("reach.html"),
         QStringLiteral("<title>reach</title><script>"
                        "var got = [];"
                        "fetch('%1movie.swf').then(function () { got.push('fetch'); }, "
                        "  function () {});"
                        "</script>"
                        "<img src='%1movie.swf' onload=\"got.push('img')\">"
                        "<script src='kiosk-banner://banner/player/ruffle.js'></script>"
                        "<iframe src='%1'></iframe>")
             .arg(bannerPage));
    QVERIFY(b.Load(Http(QStringLiteral("reach.html"))));
    QTest::qWait(1000);
    QCOMPARE(b.Js(QStringLiteral("got.join(',')")), QString());
    QCOMPARE(b.Js(QStringLiteral("typeof window.RufflePlayer")), QStringLiteral("undefined"));
    QCOMPARE(b.Js(QStringLiteral("(function () { try { return frames[0].document.title; } "
                                 "catch (e) { return 'unreachable'; } })()")),
             QStringLiteral("unreachable"));
    // Nor may the page go there itself.
    b.Js(QStringLiteral("location.href = '%1'").arg(bannerPage));
    b.RoundTrip();
    QTest::qWait(500);
    QCOMPARE(b.Title(), QStringLiteral("reach"));
}

void BannerTest::endlessScriptIsCutShort() {
    // A page of the kiosk's in another window, as a visitor would touch it meanwhile.
    Browser content(Factory());
    QVERIFY(content.Load(Http(QStringLiteral("before.html"))));
    ProcessEnds contentEnds(content.wk);
    FlushOperatorLog();
    StderrCapture log;
    auto b = Banner();
    ProcessEnds bannerEnds(b->wk);
    // The script that never ends comes two seconds in, once the test watches the page's beat.
    b->control->Navigate(Page(QStringLiteral("endless.swf"), EndlessMovie(47, 48)));
    QVERIFY(WaitForPlaying(*b));
    b->Js(QStringLiteral("window.longest = 0; var beat = performance.now();"
                         "setInterval(function () { var now = performance.now();"
                         "  longest = Math.max(longest, now - beat); beat = now; }, 20)"));
    QTRY_COMPARE_WITH_TIMEOUT(b->Js(QStringLiteral("document.title")), QStringLiteral("hung"),
                              PlayTimeoutMs);
    qInfo() << "longest beat (ms)" << b->Js(QStringLiteral("longest"));
    // The player stopped the script well before its own limit of 15 s.
    const double longest = b->Js(QStringLiteral("longest")).toDouble();
    QVERIFY2(longest < 5000, qPrintable(QString::number(longest)));
    // The visitor's page loads as ever, from a web process the banner never held.
    QVERIFY(content.Load(Http(QStringLiteral("after.html"))));
    QCOMPARE(contentEnds.count, 0);
    QCOMPARE(bannerEnds.count, 0);
    FlushOperatorLog();
    QCOMPARE(log.Lines(), QStringList());
}

void BannerTest::troubledBannerIsGivenUp() {
    const QString movie = Page(QStringLiteral("troubled.swf"), EndlessMovie(0));
    auto b = Banner();
    FlushOperatorLog();
    StderrCapture log;
    // Each visitor's main menu plays it afresh, and each time its first frame hangs.
    for (int i = 0; i < BannerPlayer::MaxTroubles; ++i) {
        LoadWatch played(b->wk);
        b->control->Navigate(movie);
        QTRY_VERIFY_WITH_TIMEOUT(played.finished > 0, LoadTimeoutMs);
        // The last hang gives the movie up at once, and its page goes before it can be asked:
        // the log line below says that it, too, was a hang.
        if (i + 1 < BannerPlayer::MaxTroubles)
            QTRY_COMPARE_WITH_TIMEOUT(b->Js(QStringLiteral("document.title")),
                                      QStringLiteral("hung"), PlayTimeoutMs);
    }
    const QString givenUp = QStringLiteral("kiosk: banner %1 given up: 3 times in trouble, the "
                                           "last: a script ran past 0.25 s and was stopped")
                                .arg(movie);
    const auto lines = [&] {
        FlushOperatorLog();
        return log.Lines();
    };
    QTRY_COMPARE_WITH_TIMEOUT(lines(), QStringList{givenUp}, PlayTimeoutMs);
    QTRY_COMPARE_WITH_TIMEOUT(b->Uri(), QStringLiteral("about:blank"), EventTimeoutMs);
    // For the rest of the run: the next visitor's main menu shows the ground, and says nothing.
    LoadWatch watch(b->wk);
    b->control->Navigate(movie);
    QTRY_VERIFY_WITH_TIMEOUT(watch.finished > 0, LoadTimeoutMs);
    QCOMPARE(b->Uri(), QStringLiteral("about:blank"));
    QTest::qWait(500);
    const QImage shot = ScreenShot(OnScreen(*b));
    QVERIFY(!shot.isNull());
    QCOMPARE(PixelsOtherThan(shot, Ground), 0);
    QCOMPARE(lines(), QStringList{givenUp});
}

void BannerTest::failedPlayerIsPlayedAfresh() {
    const QString movie = Page(QStringLiteral("failing.swf"), ScriptedMovie());
    auto b = Banner();
    FlushOperatorLog();
    StderrCapture log;
    const auto lines = [&] {
        FlushOperatorLog();
        return log.Lines();
    };
    const QString afresh =
        QStringLiteral("kiosk: banner %1: its player failed; playing it afresh in 1 s").arg(movie);
    b->control->Navigate(movie);
    // Once started, the player panics in one of its steps, as it says in the page's log; the
    // movie plays again by itself, until it is given up.
    QStringList said;
    QString page;
    for (int i = 0; i < BannerPlayer::MaxTroubles; ++i) {
        QVERIFY(WaitForPlaying(*b));
        if (page.isEmpty())
            page = b->Uri();
        QCOMPARE(b->Uri(), page);
        LoadWatch next(b->wk);
        b->Js(QStringLiteral("console.error('panicked at core/src/avm2/activation.rs:301:13:\\n"
                             "internal error: entered unreachable code'); document.title"));
        QTRY_VERIFY_WITH_TIMEOUT(next.finished > 0, LoadTimeoutMs);
        if (i + 1 < BannerPlayer::MaxTroubles) {
            said << afresh;
            QCOMPARE(lines(), said);
        }
    }
    said << QStringLiteral("kiosk: banner %1 given up: 3 times in trouble, the last: the player "
                           "failed")
                .arg(movie);
    QCOMPARE(lines(), said);
    QCOMPARE(b->Uri(), QStringLiteral("about:blank"));
}

void BannerTest::bannerProcessEndsAlone() {
    Browser content(Factory());
    QVERIFY(content.Load(Http(QStringLiteral("kept.html"))));
    content.Js(QStringLiteral("window.kept = 'still here'"));
    ProcessEnds contentEnds(content.wk);
    // As the main menu has it: a control that is given a movie.
    Browser b(Factory(), QStringLiteral("Banner"));
    b.site->resize(BannerSize);
    b.control->Navigate(Page(QStringLiteral("alone.swf"), ScriptedMovie()));
    b.wk = b.view->View();
    QVERIFY(WaitForPlaying(b));
    ProcessEnds bannerEnds(b.wk);
    webkit_web_view_terminate_web_process(b.wk);
    QTRY_COMPARE_WITH_TIMEOUT(bannerEnds.count, 1, EventTimeoutMs);
    // The banner comes back; the visitor's page never went.
    QVERIFY(WaitForPlaying(b));
    QCOMPARE(contentEnds.count, 0);
    QCOMPARE(content.Js(QStringLiteral("window.kept")), QStringLiteral("still here"));
}

void BannerTest::kioskCheckSaysHowItPlays_data() {
    QTest::addColumn<QString>("movie");
    QTest::addColumn<BannerTrial::Outcome>("outcome");
    QTest::addColumn<QString>("said");
    QTest::newRow("plays") << "plays" << BannerTrial::Outcome::Runs
                           << "runs (played 3 s off screen)";
    QTest::newRow("its first frame never ends")
        << "endless" << BannerTrial::Outcome::Hangs << "hangs: a script of it runs on and on";
    QTest::newRow("asks for the network")
        << "asks" << BannerTrial::Outcome::AsksForNetwork << "asks for the network: ";
}

void BannerTest::kioskCheckSaysHowItPlays() {
    QFETCH(QString, movie);
    QFETCH(BannerTrial::Outcome, outcome);
    QFETCH(QString, said);
    const QByteArray bytes = movie == QLatin1String("endless") ? EndlessMovie(0)
                             : movie == QLatin1String("asks")
                                 ? AskingMovie(recorder_->Address(), recorder_->serverPort())
                                 : TestMovie();
    recorder_->requests.clear();
    const BannerTrial trial = TryBanner(Page(QStringLiteral("trial/%1.swf").arg(movie), bytes),
                                        QStringLiteral(KIOSK_FLASH_PLAYER_DIR));
    QVERIFY2(trial.text.startsWith(said), qPrintable(trial.text));
    QCOMPARE(trial.outcome, outcome);
    QCOMPARE(recorder_->requests, QStringList());
}

void BannerTest::hiddenBannerPauses() {
    auto b = Banner();
    b->control->Navigate(Page(QStringLiteral("pause.swf"), ScriptedMovie()));
    QVERIFY(WaitForPlaying(*b));
    const QString playing = QStringLiteral("document.querySelector('ruffle-player')"
                                           ".ruffle().isPlaying + ' ' + document.visibilityState");
    QCOMPARE(b->Js(playing), QStringLiteral("true visible"));
    b->control->Widget()->hide();
    QTRY_COMPARE_WITH_TIMEOUT(b->Js(playing), QStringLiteral("false hidden"), EventTimeoutMs);
    b->control->Widget()->show();
    QTRY_COMPARE_WITH_TIMEOUT(b->Js(playing), QStringLiteral("true visible"), EventTimeoutMs);
    // A movie with a script is never played from captured frames: its page captures none.
    QCOMPARE(b->Js(QStringLiteral("String(replayFrames)")), QStringLiteral("0"));
    QVERIFY(!b->view->BannerReplaying());
}

void BannerTest::timelineMovieIsPlayedOnFromItsFrames() {
    auto b = Banner();
    const QString movie = Page(QStringLiteral("loop.swf"), TestMovie());
    const QList<qint64> before = WebProcesses();
    b->control->Navigate(movie);
    QVERIFY(WaitForPlaying(*b));
    QList<qint64> started = WebProcesses();
    for (qint64 pid : before)
        started.removeAll(pid);
    QCOMPARE(started.size(), 1); // the player's
    const qint64 playerProcess = started.first();
    // What the player itself shows, as long as it does.
    QList<QImage> drawn;
    while (!b->view->BannerReplaying() && drawn.size() < 3)
        drawn << ScreenShot(OnScreen(*b));
    QVERIFY2(!drawn.isEmpty(), "the loop was played before the player's frames were seen");
    QTRY_VERIFY_WITH_TIMEOUT(b->view->BannerReplaying(), PlayTimeoutMs);
    const std::shared_ptr<const BannerFrames> loop = b->view->BannerLoop();
    QVERIFY(loop);
    QCOMPARE(loop->pictures.size(), 24);
    QCOMPARE(loop->framesPerSecond, 24.0);
    // The frames as a visitor sees them, over the banner's ground: one for each of the
    // movie's, each unlike the others.
    QList<QImage> frames;
    for (const QImage& picture : loop->pictures) {
        QCOMPARE(picture.size(), BannerSize);
        QImage seen(BannerSize, QImage::Format_RGB32);
        seen.fill(Ground);
        QPainter(&seen).drawImage(0, 0, picture);
        QVERIFY2(std::none_of(frames.begin(), frames.end(),
                              [&seen](const QImage& frame) { return SamePixels(seen, frame); }),
                 "two frames of the loop are alike");
        frames << seen;
    }
    auto isAFrame = [&frames](const QImage& shot) {
        return std::any_of(frames.begin(), frames.end(),
                           [&shot](const QImage& frame) { return SamePixels(shot, frame); });
    };
    // The player showed frames of the loop, and the loop now moves on screen in its place.
    for (const QImage& shot : std::as_const(drawn))
        QVERIFY2(isAFrame(shot), "the player showed a frame the loop does not hold");
    QList<QImage> replayed;
    for (int i = 0; i < 3; ++i) {
        QTest::qWait(150); // the loop plays in this process, which waits for each screenshot
        replayed << ScreenShot(OnScreen(*b));
        QVERIFY2(isAFrame(replayed.last()), "the screen shows a frame the loop does not hold");
    }
    QVERIFY2(!SamePixels(replayed[0], replayed[1]) || !SamePixels(replayed[1], replayed[2]),
             "the loop stands still");
    // The player's view went, and its web process with it; the view in its place has none.
    QTRY_VERIFY_WITH_TIMEOUT(b->view->View() != b->wk, EventTimeoutMs);
    b->wk = b->view->View();
    QTRY_VERIFY_WITH_TIMEOUT(!WebProcesses().contains(playerProcess), EventTimeoutMs);
    QCOMPARE(webkit_web_view_get_uri(b->wk), nullptr);

    // Covered, the loop rests; in front again, it moves on.
    b->control->Widget()->hide();
    QVERIFY(!b->view->BannerReplaying());
    b->control->Widget()->show();
    QVERIFY(b->view->BannerReplaying());

    // The idle reset asks for the movie again: it is played from its frames at once.
    b->control->Navigate(movie);
    QVERIFY(b->view->BannerReplaying());
    QCOMPARE(b->view->BannerLoop(), loop);

    // A file changed since is played by the player again, and captured anew.
    QTest::qWait(1100); // a modification time of its own
    QFile file(movie);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(TestMovie({}, {}, 0, 12));
    file.close();
    b->control->Navigate(movie);
    QVERIFY(!b->view->BannerReplaying());
    QVERIFY(WaitForPlaying(*b));
    QTRY_VERIFY_WITH_TIMEOUT(b->view->BannerReplaying(), PlayTimeoutMs);
    QCOMPARE(b->view->BannerLoop()->pictures.size(), 12);

    // The next start plays the loop it kept at once: the player's page is never loaded.
    b.reset();
    const QList<qint64> running = WebProcesses();
    auto next = Banner();
    next->control->Navigate(movie);
    QVERIFY(next->view->BannerReplaying());
    QCOMPARE(next->view->BannerLoop()->pictures.size(), 12);
    QTest::qWait(300);
    for (qint64 pid : WebProcesses())
        QVERIFY2(running.contains(pid), "a web process was started for the banner");
    QCOMPARE(webkit_web_view_get_uri(next->view->View()), nullptr);
}

void BannerTest::keptLoopIsPlayedOnlyForItsMovie_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("played");
    QTest::newRow("as kept") << "" << true;
    QTest::newRow("movie touched") << "touch" << false;
    QTest::newRow("movie's bytes changed, its size and time kept") << "bytes" << false;
    QTest::newRow("movie gone") << "remove" << false;
    QTest::newRow("a new player") << "player" << false;
    QTest::newRow("loop cut short") << "cut" << false;
    QTest::newRow("not a loop") << "garbage" << false;
}

void BannerTest::keptLoopIsPlayedOnlyForItsMovie() {
    QFETCH(QString, change);
    QFETCH(bool, played);
    QTemporaryDir dir;
    const QString movie = dir.filePath(QStringLiteral("kept.swf"));
    const QString player = dir.filePath(QStringLiteral("player"));
    const QString kept = dir.filePath(QStringLiteral("state/banner-loop"));
    QVERIFY(QDir().mkpath(player));
    auto write = [](const QString& path, const QByteArray& bytes) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    };
    const QByteArray bytes = TestMovie({}, {}, 0, 3);
    QVERIFY(write(movie, bytes));
    QVERIFY(write(player + QStringLiteral("/ruffle.js"), "player"));
    BannerFrames frames;
    frames.movie = QFileInfo(movie).absoluteFilePath();
    frames.size = QFileInfo(movie).size();
    frames.modified = QFileInfo(movie).lastModified();
    frames.framesPerSecond = 24;
    for (int f = 0; f < 3; ++f) {
        QImage picture(BannerSize, QImage::Format_ARGB32_Premultiplied);
        picture.fill(QColor(40 * f, 80, 160, 255 - f));
        frames.pictures << picture;
    }
    QVERIFY(BannerLoopFile::Save(frames, player, kept));

    const QDateTime time = QFileInfo(movie).lastModified();
    QFile file;
    if (change == QLatin1String("touch")) {
        file.setFileName(movie);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(time.addSecs(5), QFileDevice::FileModificationTime));
    } else if (change == QLatin1String("bytes")) {
        const QByteArray other = TestMovie({}, {}, 0, 3, QColor(0x90, 0x40, 0x20));
        QCOMPARE(other.size(), bytes.size());
        QVERIFY(other != bytes);
        QVERIFY(write(movie, other));
        file.setFileName(movie);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(time, QFileDevice::FileModificationTime));
    } else if (change == QLatin1String("remove")) {
        QVERIFY(QFile::remove(movie));
    } else if (change == QLatin1String("player")) {
        QVERIFY(write(player + QStringLiteral("/ruffle.js"), "a newer player"));
    } else if (change == QLatin1String("cut")) {
        QFile loop(kept);
        QVERIFY(loop.resize(loop.size() - 10));
    } else if (change == QLatin1String("garbage")) {
        QVERIFY(write(kept, QByteArray(4000, 'x')));
    }
    file.close();

    const std::shared_ptr<const BannerFrames> loaded = BannerLoopFile::Load(movie, player, kept);
    QCOMPARE(bool(loaded), played);
    if (played) {
        QCOMPARE(loaded->pictures.size(), 3);
        for (int f = 0; f < 3; ++f)
            QCOMPARE(loaded->pictures[f], frames.pictures[f]);
        QCOMPARE(loaded->framesPerSecond, 24.0);
    }
}

void BannerTest::newViewKeepsTheGround() {
    auto b = Banner();
    b->view->StartAfresh();
    b->wk = b->view->View();
    QVERIFY(b->Load(QStringLiteral("about:blank")));
    QTest::qWait(300);
    const QImage shot = ScreenShot(OnScreen(*b));
    QVERIFY(!shot.isNull());
    QCOMPARE(PixelsOtherThan(shot, Ground), 0);
}

QTEST_MAIN(BannerTest)
#include "test_banner.moc"
