// The browser control with the real engine, offscreen: local pages that ask the machine for
// things a public kiosk must not give, and what the visitor (or the desktop) gets in return.
#include "OperatorLog.h"
#include "StderrCapture.h"
#include "TCppWebBrowser.h"
#include "WebEngineBrowserFactory.h"

#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QInputDialog>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QWebEngineDownloadRequest>
#include <QWebEngineHistory>
#include <QWebEngineProfile>
#include <QtTest>

#include <memory>
#include <optional>

#include <signal.h>

namespace {

constexpr int LoadTimeoutMs = 20000;
constexpr int EventTimeoutMs = 10000;

// Records every address the desktop is asked to open for the schemes a page may try.
class DesktopHandler : public QObject {
    Q_OBJECT
public:
    QStringList opened;
public slots:
    void Open(const QUrl& url) { opened << url.toString(); }
};

// Watches for any window coming up (a menu, a dialog, a popup of the engine), notes it and
// closes it, so a fault shows as a failed check instead of a test that waits forever behind a
// dialog.
class PopupWatch : public QObject {
public:
    PopupWatch() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible())
                before_ << w;
        timer_.setInterval(50);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Look(); });
        timer_.start();
    }
    QStringList seen;
    void Look() {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->isVisible() || before_.contains(w))
                continue;
            seen << QString::fromLatin1(w->metaObject()->className());
            w->close();
        }
    }

private:
    QList<QPointer<QWidget>> before_;
    QTimer timer_;
};

int VisibleTopLevels() {
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        n += w->isVisible() ? 1 : 0;
    return n;
}

// One control as a window of the kiosk has it: in a site widget that it fills. Records what
// the control reports; its handlers let everything through unless told otherwise.
struct Browser {
    explicit Browser(BrowserFactory& factory) : site(std::make_unique<QWidget>()) {
        site->setObjectName(QStringLiteral("TestWindow"));
        site->resize(800, 600);
        control = factory.Create(site.get());
        view = dynamic_cast<TCppWebBrowser*>(control.get());
        control->OnBeforeNavigate2 = [this](const QString& address, bool& cancel) {
            addresses << address;
            cancel = refuse && refuse(address);
        };
        site->show();
    }
    ~Browser() {
        control.reset();
        site.reset();
    }

    bool Load(const QString& path) {
        QSignalSpy finished(view->page(), &QWebEnginePage::loadFinished);
        control->Navigate(path);
        return finished.wait(LoadTimeoutMs) && finished.last().at(0).toBool();
    }
    QVariant Js(const QString& script) {
        QVariant result;
        bool done = false;
        view->page()->runJavaScript(script, [&](const QVariant& v) {
            result = v;
            done = true;
        });
        QElapsedTimer t;
        t.start();
        while (!done && t.elapsed() < EventTimeoutMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return result;
    }
    // Lets what the page has been asked so far come back from the renderer.
    void RoundTrip() {
        Js(QStringLiteral("1"));
        Js(QStringLiteral("2"));
    }
    QString Title() const { return view->page()->title(); }
    QWidget* Surface() const { return view->focusProxy(); }

    std::unique_ptr<QWidget> site;
    std::unique_ptr<BrowserControl> control;
    TCppWebBrowser* view = nullptr;
    QStringList addresses; // as OnBeforeNavigate2 saw them
    std::function<bool(const QString&)> refuse;
};

quint16 FreePort() {
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

bool Listening(quint16 port) {
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    return socket.waitForConnected(2000);
}

} // namespace

class SafeBrowserTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();

    void noRemoteDebuggingWhateverTheEnvironmentSays();

    void noContextMenu_data();
    void noContextMenu();
    void downloadsAreCancelled();
    void fileChooserGivesNoFile();
    void permissionRequestsAreDenied_data();
    void permissionRequestsAreDenied();
    void nonWebAddressesNeverLeaveThePage_data();
    void nonWebAddressesNeverLeaveThePage();
    void droppedLinkDoesNotNavigate();
    void printAndFullScreenRequestsDoNothing();
    void scriptDialogsAnsweredByTouch_data();
    void scriptDialogsAnsweredByTouch();

    void newWindowIsNeverOpened_data();
    void newWindowIsNeverOpened();
    void windowCloseOnAPageWithHistoryReachesBeforeNavigate2();
    void frameNavigationIsJudgedAndARefusedFrameStaysEmpty_data();
    void frameNavigationIsJudgedAndARefusedFrameStaysEmpty();

