// The engine forgets a visit: after ClearBrowsingData no control has history, and cookies, site
// storage and cached files of the pages before are gone, for every control of the factory.
#include "core/KioskSettings.h"
#include "platform/webkit/WebKitBrowserControl.h"
#include "platform/webkit/WebKitBrowserFactory.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

// After Qt's headers: GLib's use "signals" as a name (this test is built with QT_NO_KEYWORDS).
#include <webkit2/webkit2.h>

#include <memory>

namespace {

constexpr int LoadTimeoutMs = 20000;
constexpr int EventTimeoutMs = 10000;

// Answers every request on the loopback: a page that shows in its title what the site left
// behind, and a picture the engine may keep in its cache for an hour.
class Site {
public:
    Site() {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection())
                QObject::connect(socket, &QTcpSocket::readyRead, socket,
                                 [this, socket] { Answer(socket); });
        });
    }
    QString Address(const QString& path) const {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path);
    }
    int pictureRequests = 0;

private:
    void Answer(QTcpSocket* socket) {
        buffers_[socket] += socket->readAll();
        if (!buffers_[socket].contains("\r\n\r\n"))
            return;
        const QByteArray path = buffers_.take(socket).split(' ').value(1);
        QByteArray type = "text/html; charset=utf-8";
        QByteArray body = "<!DOCTYPE html><html><body><img src='/pic.svg'><script>"
                          "document.title='cookie=' + document.cookie + ';stored=' +"
                          " (localStorage.getItem('typed') || '') + ';session=' +"
                          " (sessionStorage.getItem('typed') || '');"
                          "</script></body></html>";
        if (path == "/pic.svg") {
            ++pictureRequests;
            type = "image/svg+xml";
            body = "<svg xmlns='http://www.w3.org/2000/svg' width='1' height='1'/>";
        }
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: " + type +
                      "\r\nCache-Control: max-age=3600\r\nContent-Length: " +
                      QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
        socket->disconnectFromHost();
    }
    QTcpServer server_;
    QHash<QTcpSocket*, QByteArray> buffers_;
};

// One control in a site widget that it fills; it records the navigations it is told of and
// lets every one through.
struct Browser : BrowserEvents {
    explicit Browser(BrowserFactory& factory) : site(std::make_unique<QWidget>()) {
        site->setGeometry(0, 0, 800, 600);
        control = factory.Create(site.get(), this);
        view = dynamic_cast<WebKitBrowserControl*>(control.get());
        site->show();
        exposed = QTest::qWaitForWindowExposed(site.get());
    }
    ~Browser() {
        control.reset();
        site.reset();
    }
    bool Load(const QString& address) {
        const int before = completed;
        control->Navigate(address);
        QElapsedTimer t;
        t.start();
        while (completed == before && t.elapsed() < LoadTimeoutMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return completed > before;
    }
    void Js(const QString& script) {
        bool done = false;
        const QByteArray source = script.toUtf8();
        webkit_web_view_evaluate_javascript(
            Wk(), source.constData(), source.size(), nullptr, nullptr, nullptr,
            +[](GObject* object, GAsyncResult* result, gpointer data) {
                if (JSCValue* value = webkit_web_view_evaluate_javascript_finish(
                        WEBKIT_WEB_VIEW(object), result, nullptr))
                    g_object_unref(value);
                *static_cast<bool*>(data) = true;
            },
            &done);
        QElapsedTimer t;
        t.start();
        while (!done && t.elapsed() < EventTimeoutMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    // Read anew each time: clearing the browsing data gives the control a new view.
    WebKitWebView* Wk() const { return view->View(); }
    QString Title() const { return QString::fromUtf8(webkit_web_view_get_title(Wk())); }
    QString Uri() const { return QString::fromUtf8(webkit_web_view_get_uri(Wk())); }
    bool CanGoBack() const { return webkit_web_view_can_go_back(Wk()); }

    void OnBeforeNavigate2(const QString& address, bool&) override { addresses << address; }
    void OnNewWindow2(const QString&, bool&) override {}
    void OnStatusTextChange(const QString&) override {}
    void OnDocumentComplete() override { ++completed; }

    std::unique_ptr<QWidget> site;
    std::unique_ptr<BrowserControl> control;
    WebKitBrowserControl* view = nullptr;
    QStringList addresses;
    int completed = 0;
    bool exposed = false;
};

} // namespace

class BrowsingDataTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QVERIFY(StartWebKitPlatform()); }
    void visitIsForgotten();
};

