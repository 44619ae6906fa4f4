// The engine forgets a visit: after ClearBrowsingData no control has history, and cookies, site
// storage and cached files of the pages before are gone.
#include "TCppWebBrowser.h"
#include "WebEngineBrowserFactory.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QWebEngineHistory>
#include <QtTest>

#include <memory>

namespace {

constexpr int LoadTimeoutMs = 20000;
constexpr int EventTimeoutMs = 10000;

// Answers every request on the loopback: a page that notes what the site left behind in its
// title, and a picture the engine may keep in its cache for an hour.
class Site : public QObject {
public:
    Site() {
        server_.listen(QHostAddress::LocalHost, 0);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection())
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { Answer(socket); });
        });
    }
    QString Address(const QString& path) const {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path);
    }
    int pictureRequests = 0;

private:
    void Answer(QTcpSocket* socket) {
        const QByteArray request = socket->readAll();
        const QByteArray path = request.split(' ').value(1);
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
};

struct Browser {
    explicit Browser(BrowserFactory& factory) : site(std::make_unique<QWidget>()) {
        site->resize(800, 600);
        control = factory.Create(site.get());
        view = dynamic_cast<TCppWebBrowser*>(control.get());
        control->OnBeforeNavigate2 = [this](const QString& address, bool&) {
            addresses << address;
        };
        site->show();
    }
    bool Load(const QString& address) {
        QSignalSpy finished(view->page(), &QWebEnginePage::loadFinished);
        control->Navigate(address);
        return finished.wait(LoadTimeoutMs) && finished.last().at(0).toBool();
    }
    void Js(const QString& script) {
        bool done = false;
        view->page()->runJavaScript(script, [&](const QVariant&) { done = true; });
        QTRY_VERIFY_WITH_TIMEOUT(done, EventTimeoutMs);
    }
    std::unique_ptr<QWidget> site;
    std::unique_ptr<BrowserControl> control;
    TCppWebBrowser* view = nullptr;
    QStringList addresses;
};

} // namespace

class BrowsingDataTest : public QObject {
    Q_OBJECT
private slots:
    void visitIsForgotten();
};

void BrowsingDataTest::visitIsForgotten() {
    WebEngineBrowserFactory factory;
    Site site;
    Browser web(factory);
    Browser other(factory); // another window's control, on the same profile

    // The visit: a form typed into and kept by the site, two pages in the history.
    QVERIFY(web.Load(site.Address(QStringLiteral("/form.htm"))));
    web.Js(QStringLiteral("document.cookie='visitor=li; max-age=3600; path=/';"
                          "localStorage.setItem('typed','350102');"
                          "sessionStorage.setItem('typed','350102');"));
    QVERIFY(web.Load(site.Address(QStringLiteral("/next.htm"))));
    QCOMPARE(web.view->page()->title(),
             QStringLiteral("cookie=visitor=li;stored=350102;session=350102"));
    QVERIFY(web.view->page()->history()->canGoBack());
    QVERIFY(other.Load(site.Address(QStringLiteral("/other.htm"))));
    QCOMPARE(other.view->page()->title(),
             QStringLiteral("cookie=visitor=li;stored=350102;session="));
    QCOMPARE(site.pictureRequests, 1); // then from the cache

    factory.ClearBrowsingData();

    for (Browser* b : {&web, &other}) {
        QVERIFY(!b->view->page()->history()->canGoBack());
        QVERIFY(b->view->page()->url().isEmpty() ||
                b->view->page()->url() == QUrl(QStringLiteral("about:blank")));
    }
    // The next visitor's pages: nothing of the last one, and still judged by the window.
    web.addresses.clear();
    QVERIFY(web.Load(site.Address(QStringLiteral("/form.htm"))));
    QCOMPARE(web.view->page()->title(), QStringLiteral("cookie=;stored=;session="));
    QCOMPARE(web.addresses, QStringList{site.Address(QStringLiteral("/form.htm"))});
    QVERIFY(!web.view->page()->history()->canGoBack());
    QCOMPARE(site.pictureRequests, 2); // fetched again: the cache is gone too
    QVERIFY(other.Load(site.Address(QStringLiteral("/other.htm"))));
    QCOMPARE(other.view->page()->title(), QStringLiteral("cookie=;stored=;session="));
}

QTEST_MAIN(BrowsingDataTest)
#include "test_browsing_data.moc"
