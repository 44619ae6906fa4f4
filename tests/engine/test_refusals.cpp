// The browser control with the real engine: local pages that ask the machine for things a
// public kiosk must not give (an inspector, menus, files, permissions, the screen, a bad
// certificate, the disk), with what the visitor (or the desktop) gets in return.
#include "EngineFixture.h"
#include "StderrCapture.h"
#include "core/OperatorLog.h"

#include <QDirIterator>
#include <QDropEvent>
#include <QMimeData>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

// After Qt's headers: Xlib's macros clash with Qt's names.
#include <X11/Xlib.h>
#include <gdk/gdkx.h>

class RefusalsTest : public EngineFixture {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();

    void noInspectorWhateverTheEnvironmentSays();
    void noContextMenu();
    void downloadsAreCancelled_data();
    void downloadsAreCancelled();
    void fileChooserGivesNoFile();
    void permissionRequestsAreDenied_data();
    void permissionRequestsAreDenied();
    void droppedLinkDoesNotNavigate();
    void printAndFullScreenRequestsDoNothing();
    void certificateErrorsRefusedWithoutAPrompt_data();
    void certificateErrorsRefusedWithoutAPrompt();
    void nothingIsWrittenToDisk();

private:
    quint16 inspectorPort_ = 0;
    quint16 inspectorHttpPort_ = 0;
};

void RefusalsTest::initTestCase() {
    // The engine's inspector servers, asked for by the environment as well; read when the first
    // engine context is made.
    inspectorPort_ = FreePort();
    inspectorHttpPort_ = FreePort();
    qputenv("WEBKIT_INSPECTOR_SERVER", "127.0.0.1:" + QByteArray::number(inspectorPort_));
    qputenv("WEBKIT_INSPECTOR_HTTP_SERVER", "127.0.0.1:" + QByteArray::number(inspectorHttpPort_));
    EngineFixture::initTestCase();
}

void RefusalsTest::noInspectorWhateverTheEnvironmentSays() {
    Browser b(Factory());
    PopupWatch popups;
    QVERIFY(b.Load(Page(QStringLiteral("plain.html"), QStringLiteral("<p>plain</p>"))));
    for (const char* name : {"WEBKIT_INSPECTOR_SERVER", "WEBKIT_INSPECTOR_HTTP_SERVER",
                             "WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS", "GTK_DEBUG"})
        QVERIFY2(!qEnvironmentVariableIsSet(name), name);
    QVERIFY(!Listening(inspectorPort_));
    QVERIFY(!Listening(inspectorHttpPort_));
    // GTK's own inspector would have come up as a window of its own when GTK started.
    GList* gtkWindows = gtk_window_list_toplevels();
    QStringList windowTypes;
    for (GList* l = gtkWindows; l; l = l->next)
        windowTypes << QString::fromLatin1(G_OBJECT_TYPE_NAME(l->data));
    g_list_free(gtkWindows);
    QVERIFY2(!windowTypes.join(QLatin1Char(',')).contains(QLatin1String("Inspector")),
             qPrintable(windowTypes.join(QLatin1Char(','))));
    // The keys that open the engine's inspector in a browser do nothing.
    b.view->setFocus();
    const Qt::KeyboardModifiers inspectorKeys = Qt::ControlModifier | Qt::ShiftModifier;
    QTest::keyClick(b.view, Qt::Key_I, inspectorKeys);
    QTest::keyClick(b.view, Qt::Key_D, inspectorKeys);
    QTest::keyClick(b.view, Qt::Key_F12);
    b.RoundTrip();
    popups.Look();
    QCOMPARE(popups.seen, QStringList());
    QVERIFY(!webkit_settings_get_enable_developer_extras(webkit_web_view_get_settings(b.wk)));
}

void RefusalsTest::noContextMenu() {
    Browser b(Factory());
    QVERIFY(b.Load(Page(QStringLiteral("menu.html"),
                        QStringLiteral("<html style='height:100%'><body style='height:100%'>"
                                       "<script>document.oncontextmenu=function(){"
                                       "document.title='contextmenu';};</script></body></html>"))));
    PopupWatch popups;
    // On the page, away from any text.
    Click(b.At(300, 300), 3);
    QTRY_COMPARE_WITH_TIMEOUT(b.Title(), QStringLiteral("contextmenu"), EventTimeoutMs);
    b.RoundTrip();
    popups.Look();
    QCOMPARE(popups.seen, QStringList());
}

void RefusalsTest::downloadsAreCancelled_data() {
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("started"); // the engine starts a download it then cancels
    QTest::newRow("link with a download attribute")
        << "<a id=d href='data.bin' download='data.bin'>file</a>" << true;
    QTest::newRow("file the engine cannot show") << "<a id=d href='data.bin'>file</a>" << false;
}