void BrowsingDataTest::visitIsForgotten() {
    KioskSettings settings;
    WebKitBrowserFactory factory(settings);
    Site site;
    Browser web(factory);
    Browser other(factory); // another window's control, on the same engine
    QVERIFY(web.exposed && other.exposed);

    // The visit: a form typed into and kept by the site, two pages in the history. The pages'
    // script writes the title; the engine reports it a moment after the load.
    QVERIFY(web.Load(site.Address(QStringLiteral("/form.htm"))));
    web.Js(QStringLiteral("document.cookie='visitor=li; max-age=3600; path=/';"
                          "localStorage.setItem('typed','350102');"
                          "sessionStorage.setItem('typed','350102');"));
    QVERIFY(web.Load(site.Address(QStringLiteral("/next.htm"))));
    QTRY_COMPARE_WITH_TIMEOUT(web.Title(),
                              QStringLiteral("cookie=visitor=li;stored=350102;session=350102"),
                              EventTimeoutMs);
    QVERIFY(web.CanGoBack());
    QVERIFY(other.Load(site.Address(QStringLiteral("/other.htm"))));
    QTRY_COMPARE_WITH_TIMEOUT(
        other.Title(), QStringLiteral("cookie=visitor=li;stored=350102;session="), EventTimeoutMs);
    // The picture was fetched once, then taken from the engine's cache.
    const int fetched = site.pictureRequests;
    QCOMPARE(fetched, 1);

    factory.ClearBrowsingData();

    for (Browser* b : {&web, &other}) {
        QVERIFY(!b->CanGoBack());
        QCOMPARE(b->Uri(), QString());
    }
    // The next visitor's pages: nothing of the last one, and still judged by the window.
    web.addresses.clear();
    QVERIFY(web.Load(site.Address(QStringLiteral("/form.htm"))));
    QTRY_COMPARE_WITH_TIMEOUT(web.Title(), QStringLiteral("cookie=;stored=;session="),
                              EventTimeoutMs);
    QCOMPARE(web.addresses, QStringList{site.Address(QStringLiteral("/form.htm"))});
    QVERIFY(!web.CanGoBack());
    // Nor can the page itself go back into the last visit, where the engine would bring back its
    // pages as they were left, forms filled in.
    web.Js(QStringLiteral("history.go(-2)"));
    web.Js(QStringLiteral("history.back()"));
    // What the page has asked for has come back from the web process.
    web.Js(QStringLiteral("1"));
    web.Js(QStringLiteral("2"));
    QCOMPARE(web.Uri(), site.Address(QStringLiteral("/form.htm")));
    QCOMPARE(web.addresses, QStringList{site.Address(QStringLiteral("/form.htm"))});
    QVERIFY(other.Load(site.Address(QStringLiteral("/other.htm"))));
    QTRY_COMPARE_WITH_TIMEOUT(other.Title(), QStringLiteral("cookie=;stored=;session="),
                              EventTimeoutMs);
    // The picture is fetched again: the cache is gone too.
    QVERIFY2(
        site.pictureRequests > fetched,
        qPrintable(
            QStringLiteral("%1 requests before, %2 after").arg(fetched).arg(site.pictureRequests)));
}

QTEST_MAIN(BrowsingDataTest)
#include "test_browsing_data.moc"