    void deadRendererIsReloadedInPlaceWithoutADialog();

private:
    QString Page(const QString& name, const QString& html);

    QTemporaryDir pages_;
    QTemporaryDir downloads_;
    std::unique_ptr<WebEngineBrowserFactory> factory_;
    quint16 environmentPort_ = 0;
    quint16 flagPort_ = 0;
    quint16 singleDashPort_ = 0;
};

void SafeBrowserTest::initTestCase() {
    QVERIFY(pages_.isValid());
    QVERIFY(downloads_.isValid());
    // Every way the environment can ask the engine for a debugging port; the engine reads them
    // when the first profile is made, which is the factory's.
    environmentPort_ = FreePort();
    flagPort_ = FreePort();
    singleDashPort_ = FreePort();
    qputenv("QTWEBENGINE_REMOTE_DEBUGGING", QByteArray::number(environmentPort_));
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS",
            QStringLiteral("\"--remote-debugging-port=%1\" --lang=en-US "
                           "-remote-debugging-port=%2 --auto-open-devtools-for-tabs")
                .arg(flagPort_)
                .arg(singleDashPort_)
                .toLatin1());
    factory_ = std::make_unique<WebEngineBrowserFactory>();
    factory_->Profile()->setDownloadPath(downloads_.path());
}

QString SafeBrowserTest::Page(const QString& name, const QString& html) {
    const QString path = pages_.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    file.write(html.toUtf8());
    return path;
}