void RefusalsTest::downloadsAreCancelled() {
    QFETCH(QString, link);
    QFETCH(bool, started);
    Browser b(Factory());
    // The control's handler runs first and cancels the download at once; what is left of it
    // here shows whether anything was received or written.
    QList<WebKitDownload*> downloads;
    const gulong handler = g_signal_connect(
        Factory().Context(), "download-started",
        G_CALLBACK(+[](WebKitWebContext*, WebKitDownload* download, QList<WebKitDownload*>* d) {
            *d << WEBKIT_DOWNLOAD(g_object_ref(download));
        }),
        &downloads);
    auto disconnect = qScopeGuard([&] {
        g_signal_handler_disconnect(Factory().Context(), handler);
        for (WebKitDownload* d : downloads)
            g_object_unref(d);
    });
    QByteArray binary(4096, '\0');
    for (int i = 0; i < binary.size(); ++i)
        binary[i] = char(i * 7);
    Page(QStringLiteral("data.bin"), binary);
    Page(QStringLiteral("download.html"), link);
    const QString page = Http(QStringLiteral("download.html"));
    QVERIFY(b.Load(page));
    LoadWatch watch(b.wk);
    b.Js(QStringLiteral("document.getElementById('d').click()"));
    if (started)
        QTRY_COMPARE_WITH_TIMEOUT(downloads.size(), 1, EventTimeoutMs);
    else
        QTRY_COMPARE_WITH_TIMEOUT(watch.failures, 1, EventTimeoutMs); // the load is refused
    b.RoundTrip();
    b.RoundTrip();
    QCOMPARE(downloads.size(), started ? 1 : 0);
    for (WebKitDownload* d : downloads) {
        QCOMPARE(webkit_download_get_destination(d), nullptr);
        QCOMPARE(webkit_download_get_received_data_length(d), quint64(0));
    }
    QCOMPARE(b.Uri(), page);
    // Nowhere in the home directory (where downloads would go) is there a file of it.
    QDirIterator files(Home().path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        QVERIFY2(!path.contains(QLatin1String("data")), qPrintable(path));
    }
}

void RefusalsTest::fileChooserGivesNoFile() {
    Browser b(Factory());
    QVERIFY(b.Load(
        Page(QStringLiteral("upload.html"),
             QStringLiteral("<body style='margin:0'><input id=f type=file "
                            "style='position:absolute;left:0;top:0;width:300px;height:120px' "
                            "onclick=\"document.title='asked'\" "
                            "onchange=\"document.title='chosen'\"></body>"))));
    PopupWatch popups;
    Click(b.At(60, 60));
    QTRY_COMPARE_WITH_TIMEOUT(b.Title(), QStringLiteral("asked"), EventTimeoutMs);
    b.RoundTrip();
    popups.Look();
    QCOMPARE(popups.seen, QStringList());
    QCOMPARE(b.Js(QStringLiteral("document.getElementById('f').files.length")),
             QStringLiteral("0"));
    QCOMPARE(b.Title(), QStringLiteral("asked"));
}

void RefusalsTest::permissionRequestsAreDenied_data() {
    QTest::addColumn<QString>("request");
    QTest::addColumn<QString>("denied");
    // Each request reports its answer into the title; an unanswered one reports nothing. A
    // touch on the page comes first, as the visitor's gesture some requests need.
    QTest::newRow("location")
        << "navigator.geolocation.getCurrentPosition(function(){document.title='granted';},"
           "function(e){document.title='answer:'+e.code;});"
        << "answer:1";
    QTest::newRow("notifications")
        << "Notification.requestPermission().then(function(p){document.title='answer:'+p;});"
        << "answer:denied";
    QTest::newRow("clipboard") << "navigator.clipboard.readText().then(function(){"
                                  "document.title='granted';},function(e){"
                                  "document.title='answer:'+e.name;});"
                               << "answer:NotAllowedError";
    QTest::newRow("camera") << "navigator.mediaDevices ? navigator.mediaDevices.getUserMedia("
                               "{video:true}).then(function(){document.title='granted';},"
                               "function(e){document.title='answer:'+e.name;}) : "
                               "document.title='answer:no media devices';"
                            << "answer:no media devices";
}

void RefusalsTest::permissionRequestsAreDenied() {
    QFETCH(QString, request);
    QFETCH(QString, denied);
    Browser b(Factory());
    QVERIFY(b.Load(
        Page(QStringLiteral("permission.html"),
             QStringLiteral("<body style='margin:0'><button id=b style='width:300px;"
                            "height:120px' onclick=\"%1\">ask</button></body>")
                 .arg(QString(request).replace(QLatin1Char('"'), QLatin1String("&quot;"))))));
    PopupWatch popups;
    // Asked twice: the second request gets no better answer than the first.
    for (int i = 0; i < 2; ++i) {
        b.Js(QStringLiteral("document.title='waiting';"));
        Click(b.At(60, 60));
        QTRY_COMPARE_WITH_TIMEOUT(b.Title(), denied, EventTimeoutMs);
    }
    popups.Look();
    QCOMPARE(popups.seen, QStringList());
}