void SafeBrowserTest::noRemoteDebuggingWhateverTheEnvironmentSays() {
    Browser b(*factory_);
    QVERIFY(b.Load(Page(QStringLiteral("plain.html"), QStringLiteral("<p>plain</p>"))));
    QVERIFY(!qEnvironmentVariableIsSet("QTWEBENGINE_REMOTE_DEBUGGING"));
    // The other flags are left as they were.
    QCOMPARE(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"), QByteArray("--lang=en-US"));
    QVERIFY(!Listening(environmentPort_));
    QVERIFY(!Listening(flagPort_));
    QVERIFY(!Listening(singleDashPort_));
    QCOMPARE(b.view->page()->devToolsPage(), nullptr);
}

void SafeBrowserTest::noContextMenu_data() {
    QTest::addColumn<bool>("touch");
    QTest::newRow("right click") << false;
    QTest::newRow("touch long-press") << true;
}

void SafeBrowserTest::noContextMenu() {
    QFETCH(bool, touch);
    Browser b(*factory_);
    QVERIFY(b.Load(Page(QStringLiteral("menu.html"),
                        QStringLiteral("<html style='height:100%'><body style='height:100%'>"
                                       "<script>document.oncontextmenu=function(){"
                                       "document.title='contextmenu';};</script></body></html>"))));
    PopupWatch popups;
    // On the page, away from any text: a long press on a word selects it instead.
    const QPoint at(300, 300);
    if (touch) {
        QPointingDevice* screen = QTest::createTouchDevice();
        QTest::touchEvent(b.view, screen).press(0, at, b.view);
        // The page hears of the long press while the finger is still down.
        QTRY_COMPARE_WITH_TIMEOUT(b.Title(), QStringLiteral("contextmenu"), EventTimeoutMs);
        b.RoundTrip();
        QTest::touchEvent(b.view, screen).release(0, at, b.view);
    } else {
        QTest::mouseClick(b.Surface(), Qt::RightButton, {}, at);
        QTRY_COMPARE_WITH_TIMEOUT(b.Title(), QStringLiteral("contextmenu"), EventTimeoutMs);
    }
    b.RoundTrip();
    popups.Look();
    QCOMPARE(popups.seen, QStringList());
}

void SafeBrowserTest::downloadsAreCancelled() {
    Browser b(*factory_);
    QList<QWebEngineDownloadRequest*> requests;
    QObject::connect(factory_->Profile(), &QWebEngineProfile::downloadRequested, b.view,
                     [&](QWebEngineDownloadRequest* r) { requests << r; });
    Page(QStringLiteral("data.bin"), QStringLiteral("0123456789"));
    QVERIFY(b.Load(Page(QStringLiteral("download.html"),
                        QStringLiteral("<a id=d href='data.bin' download='data.bin'>file</a>"))));
    b.Js(QStringLiteral("document.getElementById('d').click()"));
    QTRY_COMPARE_WITH_TIMEOUT(requests.size(), 1, EventTimeoutMs);
    QTRY_COMPARE_WITH_TIMEOUT(requests.first()->state(),
                              QWebEngineDownloadRequest::DownloadCancelled, EventTimeoutMs);
    b.RoundTrip();
    QCOMPARE(QDir(downloads_.path()).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList());
    QCOMPARE(b.view->page()->url(), QUrl::fromLocalFile(pages_.filePath("download.html")));
}

void SafeBrowserTest::fileChooserGivesNoFile() {
    Browser b(*factory_);
    QVERIFY(b.Load(
        Page(QStringLiteral("upload.html"),
             QStringLiteral("<body style='margin:0'><input id=f type=file "
                            "style='position:absolute;left:0;top:0;width:300px;height:120px' "
                            "onclick=\"document.title='asked'\" "
                            "onchange=\"document.title='chosen'\"></body>"))));
    PopupWatch popups;
    QTest::mouseClick(b.Surface(), Qt::LeftButton, {}, QPoint(60, 60));
    QTRY_COMPARE_WITH_TIMEOUT(b.Title(), QStringLiteral("asked"), EventTimeoutMs);
    b.RoundTrip();
    popups.Look();
    QCOMPARE(popups.seen, QStringList());
    QCOMPARE(b.Js(QStringLiteral("document.getElementById('f').files.length")).toInt(), 0);
    QCOMPARE(b.Title(), QStringLiteral("asked"));
}

void SafeBrowserTest::permissionRequestsAreDenied_data() {
    QTest::addColumn<QString>("request");
    QTest::addColumn<QString>("denied");
    // Each request reports its answer into the title; an unanswered one reports nothing.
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
}

void SafeBrowserTest::permissionRequestsAreDenied() {
    QFETCH(QString, request);
    QFETCH(QString, denied);
    Browser b(*factory_);
    QVERIFY(b.Load(Page(QStringLiteral("permission.html"), QStringLiteral("<p>ask</p>"))));
    PopupWatch popups;
    // Asked twice: the second request gets no better answer than the first.
    for (int i = 0; i < 2; ++i) {
        b.Js(QStringLiteral("document.title='waiting';"));
        b.Js(request);
        QTRY_COMPARE_WITH_TIMEOUT(b.Title(), denied, EventTimeoutMs);
    }
    QCOMPARE(popups.seen, QStringList());
}

void SafeBrowserTest::nonWebAddressesNeverLeaveThePage_data() {
    QTest::addColumn<QString>("how");      // "click", "script" or "navigate"
    QTest::addColumn<QString>("address");  // as the page or the kiosk writes it
    QTest::addColumn<QString>("reported"); // as OnBeforeNavigate2 sees it

    QTest::newRow("mail link") << "click"
                               << "mailto:visitor@example.org"
                               << "mailto:visitor@example.org";
    QTest::newRow("network share link") << "click"
                                        << "smb://server/share/x.doc"
                                        << "smb://server/share/x.doc";
    QTest::newRow("telephone by script") << "script"
                                         << "tel:+8659187654321"
                                         << "tel:+8659187654321";
    QTest::newRow("mail address given to Navigate") << "navigate"
                                                    << "mailto:visitor@example.org"
                                                    << "mailto:visitor@example.org";
    // The engine's debug page kills the renderer when loaded from the application.
    QTest::newRow("engine debug page given to Navigate") << "navigate"
                                                         << "chrome://crash"
                                                         << "chrome://crash";
}

void SafeBrowserTest::nonWebAddressesNeverLeaveThePage() {
    QFETCH(QString, how);
    QFETCH(QString, address);
    QFETCH(QString, reported);

    DesktopHandler desktop;
    const QStringList schemes = {QStringLiteral("mailto"), QStringLiteral("tel"),
                                 QStringLiteral("smb"), QStringLiteral("chrome")};
    for (const QString& scheme : schemes)
        QDesktopServices::setUrlHandler(scheme, &desktop, "Open");
    auto unsetHandlers = qScopeGuard([&] {
        for (const QString& scheme : schemes)
            QDesktopServices::unsetUrlHandler(scheme);
    });

    Browser b(*factory_);
    const QString page = Page(QStringLiteral("links.html"),
                              QStringLiteral("<a id=l href='%1'>link</a>").arg(address));
    QVERIFY(b.Load(page));
    const qint64 renderer = b.view->page()->renderProcessPid();
    b.addresses.clear();

    FlushOperatorLog(); // no refusal of an earlier case held back
    StderrCapture err;
    if (how == QLatin1String("click"))
        b.Js(QStringLiteral("document.getElementById('l').click()"));
    else if (how == QLatin1String("script"))
        b.Js(QStringLiteral("location.href='%1'").arg(address));
    else
        b.control->Navigate(address);
    // The window's handler hears of it (and lets it through), the control refuses it.
    QTRY_VERIFY_WITH_TIMEOUT(b.addresses.contains(reported), EventTimeoutMs);
    b.RoundTrip();
    QCOMPARE(desktop.opened, QStringList());
    QCOMPARE(b.view->page()->url(), QUrl::fromLocalFile(page));
    QCOMPARE(b.view->page()->renderProcessPid(), renderer);
    // Logged as the operator log keeps addresses (scheme, host and path).
    QCOMPARE(err.Lines(), QStringList{QStringLiteral("kiosk: refused navigation: ") +
                                      LoggableAddress(reported)});
}

void SafeBrowserTest::droppedLinkDoesNotNavigate() {
    Browser b(*factory_);
    int newWindows = 0;
    b.control->OnNewWindow2 = [&](bool& cancel) {
        ++newWindows;
        cancel = true;
    };
    const QString page = Page(QStringLiteral("drop.html"),
                              QStringLiteral("<body style='height:100%'><p>drop here</p></body>"));
    const QString other = Page(QStringLiteral("dropped.html"), QStringLiteral("<p>dropped</p>"));
    QVERIFY(b.Load(page));
    b.addresses.clear();

    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(other)});
    const QPoint at(100, 100);
    const Qt::DropActions actions = Qt::CopyAction | Qt::LinkAction;
    // The engine drops only what the page has agreed to take while the link was dragged over
    // it: each step is given time to reach the page and come back.
    QDragEnterEvent enter(at, actions, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(b.Surface(), &enter);
    b.RoundTrip();
    QDragMoveEvent move(at, actions, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(b.Surface(), &move);
    b.RoundTrip();
    QDropEvent drop(QPointF(at), actions, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(b.Surface(), &drop);
    b.RoundTrip();
    b.RoundTrip();
    QCOMPARE(newWindows, 0);
    QCOMPARE(b.addresses, QStringList());
    QCOMPARE(b.view->page()->url(), QUrl::fromLocalFile(page));
}

void SafeBrowserTest::printAndFullScreenRequestsDoNothing() {
    Browser b(*factory_);
    QVERIFY(b.Load(
        Page(QStringLiteral("screen.html"),
             QStringLiteral("<body style='margin:0'><button id=b "
                            "style='position:absolute;left:0;top:0;width:300px;height:120px' "
                            "onclick=\"document.documentElement.requestFullscreen().then("
                            "function(){document.title='full screen';},"
                            "function(){document.title='refused';});\">full</button></body>"))));
    PopupWatch popups;
    const int windows = VisibleTopLevels();
    // A touch on the button is the gesture full screen needs.
    QTest::mouseClick(b.Surface(), Qt::LeftButton, {}, QPoint(60, 60));
    QTRY_COMPARE_WITH_TIMEOUT(b.Title(), QStringLiteral("refused"), EventTimeoutMs);
    b.Js(QStringLiteral("window.print(); document.title='after print';"));
    QTRY_COMPARE_WITH_TIMEOUT(b.Title(), QStringLiteral("after print"), EventTimeoutMs);
    b.RoundTrip();
    popups.Look();
    QCOMPARE(popups.seen, QStringList());
    QCOMPARE(VisibleTopLevels(), windows);
    QVERIFY(!b.view->isFullScreen());
}

void SafeBrowserTest::scriptDialogsAnsweredByTouch_data() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok"); // the button touched: OK or Cancel
    QTest::addColumn<QString>("title");

    QTest::newRow("alert") << "alert('Office closed today'); document.title='after alert';"
                           << "Office closed today" << true << "after alert";
    QTest::newRow("confirm, OK") << "document.title='confirm:'+confirm('Print the form?');"
                                 << "Print the form?" << true << "confirm:true";
    QTest::newRow("confirm, Cancel") << "document.title='confirm:'+confirm('Print the form?');"
                                     << "Print the form?" << false << "confirm:false";
    QTest::newRow("prompt, OK") << "document.title='prompt:'+prompt('Name?','visitor');"
                                << "Name?" << true << "prompt:visitor";
    QTest::newRow("prompt, Cancel") << "document.title='prompt:'+prompt('Name?','visitor');"
                                    << "Name?" << false << "prompt:null";
}

void SafeBrowserTest::scriptDialogsAnsweredByTouch() {
    QFETCH(QString, script);
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(QString, title);

    Browser b(*factory_);
    QVERIFY(b.Load(Page(QStringLiteral("dialog.html"), QStringLiteral("<p>dialogs</p>"))));

    // The box holds the page in a loop of its own: the visitor's touch comes from inside it.
    struct Shown {
        bool window = false, visible = false, onTop = false;
        Qt::WindowModality modality = Qt::NonModal;
        QString text;
    };
    std::optional<Shown> shown;
    QTimer visitor;
    visitor.setInterval(50);
    QObject::connect(&visitor, &QTimer::timeout, [&] {
        QWidget* box = QApplication::activeModalWidget();
        if (!box)
            return;
        visitor.stop();
        shown = Shown{box->isWindow(), box->isVisible(),
                      box->windowFlags().testFlag(Qt::WindowStaysOnTopHint), box->windowModality(),
                      QString()};
        QAbstractButton* button = nullptr;
        if (auto* message = qobject_cast<QMessageBox*>(box)) {
            shown->text = message->text();
            button = message->button(ok ? QMessageBox::Ok : QMessageBox::Cancel);
        } else if (auto* input = qobject_cast<QInputDialog*>(box)) {
            shown->text = input->labelText();
            if (auto* buttons = input->findChild<QDialogButtonBox*>())
                button = buttons->button(ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel);
        }
        if (button)
            QTest::mouseClick(button, Qt::LeftButton);
        else
            box->close();
    });
    visitor.start();
    b.view->page()->runJavaScript(script);
    QTRY_COMPARE_WITH_TIMEOUT(b.Title(), title, EventTimeoutMs);
    QVERIFY(shown);
    // A window of its own, above everything, that holds the whole application until answered.
    QVERIFY(shown->window);
    QVERIFY(shown->visible);
    QVERIFY(shown->onTop);
    QCOMPARE(shown->modality, Qt::ApplicationModal);
    QCOMPARE(shown->text, text);
    QVERIFY(!QApplication::activeModalWidget());
}

void SafeBrowserTest::newWindowIsNeverOpened_data() {
    QTest::addColumn<QString>("handler"); // "cancels", "allows" or "none"
    QTest::addColumn<QString>("request");
    QTest::addColumn<bool>("openedHere");

    const QString open = QStringLiteral("window.open('second.html')");
    const QString link = QStringLiteral("document.getElementById('blank').click()");
    QTest::newRow("window.open, refused") << "cancels" << open << false;
    QTest::newRow("target=_blank, refused") << "cancels" << link << false;
    QTest::newRow("window.open, allowed") << "allows" << open << true;
    QTest::newRow("window.open, no handler") << "none" << open << true;
}

void SafeBrowserTest::newWindowIsNeverOpened() {
    QFETCH(QString, handler);
    QFETCH(QString, request);
    QFETCH(bool, openedHere);

    Browser b(*factory_);
    int newWindows = 0;
    if (handler != QLatin1String("none")) {
        const bool cancels = handler == QLatin1String("cancels");
        b.control->OnNewWindow2 = [&newWindows, cancels](bool& cancel) {
            ++newWindows;
            cancel = cancels;
        };
    }
    const QString second = Page(QStringLiteral("second.html"), QStringLiteral("<p>second</p>"));
    const QString first =
        Page(QStringLiteral("first.html"),
             QStringLiteral("<a id=blank href='second.html' target='_blank'>second</a>"));
    QVERIFY(b.Load(first));
    const int windows = VisibleTopLevels();

    QSignalSpy loads(b.view->page(), &QWebEnginePage::loadFinished);
    b.Js(request);
    if (openedHere) {
        QTRY_COMPARE_WITH_TIMEOUT(b.view->page()->url(), QUrl::fromLocalFile(second),
                                  EventTimeoutMs);
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(newWindows, 1, EventTimeoutMs);
        b.RoundTrip();
        QCOMPARE(b.view->page()->url(), QUrl::fromLocalFile(first));
    }
    QCOMPARE(newWindows, handler == QLatin1String("none") ? 0 : 1);
    QCOMPARE(VisibleTopLevels(), windows);
    if (openedHere) {
        // Opened in this view, the first page stays behind it in the history.
        QTRY_VERIFY_WITH_TIMEOUT(!loads.isEmpty(), EventTimeoutMs);
        QVERIFY(b.view->page()->history()->canGoBack());
    }
}

void SafeBrowserTest::windowCloseOnAPageWithHistoryReachesBeforeNavigate2() {
    Browser b(*factory_);
    QVERIFY(b.Load(Page(QStringLiteral("a.html"), QStringLiteral("<p>a</p>"))));
    const QString second = Page(QStringLiteral("b.html"), QStringLiteral("<p>b</p>"));
    QVERIFY(b.Load(second));
    QVERIFY(b.view->page()->history()->canGoBack());
    b.addresses.clear();
    b.Js(QStringLiteral("window.close()"));
    QTRY_COMPARE_WITH_TIMEOUT(b.addresses, QStringList{QStringLiteral("javascript:window.close()")},
                              EventTimeoutMs);
    QCOMPARE(b.view->page()->url(), QUrl::fromLocalFile(second));
}

void SafeBrowserTest::frameNavigationIsJudgedAndARefusedFrameStaysEmpty_data() {
    QTest::addColumn<bool>("refused");
    QTest::addColumn<QString>("content");
    QTest::newRow("allowed frame") << false << "INNER";
    QTest::newRow("refused frame") << true << "";
}

void SafeBrowserTest::frameNavigationIsJudgedAndARefusedFrameStaysEmpty() {
    QFETCH(bool, refused);
    QFETCH(QString, content);

    Browser b(*factory_);
    const QString inner = Page(QStringLiteral("inner.html"), QStringLiteral("<p>INNER</p>"));
    const QString outer = Page(QStringLiteral("outer.html"),
                               QStringLiteral("<iframe id=f src='inner.html'></iframe>"));
    const QString innerAddress = QUrl::fromLocalFile(inner).toString();
    b.refuse = [&](const QString& address) { return refused && address == innerAddress; };
    QVERIFY(b.Load(outer));
    QCOMPARE(b.addresses, (QStringList{QUrl::fromLocalFile(outer).toString(), innerAddress}));
    QCOMPARE(b.Js(QStringLiteral("document.getElementById('f').contentDocument.body"
                                 " ? document.getElementById('f').contentDocument.body.innerText"
                                 " : ''"))
                 .toString()
                 .trimmed(),
             content);
}

void SafeBrowserTest::deadRendererIsReloadedInPlaceWithoutADialog() {
    Browser b(*factory_);
    const QString page =
        Page(QStringLiteral("alive.html"),
             QStringLiteral("<script>document.title='alive '+Date.now();</script>"));
    QVERIFY(b.Load(page));
    PopupWatch popups;
    StderrCapture err;
    const QString address = QUrl::fromLocalFile(page).toString();

    // Killed twice in a row: reloaded both times, the second time after a longer wait.
    for (const char* delay : {"1", "2"}) {
        const qint64 renderer = b.view->page()->renderProcessPid();
        const QString before = b.Title();
        QVERIFY(renderer > 0);
        QSignalSpy loads(b.view->page(), &QWebEnginePage::loadFinished);
        QCOMPARE(::kill(pid_t(renderer), SIGKILL), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!loads.isEmpty(), 3 * EventTimeoutMs);
        QVERIFY(loads.last().at(0).toBool());
        QVERIFY(b.view->page()->renderProcessPid() != renderer);
        // The page ran again, in the same view and at the same address.
        QTRY_VERIFY_WITH_TIMEOUT(b.Title() != before, EventTimeoutMs);
        QVERIFY(b.Title().startsWith(QStringLiteral("alive ")));
        QCOMPARE(b.view->page()->url(), QUrl(address));
        const QStringList notes = err.Lines(QStringLiteral("kiosk: renderer of TestWindow"));
        QVERIFY2(!notes.isEmpty(), qPrintable(err.Text()));
        QVERIFY2(notes.last().startsWith(QStringLiteral("kiosk: renderer of TestWindow was "
                                                        "killed")),
                 qPrintable(notes.last()));
        QVERIFY2(notes.last().endsWith(QStringLiteral("reloading %1 in %2 s").arg(address, delay)),
                 qPrintable(notes.last()));
    }
    QCOMPARE(err.Lines(QStringLiteral("kiosk: renderer of TestWindow")).size(), 2);
    popups.Look();
    QCOMPARE(popups.seen, QStringList());
}

QTEST_MAIN(SafeBrowserTest)
#include "test_safe_browser.moc"