void RefusalsTest::droppedLinkDoesNotNavigate() {
    Browser b(Factory());
    int newWindows = 0;
    b.newWindow = [&](const QString&, bool& cancel) {
        ++newWindows;
        cancel = true;
    };
    const QString page = Page(QStringLiteral("drop.html"),
                              QStringLiteral("<body style='height:100%'><p>drop here</p></body>"));
    const QString other = Page(QStringLiteral("dropped.html"), QStringLiteral("<p>dropped</p>"));
    QVERIFY(b.Load(page));
    b.addresses.clear();

    // A drag from another X client is offered only to windows that announce the drag-and-drop
    // protocol: the view's X window does not.
    GdkWindow* viewWindow = gtk_widget_get_window(gtk_widget_get_toplevel(GTK_WIDGET(b.wk)));
    const Atom aware = XInternAtom(X(), "XdndAware", False);
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    XGetWindowProperty(X(), gdk_x11_window_get_xid(viewWindow), aware, 0, 1, False, AnyPropertyType,
                       &type, &format, &items, &after, &data);
    if (data)
        XFree(data);
    QCOMPARE(type, Atom(0));
    QCOMPARE(gtk_drag_dest_get_target_list(GTK_WIDGET(b.wk)), nullptr);

    // A drag that Qt's window takes is refused by the control and what holds the view.
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(other)});
    const QPoint at(100, 100);
    const Qt::DropActions actions = Qt::CopyAction | Qt::LinkAction;
    QList<QWidget*> targets = b.view->findChildren<QWidget*>();
    targets << b.view;
    for (QWidget* target : targets) {
        QDragEnterEvent enter(at, actions, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(target, &enter);
        QVERIFY(!enter.isAccepted());
        QDropEvent drop(QPointF(at), actions, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(target, &drop);
        QVERIFY(!drop.isAccepted());
    }
    b.RoundTrip();
    QCOMPARE(newWindows, 0);
    QCOMPARE(b.addresses, QStringList());
    QCOMPARE(b.Uri(), QUrl::fromLocalFile(page).toString(QUrl::FullyEncoded));
}

void RefusalsTest::printAndFullScreenRequestsDoNothing() {
    Browser b(Factory());
    QVERIFY(b.Load(
        Page(QStringLiteral("screen.html"),
             QStringLiteral(
                 "<body style='margin:0'><button id=b "
                 "style='position:absolute;left:0;top:0;width:300px;height:120px' "
                 "onclick=\"var e=document.documentElement;"
                 "var ask=e.requestFullscreen||e.webkitRequestFullscreen;"
                 "if(!ask){document.title='refused';return;}"
                 "var p=ask.call(e);if(p&&p.then)p.then(function(){document.title='full screen';},"
                 "function(){document.title='refused';});"
                 "else setTimeout(function(){document.title=(document.fullscreenElement||"
                 "document.webkitFullscreenElement)?'full screen':'refused';},500);\">full</button>"
                 "</body>"))));
    PopupWatch popups;
    const int windows = VisibleTopLevels();
    const QRect geometry = b.site->geometry();
    // A touch on the button is the gesture full screen needs.
    Click(b.At(60, 60));
    QTRY_COMPARE_WITH_TIMEOUT(b.Title(), QStringLiteral("refused"), EventTimeoutMs);
    b.Js(QStringLiteral("window.print(); document.title='after print';"));
    QTRY_COMPARE_WITH_TIMEOUT(b.Title(), QStringLiteral("after print"), EventTimeoutMs);
    b.RoundTrip();
    popups.Look();
    QCOMPARE(popups.seen, QStringList());
    QCOMPARE(VisibleTopLevels(), windows);
    QCOMPARE(b.site->geometry(), geometry);
    QCOMPARE(b.view->geometry(), QRect(QPoint(0, 0), geometry.size()));
}

void RefusalsTest::certificateErrorsRefusedWithoutAPrompt_data() {
    QTest::addColumn<bool>("fromLocalPage");
    QTest::newRow("first page of a view") << false;
    QTest::newRow("link from a local page") << true;
}

void RefusalsTest::certificateErrorsRefusedWithoutAPrompt() {
    QFETCH(bool, fromLocalPage);
    // A server with a certificate nobody vouches for.
    QTemporaryDir dir;
    QProcess make;
    make.start(QStringLiteral("openssl"),
               {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-subj"),
                QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-days"), QStringLiteral("1"),
                QStringLiteral("-keyout"), dir.filePath(QStringLiteral("key.pem")),
                QStringLiteral("-out"), dir.filePath(QStringLiteral("cert.pem"))});
    QVERIFY(make.waitForFinished(30000));
    QCOMPARE(make.exitCode(), 0);
    QFile certFile(dir.filePath(QStringLiteral("cert.pem")));
    QFile keyFile(dir.filePath(QStringLiteral("key.pem")));
    QVERIFY(certFile.open(QIODevice::ReadOnly) && keyFile.open(QIODevice::ReadOnly));
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(QSslCertificate(&certFile, QSsl::Pem));
    tls.setPrivateKey(QSslKey(&keyFile, QSsl::Rsa, QSsl::Pem));
    QVERIFY(!tls.localCertificate().isNull() && !tls.privateKey().isNull());
    // It asks the engine for no certificate of its own.
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    // In this process and on its event loop: it takes every connection the engine opens at
    // once, and answers any request with its own page.
    QSslServer server;
    server.setSslConfiguration(tls);
    int connections = 0;
    int served = 0;
    QObject::connect(&server, &QSslServer::startedEncryptionHandshake,
                     [&](QSslSocket*) { ++connections; });
    QObject::connect(&server, &QTcpServer::pendingConnectionAvailable, [&] {
        while (QTcpSocket* socket = server.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [&, socket] {
                socket->readAll();
                socket->write("HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n"
                              "<p>the server's own page</p>");
                socket->disconnectFromHost();
                ++served;
            });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
    QVERIFY(server.listen(QHostAddress::LocalHost));
    const quint16 port = server.serverPort();

    Browser b(Factory());
    if (fromLocalPage)
        QVERIFY(
            b.Load(Page(QStringLiteral("before.html"), QStringLiteral("<title>before</title>"))));
    PopupWatch popups;
    StderrCapture err;
    const QString address = QStringLiteral("https://127.0.0.1:%1/").arg(port);
    b.completed = 0;
    LoadWatch watch(b.wk);
    b.control->Navigate(address);
    // A refused certificate shows the kiosk's own page for a site that cannot be reached (the
    // control takes the failure, and the watch hears nothing of it); a cancelled load leaves the
    // page as it was.
    const QString unreachable = QStringLiteral("网站暂时无法访问");
    QTRY_VERIFY_WITH_TIMEOUT(!watch.errors.isEmpty() || b.Title() == unreachable, LoadTimeoutMs);
    // The engine reports a refused certificate as such, and the kiosk logs it as the operator
    // log keeps addresses (scheme, host and path). Leaving a local page for the site (a new web
    // process), the engine reports the same refusal as a cancelled load about 4 times in 10:
    // the page is refused all the same, with nothing logged.
    const QStringList refused{QStringLiteral("kiosk: refused certificate: ") +
                              LoggableAddress(address)};
    const bool cancelled =
        !watch.errors.isEmpty() && watch.errors.first() == QLatin1String("Operation was cancelled");
    QVERIFY(cancelled || b.Title() == unreachable);
    if (fromLocalPage)
        QVERIFY2(err.Lines() == refused || err.Lines().isEmpty(),
                 qPrintable(err.Lines().join(u'|')));
    else
        QCOMPARE(err.Lines(), refused);
    QVERIFY(connections > 0);
    QCOMPARE(served, 0);
    QTRY_VERIFY_WITH_TIMEOUT(watch.finished > 0 && !webkit_web_view_is_loading(b.wk),
                             LoadTimeoutMs);
    b.RoundTrip();
    QCOMPARE(b.completed, 0);
    // Whatever the engine shows in its place, it is not the server's page, and nothing asked.
    QVERIFY(!b.Js(QStringLiteral("document.body ? document.body.innerText : ''"))
                 .contains(QLatin1String("own page")));
    popups.Look();
    QCOMPARE(popups.seen, QStringList());
}

void RefusalsTest::nothingIsWrittenToDisk() {
    {
        Browser b(Factory());
        QVERIFY(b.Load(Http(QStringLiteral("remember"))));
        b.Js(QStringLiteral("document.cookie='visitor=1; max-age=86400';"
                            "localStorage.setItem('visitor','1');"
                            "indexedDB.open('visitor', 1);"
                            "caches.open('visitor');"));
        b.RoundTrip();
        QCOMPARE(b.Js(QStringLiteral("localStorage.getItem('visitor')")), QStringLiteral("1"));
    }
    QVERIFY(webkit_web_context_is_ephemeral(Factory().Context()));
    const QStringList written = WrittenToHome();
    QVERIFY2(written.isEmpty(), qPrintable(written.join(QLatin1Char('\n'))));
}

QTEST_MAIN(RefusalsTest)
#include "test_refusals.moc"
