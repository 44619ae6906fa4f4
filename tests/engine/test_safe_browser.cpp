// The browser control with the real engine on a real X display (Xvfb), its web processes
// sandboxed: the four events as the windows rely on them, and local pages that ask the machine
// for things a public kiosk must not give, with what the visitor (or the desktop) gets in
// return.
#include "KioskSettings.h"
#include "OperatorLog.h"
#include "StderrCapture.h"
#include "WebKitBrowserControl.h"
#include "WebKitBrowserFactory.h"
#include "WebProcessSandbox.h"

#include <QClipboard>
#include <QDialogButtonBox>
#include <QDir>
#include <QDirIterator>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QStringDecoder>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

// After Qt's headers: GLib's use "signals" as a name (this test is built with
// QT_NO_KEYWORDS), and Xlib's macros clash with Qt's names.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>
#undef KeyPress
#undef KeyRelease
#undef FocusIn
#undef FocusOut

#include <memory>
#include <optional>

#include <signal.h>

namespace {

// Both limits are upper bounds. The waits poll and end as soon as their condition holds, so a
// larger value slows down a failing test only. Loads get 20 s because the first one also has to
// start a web process. Where a web process must be ended and replaced, the tests wait 3 *
// EventTimeoutMs, which is 30 s.
constexpr int LoadTimeoutMs = 20000;
constexpr int EventTimeoutMs = 10000;

// A directory that stands in for the visitor-facing machine's home: the engine must write
// nothing there.
QTemporaryDir& Home() {
    // Made on the first call, in initTestCase, and removed with its contents when the test process
    // exits. As a function-local static it outlives the test object and its factories, so whatever
    // the engine writes while closing down still lands here.
    static QTemporaryDir home;
    return home;
}

// A connection to the X server apart from Qt's and GDK's, opened once and kept for the whole run.
// It is null when no display can be reached, which initTestCase checks before any test uses it.
Display* X() {
    static Display* display = XOpenDisplay(nullptr);
    return display;
}

// Real pointer input through the X server, as a finger on the touch screen gives it.
void PointerTo(QPoint global) {
    // Screen -1 means the screen the pointer is on already.
    XTestFakeMotionEvent(X(), -1, global.x(), global.y(), CurrentTime);
    // Xlib buffers requests, so without this the movement could stay in the buffer. XSync returns
    // once the server has handled it. That does not mean the page has seen it yet, so the tests
    // poll for the effect.
    XSync(X(), False);
}

// Button 1 is the left one, 2 the middle and 3 the right. The pointer is moved first because the
// server gives a press to whatever window lies under the pointer. The point must therefore not be
// covered by another window of the test.
void Click(QPoint global, unsigned int button = 1) {
    PointerTo(global);
    XTestFakeButtonEvent(X(), button, True, CurrentTime);
    XTestFakeButtonEvent(X(), button, False, CurrentTime);
    XSync(X(), False);
}

// Process ids of the engine's web processes among this test's descendants. Whether each is
// sandboxed, the tests read for themselves.
QList<qint64> WebProcesses() {
    QList<qint64> pids;
    for (const WebProcess& process : WebProcessesOf(QCoreApplication::applicationPid()))
        pids << process.pid;
    return pids;
}

QString MountNamespace(qint64 pid) {
    return QFile::symLinkTarget(QStringLiteral("/proc/%1/ns/mnt").arg(pid));
}

// Watches for any window coming up (a menu, a dialog, a popup of Qt or of GTK), notes it and
// closes it, so a fault shows as a failed check instead of a test that waits forever behind a
// dialog.
class PopupWatch {
public:
    // Notes the windows that are up already, so that only later ones count as popups. Make the
    // watch after the test's own Browser: a site widget shown later would be noted as a popup and
    // closed.
    PopupWatch() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible())
                qtBefore_ << w;
        // GTK keeps its own list of top-level windows, unknown to Qt, and the engine's view sits
        // in one of them. The caller owns the list but not the widgets in it, hence g_list_free
        // and no unref.
        GList* gtkWindows = gtk_window_list_toplevels();
        for (GList* l = gtkWindows; l; l = l->next)
            if (gtk_widget_get_visible(GTK_WIDGET(l->data)))
                gtkBefore_ << l->data;
        g_list_free(gtkWindows);
        // The timer fires only while an event loop runs, which it does in Load, Js and the QTRY
        // waits. It is a member, so the callback that captures this ends together with the watch.
        timer_.setInterval(50);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Look(); });
        timer_.start();
    }
    // Class names of Qt's and GTK's windows in one list, in the order they were found. The tests
    // compare it with an empty list, so a failure prints what came up.
    QStringList seen;
    // Run by the timer, and called once more by the tests just before they read the list, so that
    // a window that came up since the last tick is not missed.
    void Look() {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->isVisible() || qtBefore_.contains(w))
                continue;
            seen << QString::fromLatin1(w->metaObject()->className());
            // Once closed, the window is no longer visible and the next look passes over it. One
            // that stayed open would be listed again on each tick.
            w->close();
        }
        GList* gtkWindows = gtk_window_list_toplevels();
        for (GList* l = gtkWindows; l; l = l->next) {
            if (!gtk_widget_get_visible(GTK_WIDGET(l->data)) || gtkBefore_.contains(l->data))
                continue;
            seen << QString::fromLatin1(G_OBJECT_TYPE_NAME(l->data));
            // Hidden and not destroyed: the window belongs to the code that made it, which may
            // still use it.
            gtk_widget_hide(GTK_WIDGET(l->data));
        }
        g_list_free(gtkWindows);
    }

private:
    // QPointer turns null when its window is deleted, so a new widget that happens to get the same
    // address is not taken for one known from before.
    QList<QPointer<QWidget>> qtBefore_;
    // Plain addresses, used for comparison and not dereferenced.
    QList<gpointer> gtkBefore_;
    QTimer timer_;
};

// The page's box on screen, if any.
QDialog* ShownBox() {
    // The control's boxes are told from other windows by their type: a QMessageBox for alert and
    // confirm, a QInputDialog for prompt. Both derive from QDialog, which makes the static_cast
    // valid. With no such box up the result is null.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && (qobject_cast<QMessageBox*>(w) || qobject_cast<QInputDialog*>(w)))
            return static_cast<QDialog*>(w);
    return nullptr;
}

// Counts the windows of both toolkits. The kiosk's own windows are included, so the number says
// something only when compared with one taken earlier in the same test.
int VisibleTopLevels() {
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        n += w->isVisible() ? 1 : 0;
    GList* gtkWindows = gtk_window_list_toplevels();
    for (GList* l = gtkWindows; l; l = l->next)
        n += gtk_widget_get_visible(GTK_WIDGET(l->data)) ? 1 : 0;
    g_list_free(gtkWindows);
    return n;
}

// The main frame's loads as the engine reports them, apart from the control.
struct LoadWatch {
    // Counts from the moment it is made, so make it before the navigation it is to observe. The
    // handlers get this as a plain pointer, so a watch must stay where it was made and must go
    // before the view does. The unary plus turns each lambda into the plain function pointer that
    // GObject calls.
    explicit LoadWatch(WebKitWebView* view) : view(view) {
        changed = g_signal_connect(
            view, "load-changed",
            G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, LoadWatch* self) {
                // The engine reports the end of a load after a failure too: a failed load raises
                // both finished and failures. This is why Load looks at both counters.
                if (event == WEBKIT_LOAD_FINISHED)
                    ++self->finished;
            }),
            this);
        failed = g_signal_connect(view, "load-failed",
                                  G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent, const char*,
                                                 GError* e, LoadWatch* self) {
                                      ++self->failures;
                                      self->errors << QString::fromUtf8(e->message);
                                      // FALSE lets the other handlers and the engine's own
                                      // reaction go ahead, so watching a load does not change how
                                      // it ends.
                                      return FALSE;
                                  }),
                                  this);
    }
    // The signals carry a pointer to this object, so they have to be cut before it is gone. The
    // view itself lives on and may go on loading.
    ~LoadWatch() {
        g_signal_handler_disconnect(view, changed);
        g_signal_handler_disconnect(view, failed);
    }
    // Borrowed from the Browser, without a reference of its own.
    WebKitWebView* view;
    gulong changed = 0, failed = 0;
    int finished = 0;
    int failures = 0;
    QStringList errors;
};

// One control as a window of the kiosk has it: in a site widget that it fills, at the top left
// of the screen. Records what the control reports; its handlers let everything through unless
// told otherwise.
struct Browser {
    explicit Browser(BrowserFactory& factory, const QString& name = QStringLiteral("TestWindow"))
        : site(std::make_unique<QWidget>()) {
        // The control's log lines call the window by this name, as in "kiosk: renderer of
        // TestWindow crashed". Tests that read the log or use several windows depend on it.
        site->setObjectName(name);
        // The page covers 800 x 600 pixels from the screen's corner. Tests that need a second
        // window put it at x = 820 or beyond, where it does not cover the page and real clicks
        // reach either one.
        site->setGeometry(0, 0, 800, 600);
        control = factory.Create(site.get());
        // A second pointer to the object that control owns. The tests need it for what the
        // BrowserControl interface does not offer: the engine's view, AutoScrolling and the
        // widget's own functions.
        view = dynamic_cast<WebKitBrowserControl*>(control.get());
        wk = view->View();
        // The address is noted before it is judged, so refused addresses are in the list as well.
        // With no refuse function set, cancel becomes false.
        control->OnBeforeNavigate2 = [this](const QString& address, bool& cancel) {
            addresses << address;
            cancel = refuse && refuse(address);
        };
        control->OnStatusTextChange = [this](const QString& text) { statusTexts << text; };
        control->OnDocumentComplete = [this] { ++completed; };
        site->show();
        site->activateWindow();
        // Real pointer input reaches a window only once the X server shows it, so the constructor
        // waits for that.
        exposed = QTest::qWaitForWindowExposed(site.get());
    }
    ~Browser() {
        // The control was created for the site widget, and a Qt parent deletes the children it
        // still has. The control, which the unique_ptr owns, therefore goes first.
        control.reset();
        site.reset();
    }

    // Turns a navigation into a call that returns when the load has ended. The result is false
    // when the load failed or did not finish within LoadTimeoutMs. The address may be a plain file
    // path, as Page returns it, or a URL.
    bool Load(const QString& address) {
        // Made before Navigate, so that no signal of this load is missed.
        LoadWatch watch(wk);
        control->Navigate(address);
        QElapsedTimer t;
        t.start();
        // The engine's signals arrive through this process's event loop, so the loop has to run
        // while waiting. The same holds for the servers of these tests, which answer from this
        // thread.
        while (watch.finished == 0 && t.elapsed() < LoadTimeoutMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return watch.finished > 0 && watch.failures == 0;
    }
    // The script's value as text ("" for undefined or a failure).
    QString Js(const QString& script) {
        // The engine evaluates asynchronously. The callback fills this record and sets done, and
        // the loop below runs events until then. Values come back in their text form: 3 as "3",
        // true as "true", null as "null".
        struct Result {
            bool done = false;
            QString text;
        } result;
        // The length passed on is that of the UTF-8 bytes, which for Chinese text is larger than
        // the number of characters.
        const QByteArray source = script.toUtf8();
        webkit_web_view_evaluate_javascript(
            wk, source.constData(), source.size(), nullptr, nullptr, nullptr,
            +[](GObject* object, GAsyncResult* async, gpointer data) {
                auto* r = static_cast<Result*>(data);
                // A script that throws gives a null value here. The error is not asked for, so the
                // text stays empty, just as for undefined.
                if (JSCValue* value = webkit_web_view_evaluate_javascript_finish(
                        WEBKIT_WEB_VIEW(object), async, nullptr)) {
                    if (!jsc_value_is_undefined(value)) {
                        // Both the text and the value belong to the caller, hence g_free here and
                        // the unref below.
                        char* text = jsc_value_to_string(value);
                        r->text = QString::fromUtf8(text);
                        g_free(text);
                    }
                    g_object_unref(value);
                }
                r->done = true;
            },
            &result);
        QElapsedTimer t;
        t.start();
        while (!result.done && t.elapsed() < EventTimeoutMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return result.text;
    }
    // Runs a script without waiting for it (it may open a box that waits for the visitor).
    void Start(const QString& script) {
        // With no callback, the script's value and its errors are dropped. Js would sit waiting
        // for a script that stops in a box, while after Start the test goes straight on to polling
        // for the box or the title.
        const QByteArray source = script.toUtf8();
        webkit_web_view_evaluate_javascript(wk, source.constData(), source.size(), nullptr, nullptr,
                                            nullptr, nullptr, nullptr);
    }
    // Lets what the page has been asked so far come back from the web process.
    void RoundTrip() {
        // Used mostly before a check that nothing happened, when there is no event to wait for.
        // The answers to these two scripts come back after the page has dealt with what it was
        // given earlier.
        Js(QStringLiteral("1"));
        Js(QStringLiteral("2"));
    }
    // The engine reports a title some time after the page or a script has set it, so the tests
    // mostly poll for it. With no title the result is an empty string.
    QString Title() const { return QString::fromUtf8(webkit_web_view_get_title(wk)); }
    QString Uri() const { return QString::fromUtf8(webkit_web_view_get_uri(wk)); }
    // A point of the page in screen coordinates.
    QPoint At(int x, int y) const { return view->mapToGlobal(QPoint(x, y)); }

    // Declared before control, so that by default too the control would be destroyed before the
    // widget that holds it.
    std::unique_ptr<QWidget> site;
    std::unique_ptr<BrowserControl> control;
    WebKitBrowserControl* view = nullptr;
    WebKitWebView* wk = nullptr;
    QStringList addresses; // as OnBeforeNavigate2 saw them
    QStringList statusTexts;
    // Counted since construction. Tests reset it to 0 after their first load, so that only the
    // navigation under test is counted.
    int completed = 0;
    bool exposed = false;
    // Returns true to cancel the navigation to an address. Most tests set it after the first page
    // has loaded, as that load would be judged by it as well.
    std::function<bool(const QString&)> refuse;
};

// Port 0 lets the system choose. The server closes on return, so nothing listens on the port any
// more, and a later successful connection means that something has taken the address it was given.
quint16 FreePort() {
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

// On loopback a port without a listener refuses at once, so the 2 s are used up only when no
// answer comes at all.
bool Listening(quint16 port) {
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    return socket.waitForConnected(2000);
}

// A web server (or proxy: it takes absolute addresses as well) on loopback that answers every
// request with a page whose title names who answered and what was asked.
class PageServer : public QTcpServer {
public:
    // With a root, the files under it are served as they are (HTML), and only other paths get
    // the page that names the server.
    explicit PageServer(QString name, QString root = QString())
        : name_(std::move(name)), root_(std::move(root)) {
        // The system picks the port, and Address reads it back, so that several servers can run
        // side by side.
        listen(QHostAddress::LocalHost, 0);
        QObject::connect(this, &QTcpServer::newConnection, [this] {
            // One signal may stand for several connections, so the loop takes all that are
            // waiting.
            while (QTcpSocket* socket = nextPendingConnection()) {
                // The socket is also the context object, which ends the connection to this lambda
                // when the socket is deleted.
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    // A request may arrive in pieces. They are collected until the empty line that
                    // ends the header, and nothing is answered before that.
                    buffers_[socket] += socket->readAll();
                    if (!buffers_[socket].contains("\r\n\r\n"))
                        return;
                    const QByteArray line = buffers_[socket].left(buffers_[socket].indexOf("\r\n"));
                    buffers_.remove(socket);
                    requests << QString::fromLatin1(line);
                    // "/redirect?<address>": the server sends the page on to the address.
                    const QUrl asked(QString::fromLatin1(line.split(' ').value(1)));
                    // The page percent-encodes the target so that its own "/", ":" and "?" pass
                    // through the query unharmed. It is decoded once here and goes into the
                    // Location header as a plain address.
                    if (asked.path() == QLatin1String("/redirect")) {
                        socket->write("HTTP/1.1 302 Found\r\nLocation: " +
                                      QUrl::fromPercentEncoding(asked.query().toLatin1()).toUtf8() +
                                      "\r\nConnection: close\r\nContent-Length: 0\r\n\r\n");
                        socket->disconnectFromHost();
                        return;
                    }
                    // QUrl takes the path out of both kinds of target. Without a root this name
                    // stands for nothing, and the check of root_ below keeps it from being opened.
                    QFile file(root_ + QUrl(QString::fromLatin1(line.split(' ').value(1))).path());
                    QByteArray body =
                        "<!DOCTYPE html><title>" + name_.toUtf8() + " " +
                        QString::fromLatin1(line.split(' ').value(1)).toHtmlEscaped().toUtf8() +
                        "</title><p>served</p>";
                    // A path with no file behind it keeps the page above and the status 200. The
                    // request is still noted in requests.
                    if (!root_.isEmpty() && file.open(QIODevice::ReadOnly))
                        body = file.readAll();
                    // A type that the engine cannot show as a page, for the download test. All
                    // other files go out as UTF-8 HTML.
                    const QByteArray type = file.fileName().endsWith(QLatin1String(".bin"))
                                                ? "application/octet-stream"
                                                : "text/html; charset=utf-8";
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: " + type +
                                  "\r\n"
                                  "Connection: close\r\nContent-Length: " +
                                  QByteArray::number(body.size()) + "\r\n\r\n" + body);
                    // Closes only after the buffered answer has been written. Each connection
                    // carries one request, as "Connection: close" announces.
                    socket->disconnectFromHost();
                });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    // Grows over the whole run, since the servers are shared by all tests. Count from a number
    // taken earlier in the test, not from zero.
    QStringList requests; // request lines
    QString Address() const { return QStringLiteral("http://127.0.0.1:%1").arg(serverPort()); }

private:
    QString name_;
    QString root_;
    QHash<QTcpSocket*, QByteArray> buffers_;
};

// The test's own pages stand for the kiosk's local pages.
KioskSettings EngineSettings(const QString& contentDir) {
    KioskSettings s;
    // Makes the files that Page writes count as the kiosk's own local pages.
    // noPageReachesALocalFile puts its file into another directory for exactly this reason.
    s.ContentDir = contentDir;
    // What a page that declares no encoding is read as. pagesWithoutACharsetReadAsTheSetting
    // depends on it.
    s.ContentEncoding = QStringLiteral("GBK");
    return s;
}

} // namespace

// Qt Test runs the private slots in the order of their declaration, and a slot with a "_data"
// partner once for each row. Each test makes its own Browser, while the factories, the servers and
// the page directory are shared. A test must therefore cope with what earlier ones left there,
// such as requests already noted or files of the same name.
class SafeBrowserTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void noInspectorWhateverTheEnvironmentSays();
    void webProcessesAreSandboxedAndShared();
    void webProcessOutsideTheSandboxReported_data();
    void webProcessOutsideTheSandboxReported();

    void noContextMenu();
    void downloadsAreCancelled_data();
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
    void certificateErrorsRefusedWithoutAPrompt_data();
    void certificateErrorsRefusedWithoutAPrompt();
    void nothingIsWrittenToDisk();

    void newWindowIsNeverOpened_data();
    void newWindowIsNeverOpened();
    void windowCloseReachesBeforeNavigate2_data();
    void windowCloseReachesBeforeNavigate2();
    void scriptLinksReachBeforeNavigate2_data();
    void scriptLinksReachBeforeNavigate2();
    void scriptAddressGivenToNavigate_data();
    void scriptAddressGivenToNavigate();
    void frameNavigationIsJudgedAndARefusedFrameStaysEmpty_data();
    void frameNavigationIsJudgedAndARefusedFrameStaysEmpty();
    void documentCompleteOnlyForALoadedPage_data();
    void documentCompleteOnlyForALoadedPage();
    void goBackReturnsToThePreviousPage();
    void statusTextFollowsThePointer();
    void injectedKeysScrollThePage();
    void clickAtThePointerFocusesThePage();

    void pagesWithoutACharsetReadAsTheSetting();
    void proxyOfTheSettingsElseOfTheEnvironment_data();
    void proxyOfTheSettingsElseOfTheEnvironment();

    void deadWebProcessIsReplacedInPlaceWithoutADialog();
    void hungWebProcessIsEndedAndEveryPageComesBack();

    void middleClickAutoScrollsAndNeverPastes_data();
    void middleClickAutoScrollsAndNeverPastes();
    void middleClickPastesInNoTextFieldOfTheKiosk();
    void newWindowAddressWhileTheRequestIsAnswered_data();
    void newWindowAddressWhileTheRequestIsAnswered();
    void scriptLinkThatOpensAWindowRunsOnce();
    void newWindowStormIsHeardThreeTimes();
    void dialogStormShowsThreeBoxesUntilThePageIsLeft();
    void leavingThePageDismissesItsBox();
    void aboutBlankByThePageReachesBeforeNavigate2_data();
    void aboutBlankByThePageReachesBeforeNavigate2();
    void noPageReachesALocalFile_data();
    void noPageReachesALocalFile();

private:
    QString Page(const QString& name, const QByteArray& html);
    QString Page(const QString& name, const QString& html) { return Page(name, html.toUtf8()); }

    // One directory for all tests. A name used again, such as second.html, replaces the earlier
    // file, so a test writes its pages before loading them.
    QTemporaryDir pages_;
    std::unique_ptr<WebKitBrowserFactory> factory_;
    std::unique_ptr<WebKitBrowserFactory> proxiedFactory_;
    std::unique_ptr<PageServer> environmentProxy_;
    std::unique_ptr<PageServer> settingsProxy_;
    std::unique_ptr<PageServer> direct_;
    std::unique_ptr<PageServer> site_; // the test's pages over http, one origin
    // Pages from this server share an origin, so a page's script may read its frame through
    // contentDocument. Tests that look into a frame use these addresses and not file paths.
    QString Http(const QString& name) const { return site_->Address() + QLatin1Char('/') + name; }
    quint16 inspectorPort_ = 0;
    quint16 inspectorHttpPort_ = 0;
};

void SafeBrowserTest::initTestCase() {
    QVERIFY(pages_.isValid());
    QVERIFY(Home().isValid());
    QVERIFY(X());
    // Every way the environment can ask for an inspector or a sandbox-free engine; read when
    // GTK starts and when the first engine context is made.
    inspectorPort_ = FreePort();
    inspectorHttpPort_ = FreePort();
    // The variables are set on purpose so that the start-up code has something to remove.
    // noInspectorWhateverTheEnvironmentSays checks that they are gone afterwards.
    qputenv("WEBKIT_INSPECTOR_SERVER", "127.0.0.1:" + QByteArray::number(inspectorPort_));
    qputenv("WEBKIT_INSPECTOR_HTTP_SERVER", "127.0.0.1:" + QByteArray::number(inspectorHttpPort_));
    qputenv("WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS", "1");
    qputenv("GTK_DEBUG", "interactive");
    // The machine's proxy, as Debian's /etc/environment sets it; local addresses go direct.
    environmentProxy_ = std::make_unique<PageServer>(QStringLiteral("environment-proxy"));
    settingsProxy_ = std::make_unique<PageServer>(QStringLiteral("settings-proxy"));
    direct_ = std::make_unique<PageServer>(QStringLiteral("direct"));
    site_ = std::make_unique<PageServer>(QStringLiteral("site"), pages_.path());
    qputenv("http_proxy", environmentProxy_->Address().toLatin1());
    qputenv("no_proxy", "127.0.0.1,localhost");
    // Nothing of the engine's may land in the visitor-facing machine's home.
    qputenv("HOME", Home().path().toUtf8());
    // Each of these would take precedence over HOME. Without them the engine's libraries fall back
    // to directories below HOME, such as .cache and .config, where nothingIsWrittenToDisk looks.
    for (const char* dir : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
        qunsetenv(dir);

    // Comes after all changes to the environment, which GTK and the engine read as they start, and
    // before the first factory.
    QVERIFY(StartWebKitPlatform());
    factory_ = std::make_unique<WebKitBrowserFactory>(EngineSettings(pages_.path()));
    // The same settings except for the proxy, so that a different answer in the proxy test can
    // come only from ProxyUrl.
    KioskSettings proxied = EngineSettings(pages_.path());
    proxied.ProxyUrl = settingsProxy_->Address();
    proxiedFactory_ = std::make_unique<WebKitBrowserFactory>(proxied);
}

void SafeBrowserTest::cleanupTestCase() {
    // The factories go before the servers they were set up with. Left to the members' own
    // destruction, which runs in reverse order of declaration, the servers would go first.
    proxiedFactory_.reset();
    factory_.reset();
}

// Writes the bytes as they are, which data.bin needs, and returns the full path, or an empty
// string when the file cannot be opened. An existing file is replaced. The file is closed on
// return, so its content is complete before a test loads it.
QString SafeBrowserTest::Page(const QString& name, const QByteArray& html) {
    const QString path = pages_.filePath(name);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    file.write(html);
    return path;
}

void SafeBrowserTest::noInspectorWhateverTheEnvironmentSays() {
    Browser b(*factory_);
    PopupWatch popups;
    QVERIFY(b.Load(Page(QStringLiteral("plain.html"), QStringLiteral("<p>plain</p>"))));
    for (const char* name : {"WEBKIT_INSPECTOR_SERVER", "WEBKIT_INSPECTOR_HTTP_SERVER",
                             "WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS", "GTK_DEBUG"})
        QVERIFY2(!qEnvironmentVariableIsSet(name), name);
    // Both ports were free when the engine started, and the environment told it to listen there. A
    // connection that succeeds would mean that it did.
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
    // These keys go straight to the widget through Qt, without the X server. The round trip after
    // them gives the page and the engine time to react before the last look for windows.
    QTest::keyClick(b.view, Qt::Key_I, inspectorKeys);
    QTest::keyClick(b.view, Qt::Key_D, inspectorKeys);
    QTest::keyClick(b.view, Qt::Key_F12);
    b.RoundTrip();
    popups.Look();
    QCOMPARE(popups.seen, QStringList());
    QVERIFY(!webkit_settings_get_enable_developer_extras(webkit_web_view_get_settings(b.wk)));
}

void SafeBrowserTest::webProcessesAreSandboxedAndShared() {
    // The kiosk's three content windows.
    Browser first(*factory_, QStringLiteral("Form2"));
    Browser second(*factory_, QStringLiteral("Form3"));
    Browser third(*factory_, QStringLiteral("Form6"));
    QVERIFY(first.Load(Page(QStringLiteral("one.html"), QStringLiteral("<p>one</p>"))));
    QVERIFY(second.Load(Page(QStringLiteral("two.html"), QStringLiteral("<p>two</p>"))));
    QVERIFY(third.Load(Page(QStringLiteral("three.html"), QStringLiteral("<p>three</p>"))));
    const QList<qint64> processes = WebProcesses();
    // WebProcesses lists the web processes below this test as a whole, so a count of one means
    // that the three views share it.
    QCOMPARE(processes.size(), 1);
    // Sandboxed: the web process sees a file system of its own making, not the kiosk's.
    const QString own = MountNamespace(QCoreApplication::applicationPid());
    QVERIFY(!own.isEmpty());
    QVERIFY2(MountNamespace(processes.first()) != own, qPrintable(own));
    QFile status(QStringLiteral("/proc/%1/status").arg(processes.first()));
    QVERIFY(status.open(QIODevice::ReadOnly));
    // The kernel's own flag for the process. With 1, neither it nor its children can gain
    // privileges by running a setuid program.
    QVERIFY2(status.readAll().contains("NoNewPrivs:\t1"), "web process may gain privileges");
}

void SafeBrowserTest::webProcessOutsideTheSandboxReported_data() {
    QTest::addColumn<bool>("besideAnUnsandboxedOne");
    QTest::newRow("all sandboxed") << false;
    QTest::newRow("beside a web process without sandbox") << true;
}

void SafeBrowserTest::webProcessOutsideTheSandboxReported() {
    QFETCH(bool, besideAnUnsandboxedOne);
    // A web process of this process outside any sandbox: from an engine context of its own with
    // the sandbox off (the engine's default), as the engine starts them when it believes a
    // container sandboxes it already.
    WebKitWebContext* bare = nullptr;
    GtkWidget* bareWindow = nullptr;
    // Runs on each way out, including a failed check, which returns from the middle of the test.
    // The window goes first, as the view in it uses the context. In the row without a bare process
    // both pointers are still null, which g_clear_object accepts.
    auto freeBare = qScopeGuard([&] {
        if (bareWindow)
            gtk_widget_destroy(bareWindow);
        g_clear_object(&bare);
    });
    const qint64 self = QCoreApplication::applicationPid();
    auto unsandboxed = [self] {
        QList<qint64> pids;
        for (const WebProcess& p : WebProcessesOf(self))
            if (!p.sandboxed)
                pids << p.pid;
        return pids;
    };
    // The starting point must be clean. A process left outside a sandbox by an earlier test would
    // be reported by the new factory and spoil both rows.
    QCOMPARE(unsandboxed(), QList<qint64>());
    if (besideAnUnsandboxedOne) {
        bare = webkit_web_context_new_ephemeral();
        // An offscreen window lets the view work without a window coming up on the display.
        bareWindow = gtk_offscreen_window_new();
        GtkWidget* view = webkit_web_view_new_with_context(bare);
        gtk_container_add(GTK_CONTAINER(bareWindow), view);
        gtk_widget_show_all(bareWindow);
        // Loading something makes the engine start the web process, which appears some time later,
        // hence the polling below.
        webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), "<p>bare</p>", "about:blank");
        QTRY_COMPARE_WITH_TIMEOUT(unsandboxed().size(), 1, LoadTimeoutMs);
    }
    // Taken before the new factory starts its own process, so the list holds just the bare one,
    // whose id the expected log line names.
    const QList<qint64> outside = unsandboxed();

    // A kiosk's engine, told of its first web process, looks at every web process of the
    // kiosk's once its own runs.
    WebKitBrowserFactory fresh(EngineSettings(pages_.path()));
    int told = 0;
    fresh.OnUnsandboxedWebProcess([&] { ++told; });
    StderrCapture err;
    Browser b(fresh);
    QVERIFY(b.Load(Page(QStringLiteral("inside.html"), QStringLiteral("<p>inside</p>"))));
    if (besideAnUnsandboxedOne) {
        QTRY_COMPARE_WITH_TIMEOUT(told, 1, EventTimeoutMs);
        QCOMPARE(err.Lines(), QStringList{QStringLiteral("kiosk: error: the web engine started its "
                                                         "web process %1 without its sandbox")
                                              .arg(outside.first())});
    } else {
        // Its own web process is found sandboxed: nothing said, and nothing later either.
        QTRY_VERIFY_WITH_TIMEOUT(!WebProcessesOf(self).isEmpty(), EventTimeoutMs);
        // A report that must not come gives nothing to wait for, so the test allows it a second in
        // which to appear.
        QTest::qWait(1000);
        QCOMPARE(told, 0);
        QCOMPARE(err.Lines(), QStringList());
    }
    QCOMPARE(told, besideAnUnsandboxedOne ? 1 : 0);
}

void SafeBrowserTest::noContextMenu() {
    Browser b(*factory_);
    // The page's handler does not prevent the default action, so a menu would still be the
    // engine's next step. The title it sets proves that the right click reached the page. Without
    // that proof, a click that got lost would pass the test as well.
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

void SafeBrowserTest::downloadsAreCancelled_data() {
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("started"); // the engine starts a download it then cancels
    // The attribute asks for a download outright, so the engine makes a download object, which the
    // control then cancels.
    QTest::newRow("link with a download attribute")
        << "<a id=d href='data.bin' download='data.bin'>file</a>" << true;
    // Here it is the answer's type, application/octet-stream, that the engine cannot show. The
    // load is refused at that point: a failed load and no download object.
    QTest::newRow("file the engine cannot show") << "<a id=d href='data.bin'>file</a>" << false;
}

void SafeBrowserTest::downloadsAreCancelled() {
    QFETCH(QString, link);
    QFETCH(bool, started);
    Browser b(*factory_);
    // The control's handler runs first and cancels the download at once; what is left of it
    // here shows whether anything was received or written.
    QList<WebKitDownload*> downloads;
    // The context is shared with the other tests and the list is local to this one, so the handler
    // has to be removed at the end. The extra reference keeps each download readable after the
    // engine has dropped it.
    const gulong handler = g_signal_connect(
        factory_->Context(), "download-started",
        G_CALLBACK(+[](WebKitWebContext*, WebKitDownload* download, QList<WebKitDownload*>* d) {
            *d << WEBKIT_DOWNLOAD(g_object_ref(download));
        }),
        &downloads);
    auto disconnect = qScopeGuard([&] {
        g_signal_handler_disconnect(factory_->Context(), handler);
        for (WebKitDownload* d : downloads)
            g_object_unref(d);
    });
    QByteArray binary(4096, '\0');
    // A mix of byte values and not text: each is the low byte of i * 7, so i = 37 gives 259, which
    // is stored as 3.
    for (int i = 0; i < binary.size(); ++i)
        binary[i] = char(i * 7);
    Page(QStringLiteral("data.bin"), binary);
    Page(QStringLiteral("download.html"), link);
    const QString page = Http(QStringLiteral("download.html"));
    QVERIFY(b.Load(page));
    // Made after the page itself has loaded, so a failure counted here belongs to the click.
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
        // No destination was ever set and no byte received, so the download was stopped before it
        // could write anything.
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

void SafeBrowserTest::fileChooserGivesNoFile() {
    Browser b(*factory_);
    // The title records how far things went: "asked" when the click reached the input, "chosen"
    // when a file was picked. The test needs the first, so that a click that misses cannot pass,
    // and must not see the second.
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

void SafeBrowserTest::permissionRequestsAreDenied_data() {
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
    // The page finds no navigator.mediaDevices, so the script takes its last branch. A stream that
    // was granted, or a request that failed in another way, would leave a different title.
    QTest::newRow("camera") << "navigator.mediaDevices ? navigator.mediaDevices.getUserMedia("
                               "{video:true}).then(function(){document.title='granted';},"
                               "function(e){document.title='answer:'+e.name;}) : "
                               "document.title='answer:no media devices';"
                            << "answer:no media devices";
}

void SafeBrowserTest::permissionRequestsAreDenied() {
    QFETCH(QString, request);
    QFETCH(QString, denied);
    Browser b(*factory_);
    // The request is put into an onclick attribute in double quotes, so double quotes inside it
    // become character references, which the HTML parser turns back.
    QVERIFY(b.Load(
        Page(QStringLiteral("permission.html"),
             QStringLiteral("<body style='margin:0'><button id=b style='width:300px;"
                            "height:120px' onclick=\"%1\">ask</button></body>")
                 .arg(QString(request).replace(QLatin1Char('"'), QLatin1String("&quot;"))))));
    PopupWatch popups;
    // Asked twice: the second request gets no better answer than the first.
    for (int i = 0; i < 2; ++i) {
        // Resets the title, so that the second answer cannot be confused with the one left from
        // the first round.
        b.Js(QStringLiteral("document.title='waiting';"));
        Click(b.At(60, 60));
        QTRY_COMPARE_WITH_TIMEOUT(b.Title(), denied, EventTimeoutMs);
    }
    popups.Look();
    QCOMPARE(popups.seen, QStringList());
}

void SafeBrowserTest::nonWebAddressesNeverLeaveThePage_data() {
    QTest::addColumn<QString>("how");     // "click", "script" or "navigate"
    QTest::addColumn<QString>("address"); // as the page or the kiosk writes it

    QTest::newRow("mail link") << "click"
                               << "mailto:visitor@example.org";
    QTest::newRow("network share link") << "click"
                                        << "smb://server/share/x.doc";
    QTest::newRow("telephone by script") << "script"
                                         << "tel:+8659187654321";
    // Navigate is the kiosk's own way in. An address that a page may not open is refused there by
    // the same rule.
    QTest::newRow("mail address given to Navigate") << "navigate"
                                                    << "mailto:visitor@example.org";
    // The engine's own pages, loaded by the application.
    QTest::newRow("engine page given to Navigate") << "navigate"
                                                   << "webkit://gpu";
}

void SafeBrowserTest::nonWebAddressesNeverLeaveThePage() {
    QFETCH(QString, how);
    QFETCH(QString, address);

    Browser b(*factory_);
    const QString page = Page(QStringLiteral("links.html"),
                              QStringLiteral("<a id=l href='%1'>link</a>").arg(address));
    QVERIFY(b.Load(page));
    // Taken before the attempt. The same list afterwards shows that the refused address did not
    // make the engine change its web process.
    const QList<qint64> processes = WebProcesses();
    // The first load has been noted and counted as well. After this the lists hold only what the
    // attempt causes.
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
    // Exactly one entry: the handler is told once, and no second navigation follows the refusal.
    QCOMPARE(b.addresses, QStringList{address});
    QCOMPARE(b.Uri(), QUrl::fromLocalFile(page).toString(QUrl::FullyEncoded));
    // The address alone could stay while the content is replaced, so the link's text is read from
    // the document too.
    QCOMPARE(b.Js(QStringLiteral("document.getElementById('l').textContent")),
             QStringLiteral("link"));
    QCOMPARE(WebProcesses(), processes);
    QCOMPARE(b.completed, 0);
    // Logged without what follows the scheme of an address with no host: it can hold what a
    // visitor typed (a mail address, a number).
    QCOMPARE(err.Lines(),
             QStringList{QStringLiteral("kiosk: refused navigation: ") + LoggableAddress(address)});
}

void SafeBrowserTest::droppedLinkDoesNotNavigate() {
    Browser b(*factory_);
    // An engine may also turn a dropped link into a request for a new window, so those are counted
    // and refused here.
    int newWindows = 0;
    b.control->OnNewWindow2 = [&](const QString&, bool& cancel) {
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
    // Asks for the property of the view's X window without deleting it. Xlib may allocate the data
    // even when there is nothing in it, so it is freed whenever the pointer is set.
    XGetWindowProperty(X(), gdk_x11_window_get_xid(viewWindow), aware, 0, 1, False, AnyPropertyType,
                       &type, &format, &items, &after, &data);
    if (data)
        XFree(data);
    // Type 0 (None) is how Xlib says that the window has no such property.
    QCOMPARE(type, Atom(0));
    QCOMPARE(gtk_drag_dest_get_target_list(GTK_WIDGET(b.wk)), nullptr);

    // A drag that Qt's window takes is refused by the control and what holds the view.
    QMimeData mime;
    // The dropped file lies among the kiosk's own pages, which the control would load if asked. A
    // refusal therefore concerns the drop and not the address.
    mime.setUrls({QUrl::fromLocalFile(other)});
    const QPoint at(100, 100);
    const Qt::DropActions actions = Qt::CopyAction | Qt::LinkAction;
    // The view's child widgets are tried as well, because Qt offers a drag to the innermost widget
    // under the pointer first.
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

void SafeBrowserTest::printAndFullScreenRequestsDoNothing() {
    Browser b(*factory_);
    // The button works with each form of the interface: none at all, one that returns a promise,
    // and the older one that returns nothing. For the last the page looks after 500 ms whether an
    // element fills the screen. All end in "refused" or "full screen", so the test waits for one
    // title.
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
    // The title is set after print() returns, so seeing it shows that the script was not held up
    // by a print dialog.
    b.Js(QStringLiteral("window.print(); document.title='after print';"));
    QTRY_COMPARE_WITH_TIMEOUT(b.Title(), QStringLiteral("after print"), EventTimeoutMs);
    b.RoundTrip();
    popups.Look();
    QCOMPARE(popups.seen, QStringList());
    QCOMPARE(VisibleTopLevels(), windows);
    QCOMPARE(b.site->geometry(), geometry);
    // The view still fills the site exactly: neither of the two was resized by the request.
    QCOMPARE(b.view->geometry(), QRect(QPoint(0, 0), geometry.size()));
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
    // The prompt offers "visitor" as its text and the test types nothing, so OK returns that
    // default. Cancel gives the script null, which the title shows as "prompt:null".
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

    // The box belongs to the page: the kiosk goes on around it.
    struct Shown {
        bool window = false, visible = false, onTop = false;
        Qt::WindowModality modality = Qt::NonModal;
        QString text;
    };
    // Stays empty when no box came, which the check after the title catches.
    std::optional<Shown> shown;
    // The script stands still until its box is answered, and the test itself waits in the event
    // loop. The touch therefore has to come from a timer on that loop.
    QTimer visitor;
    visitor.setInterval(50);
    QObject::connect(&visitor, &QTimer::timeout, [&] {
        QWidget* box = ShownBox();
        if (!box)
            return;
        // Stopped before the touch, so that only one box is answered and noted.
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
            // QInputDialog does not hand out its buttons, so they are found through the button box
            // among its children.
            if (auto* buttons = input->findChild<QDialogButtonBox*>())
                button = buttons->button(ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel);
        }
        // Without the expected button the box is closed anyway. The script then goes on, and the
        // checks decide.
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
    QTRY_VERIFY_WITH_TIMEOUT(!ShownBox(), EventTimeoutMs);
}

void SafeBrowserTest::certificateErrorsRefusedWithoutAPrompt_data() {
    QTest::addColumn<bool>("fromLocalPage");
    QTest::newRow("first page of a view") << false;
    QTest::newRow("link from a local page") << true;
}

void SafeBrowserTest::certificateErrorsRefusedWithoutAPrompt() {
    QFETCH(bool, fromLocalPage);
    // A server with a certificate nobody vouches for.
    QTemporaryDir dir;
    QProcess make;
    // Makes a certificate signed by its own key, valid for one day. With -nodes the key file is
    // not encrypted, so it can be read below without a passphrase.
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
    // The two counters tell apart how far the engine went: connections counts handshakes begun,
    // served counts requests answered. A refused certificate shows as a handshake with no request
    // after it.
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

    Browser b(*factory_);
    if (fromLocalPage)
        QVERIFY(
            b.Load(Page(QStringLiteral("before.html"), QStringLiteral("<title>before</title>"))));
    PopupWatch popups;
    StderrCapture err;
    const QString address = QStringLiteral("https://127.0.0.1:%1/").arg(port);
    b.completed = 0;
    LoadWatch watch(b.wk);
    b.control->Navigate(address);
    // Waits for the failure itself, because its text decides below which log output is expected.
    QTRY_VERIFY_WITH_TIMEOUT(!watch.errors.isEmpty(), LoadTimeoutMs);
    // The engine reports a refused certificate as such, and the kiosk logs it as the operator
    // log keeps addresses (scheme, host and path). Leaving a local page for the site (a new web
    // process), the engine reports the same refusal as a cancelled load about 4 times in 10:
    // the page is refused all the same, with nothing logged.
    const QStringList refused{QStringLiteral("kiosk: refused certificate: ") +
                              LoggableAddress(address)};
    // Only the start from a local page may end in the cancelled form. In the other row the log
    // line is required whatever the error says.
    if (!fromLocalPage || watch.errors.first() != QLatin1String("Operation was cancelled"))
        QCOMPARE(err.Lines(), refused);
    else
        QCOMPARE(err.Lines(), QStringList());
    QVERIFY(connections > 0);
    QCOMPARE(served, 0);
    // After the failure the engine may still be loading something of its own in place of the page.
    // The checks on content and on completed need that to be over.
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

void SafeBrowserTest::nothingIsWrittenToDisk() {
    {
        Browser b(*factory_);
        // Loaded over http, because cookies and site storage belong to a site. The Browser is
        // destroyed at the end of this block, so what it writes on closing is found by the search
        // below.
        QVERIFY(b.Load(direct_->Address() + QStringLiteral("/remember")));
        // One entry in each kind of storage that a site can ask to keep: a cookie with a lifetime,
        // local storage, a database and a cache.
        b.Js(QStringLiteral("document.cookie='visitor=1; max-age=86400';"
                            "localStorage.setItem('visitor','1');"
                            "indexedDB.open('visitor', 1);"
                            "caches.open('visitor');"));
        b.RoundTrip();
        // Storage does work while the page is open. Otherwise the empty home directory would prove
        // nothing.
        QCOMPARE(b.Js(QStringLiteral("localStorage.getItem('visitor')")), QStringLiteral("1"));
    }
    QVERIFY(webkit_web_context_is_ephemeral(factory_->Context()));
    QDirIterator files(Home().path(), QDir::Files | QDir::Hidden | QDir::System,
                       QDirIterator::Subdirectories);
    QStringList written;
    while (files.hasNext()) {
        // What the engine and its libraries note of themselves is no visitor's data: each
        // sandbox started (a process id), the settings cache, the media plug-in and font lists.
        const QString path = files.next();
        if (!path.endsWith(QLatin1String("/bwrapinfo.json")) &&
            !path.endsWith(QLatin1String("/.cache/dconf/user")) &&
            !path.contains(QLatin1String("/.cache/gstreamer-1.0/")) &&
            !path.contains(QLatin1String("/.cache/fontconfig/")))
            written << path;
    }
    QVERIFY2(written.isEmpty(), qPrintable(written.join(QLatin1Char('\n'))));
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
    QTest::newRow("target=_blank, allowed") << "allows" << link << true;
    // With no handler set the request counts as allowed, so the outcome is that of the "allows"
    // rows: the address opens in the same view.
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
        // cancels is captured by value because it belongs to this block, while the handler is used
        // after the block has ended.
        b.control->OnNewWindow2 = [&newWindows, cancels](const QString&, bool& cancel) {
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
    b.addresses.clear();

    b.Js(request);
    if (openedHere) {
        // Through the window's policy like any navigation; the first page stays behind it.
        QTRY_COMPARE_WITH_TIMEOUT(b.addresses, QStringList{QUrl::fromLocalFile(second).toString()},
                                  EventTimeoutMs);
        // Being able to go back shows that the new address was added to this view's history and
        // did not replace the first page.
        QTRY_VERIFY_WITH_TIMEOUT(webkit_web_view_can_go_back(b.wk), EventTimeoutMs);
        QCOMPARE(b.Uri(), QUrl::fromLocalFile(second).toString());
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(newWindows, 1, EventTimeoutMs);
        b.RoundTrip();
        QCOMPARE(b.Uri(), QUrl::fromLocalFile(first).toString());
        QCOMPARE(b.addresses, QStringList());
    }
    QCOMPARE(newWindows, handler == QLatin1String("none") ? 0 : 1);
    // Whatever the handler answered, no window was added.
    QCOMPARE(VisibleTopLevels(), windows);
}

void SafeBrowserTest::windowCloseReachesBeforeNavigate2_data() {
    QTest::addColumn<bool>("history");
    QTest::addColumn<QString>("script");
    // Browsers commonly ignore window.close() from a page that has history and was not opened by a
    // script. The control must report the request in that case too.
    QTest::newRow("page with history") << true << "window.close()";
    QTest::newRow("page without history") << false << "window.close()";
    QTest::newRow("frame") << true << "document.getElementById('f').contentWindow.close()";
    QTest::newRow("script link") << true << "document.getElementById('c').click()";
    QTest::newRow("script link in a frame")
        << true << "document.getElementById('f').contentDocument.getElementById('c').click()";
}

void SafeBrowserTest::windowCloseReachesBeforeNavigate2() {
    QFETCH(bool, history);
    QFETCH(QString, script);
    // Over http, so that the page may look into its frame.
    Browser b(*factory_);
    Page(QStringLiteral("frame.html"),
         QStringLiteral("<a id=c href='javascript:window.close()'>close</a>"));
    Page(QStringLiteral("a.html"), QStringLiteral("<p>a</p>"));
    if (history)
        QVERIFY(b.Load(Http(QStringLiteral("a.html"))));
    Page(QStringLiteral("b.html"),
         QStringLiteral("<a id=c href='javascript:window.close()'>close</a>"
                        "<iframe id=f src='frame.html'></iframe>"));
    const QString second = Http(QStringLiteral("b.html"));
    // The refuse function is set only after both loads. The first page, if loaded, gives the view
    // its history.
    QVERIFY(b.Load(second));
    // As the web window does: a close request is never let through.
    b.refuse = [](const QString& address) { return address == QLatin1String(WindowCloseAddress); };
    // The frame loads on its own. Its document must be complete before its link can be used, and
    // before the list is cleared, because the frame's own navigation is noted there too.
    QTRY_COMPARE_WITH_TIMEOUT(
        b.Js(QStringLiteral("document.getElementById('f').contentDocument.readyState")),
        QStringLiteral("complete"), EventTimeoutMs);
    b.addresses.clear();
    b.Js(script);
    QTRY_VERIFY_WITH_TIMEOUT(b.addresses.contains(QLatin1String(WindowCloseAddress)),
                             EventTimeoutMs);
    b.RoundTrip();
    // Counted rather than compared as a whole list, since a script link's own address is reported
    // as well, besides the close request it leads to.
    QCOMPARE(b.addresses.count(QLatin1String(WindowCloseAddress)), 1);
    // The control closes nothing itself; the web window decides.
    QCOMPARE(b.Uri(), second);
    QVERIFY(b.view->isVisible());
}

void SafeBrowserTest::scriptLinksReachBeforeNavigate2_data() {
    QTest::addColumn<QString>("href"); // as written in the page
    QTest::addColumn<QString>("reported");
    QTest::addColumn<bool>("refuseAll"); // else the web window's rule: the scheme in small letters
    QTest::addColumn<bool>("refused");
    QTest::addColumn<bool>("inFrame");
    QTest::addColumn<QString>("element"); // link, form (its action) or button (its formaction)

    // void makes the script's value undefined. A script address that yields a text would replace
    // the document with it, and the title check would look at another page.
    const QString run = QStringLiteral("javascript:void(document.title='ran')");
    const QString capitals = QStringLiteral("JavaScript:void(document.title='ran')");
    QTest::newRow("allowed") << run << run << false << false << false << "link";
    QTest::newRow("refused") << run << run << true << true << false << "link";
    // The rule in the test accepts only addresses that begin with "javascript:" in small letters.
    // The engine runs "JavaScript:" just as well, so the control must report the scheme as
    // written, for the rule to refuse it.
    QTest::newRow("capitalised scheme") << capitals << capitals << false << true << false << "link";
    QTest::newRow("all capitals") << "JAVASCRIPT:void(document.title='ran')"
                                  << "JAVASCRIPT:void(document.title='ran')" << false << true
                                  << false << "link";
    // An address loses its leading blanks when it is parsed, but keeps its capitals. The reported
    // form is therefore the capitalised address without the blanks, and it is refused.
    QTest::newRow("leading blanks") << " \t JavaScript:void(document.title='ran')" << capitals
                                    << false << true << false << "link";
    // &#74; is "J" and &#x53; is "S", so the HTML parser turns the attribute into "JavaScript:..."
    // before anyone judges it.
    QTest::newRow("character references") << "&#74;ava&#x53;cript:void(document.title='ran')"
                                          << capitals << false << true << false << "link";
    // Tabs are dropped from an address when it is parsed, so "java", tab, "script:" is reported as
    // plain "javascript:", which the rule lets through, and the script runs.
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

void SafeBrowserTest::scriptLinksReachBeforeNavigate2() {
    QFETCH(QString, href);
    QFETCH(QString, reported);
    QFETCH(bool, refuseAll);
    QFETCH(bool, refused);
    QFETCH(bool, inFrame);
    QFETCH(QString, element);

    Browser b(*factory_);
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
    // The path to the document under test, put before each script, so that the same steps serve
    // the page and the frame.
    const QString document = inFrame
                                 ? QStringLiteral("document.getElementById('f').contentDocument")
                                 : QStringLiteral("document");
    QTRY_COMPARE_WITH_TIMEOUT(b.Js(document + QStringLiteral(".readyState")),
                              QStringLiteral("complete"), EventTimeoutMs);
    // Set after the page has loaded, because this rule would refuse the page's own http address.
    b.refuse = [refuseAll](const QString& address) {
        return refuseAll || !address.startsWith(QLatin1String("javascript:"));
    };
    b.addresses.clear();
    b.Js(document + QStringLiteral(".getElementById('l').click()"));
    // The whole list is compared: the link is reported once, in the expected spelling, and no
    // other navigation goes with it.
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

void SafeBrowserTest::scriptAddressGivenToNavigate_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<QString>("title");
    // The script part is percent-decoded before it runs, so "ran%20here" sets the title "ran
    // here". The handler is still given the address as it was passed to Navigate.
    QTest::newRow("allowed, decoded as a browser does")
        << "javascript:document.title='ran%20here'" << false << "ran here";
    QTest::newRow("refused") << "javascript:document.title='ran'" << true << "before";
}

void SafeBrowserTest::scriptAddressGivenToNavigate() {
    QFETCH(QString, address);
    QFETCH(bool, refused);
    QFETCH(QString, title);
    Browser b(*factory_);
    QVERIFY(b.Load(Page(QStringLiteral("target.html"), QStringLiteral("<title>before</title>"))));
    b.refuse = [refused](const QString&) { return refused; };
    b.addresses.clear();
    b.control->Navigate(address);
    // Checked without waiting: Navigate asks the handler before it returns.
    QCOMPARE(b.addresses, QStringList{address});
    b.RoundTrip();
    QTRY_COMPARE_WITH_TIMEOUT(b.Title(), title, EventTimeoutMs);
    b.RoundTrip();
    // Checked once more after another round trip, so that a script that runs late would be noticed
    // in the refused row.
    QCOMPARE(b.Title(), title);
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
    Page(QStringLiteral("inner.html"), QStringLiteral("<p>INNER</p>"));
    Page(QStringLiteral("outer.html"), QStringLiteral("<iframe id=f src='inner.html'></iframe>"));
    const QString innerAddress = Http(QStringLiteral("inner.html"));
    const QString outer = Http(QStringLiteral("outer.html"));
    // Set before the load, because the frame asks for its address while the outer page is still
    // loading.
    b.refuse = [&](const QString& address) { return refused && address == innerAddress; };
    // The server's list is shared by both rows, so the test works with the increase: 1 for the
    // allowed frame, 0 for the refused one.
    const int innerRequests =
        int(site_->requests.count(QStringLiteral("GET /inner.html HTTP/1.1")));
    QVERIFY(b.Load(outer));
    // The page is judged first and its frame second.
    QTRY_COMPARE_WITH_TIMEOUT(b.addresses, (QStringList{outer, innerAddress}), EventTimeoutMs);
    b.RoundTrip();
    // contentDocument and its body may be null, so each is checked before it is read. An empty
    // text then stands for an empty frame.
    QCOMPARE(b.Js(QStringLiteral("document.getElementById('f').contentDocument"
                                 " && document.getElementById('f').contentDocument.body"
                                 " ? document.getElementById('f').contentDocument.body.innerText"
                                 " : ''"))
                 .trimmed(),
             content);
    // One report for the whole page. A frame adds none, and refusing one does not hold it back.
    QCOMPARE(b.completed, 1);
    // A refused frame is not even fetched.
    QCOMPARE(site_->requests.count(QStringLiteral("GET /inner.html HTTP/1.1")) - innerRequests,
             refused ? 0 : 1);
}

void SafeBrowserTest::documentCompleteOnlyForALoadedPage_data() {
    QTest::addColumn<QString>("what");
    QTest::addColumn<int>("completed");
    QTest::newRow("a page") << "page" << 1;
    QTest::newRow("a page with frames") << "frames" << 1;
    QTest::newRow("a refused page") << "refused" << 0;
    QTest::newRow("a missing file") << "missing" << 0;
    QTest::newRow("a page left before it loaded") << "interrupted" << 1;
}

void SafeBrowserTest::documentCompleteOnlyForALoadedPage() {
    QFETCH(QString, what);
    QFETCH(int, completed);
    Browser b(*factory_);
    QVERIFY(b.Load(Page(QStringLiteral("start.html"), QStringLiteral("<p>start</p>"))));
    Page(QStringLiteral("f1.html"), QStringLiteral("<p>1</p>"));
    const QString page = Page(QStringLiteral("complete.html"), QStringLiteral("<p>complete</p>"));
    const QString frames =
        Page(QStringLiteral("frames.html"),
             QStringLiteral("<iframe src='f1.html'></iframe><iframe src='f1.html'></iframe>"));
    // The start page has been counted by now, so the expected numbers apply to the navigation
    // below only.
    b.completed = 0;
    LoadWatch watch(b.wk);
    if (what == QLatin1String("page")) {
        b.control->Navigate(page);
    } else if (what == QLatin1String("frames")) {
        b.control->Navigate(frames);
    } else if (what == QLatin1String("refused")) {
        b.refuse = [](const QString&) { return true; };
        b.control->Navigate(page);
    } else if (what == QLatin1String("missing")) {
        b.control->Navigate(pages_.filePath(QStringLiteral("nowhere.html")));
    } else {
        // The first load is cancelled by the second before it has a chance to finish: a
        // server that never answers holds it.
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
        b.control->Navigate(QStringLiteral("http://127.0.0.1:%1/").arg(silent.serverPort()));
        QTRY_VERIFY_WITH_TIMEOUT(silent.hasPendingConnections(), EventTimeoutMs);
        b.control->Navigate(page);
    }
    // A page that loads is waited for by its count, a missing file by the end of its failed load.
    // The refused row waits for neither, as no load begins there.
    if (completed > 0)
        QTRY_COMPARE_WITH_TIMEOUT(b.completed, completed, LoadTimeoutMs);
    else if (what != QLatin1String("refused"))
        QTRY_VERIFY_WITH_TIMEOUT(watch.finished > 0 && !webkit_web_view_is_loading(b.wk),
                                 LoadTimeoutMs);
    b.RoundTrip();
    b.RoundTrip();
    // Checked after two more round trips, so that a second report coming late would show.
    QCOMPARE(b.completed, completed);
}

void SafeBrowserTest::goBackReturnsToThePreviousPage() {
    Browser b(*factory_);
    b.control->GoBack(); // nothing to go back to: nothing happens
    const QString first = Page(QStringLiteral("back1.html"), QStringLiteral("<title>one</title>"));
    QVERIFY(b.Load(first));
    // With a single page in the history there is still nothing to go back to, and the next load
    // must work as usual.
    b.control->GoBack();
    QVERIFY(b.Load(Page(QStringLiteral("back2.html"), QStringLiteral("<title>two</title>"))));
    b.addresses.clear();
    LoadWatch watch(b.wk);
    b.control->GoBack();
    QTRY_COMPARE_WITH_TIMEOUT(b.Title(), QStringLiteral("one"), LoadTimeoutMs);
    // A step back is a navigation like another, and may be refused like one.
    QCOMPARE(b.addresses, QStringList{QUrl::fromLocalFile(first).toString()});
}

void SafeBrowserTest::statusTextFollowsThePointer() {
    Browser b(*factory_);
    const QString page = Page(
        QStringLiteral("hover.html"),
        QStringLiteral("<body style='margin:0'>"
                       "<a href='target.html' style='position:absolute;left:0;top:0;width:200px;"
                       "height:100px;display:block'>target</a>"
                       "<a href=\"javascript:popWin('a.asp?id=1')\" style='position:absolute;"
                       "left:0;top:200px;width:200px;height:100px;display:block'>script</a>"
                       "</body>"));
    QVERIFY(b.Load(page));
    // The pointer may still be where an earlier test left it, perhaps over a link. It is moved to
    // an empty place before the list is cleared, so that the first text noted comes from the move
    // below.
    PointerTo(b.At(500, 500));
    b.RoundTrip();
    b.statusTexts.clear();
    PointerTo(b.At(50, 50));
    QTRY_COMPARE_WITH_TIMEOUT(b.statusTexts.size(), 1, EventTimeoutMs);
    QCOMPARE(b.statusTexts.last(),
             QUrl::fromLocalFile(pages_.filePath(QStringLiteral("target.html"))).toString());
    PointerTo(b.At(60, 60)); // still on the link: nothing new
    PointerTo(b.At(500, 500));
    // Two texts in all: had the move within the link been reported, this empty one would have been
    // the third.
    QTRY_COMPARE_WITH_TIMEOUT(b.statusTexts.size(), 2, EventTimeoutMs);
    QCOMPARE(b.statusTexts.last(), QString());
    PointerTo(b.At(50, 250));
    QTRY_COMPARE_WITH_TIMEOUT(b.statusTexts.size(), 3, EventTimeoutMs);
    // The engine may give quotes and the like percent-encoded, so the text is decoded before it is
    // compared.
    QCOMPARE(QUrl::fromPercentEncoding(b.statusTexts.last().toUtf8()),
             QStringLiteral("javascript:popWin('a.asp?id=1')"));
    // A new page starts with nothing under the pointer.
    QVERIFY(b.Load(page));
    // value(3) is empty both when no fourth text came and when a blank one did. Either way nothing
    // is claimed to be under the pointer.
    QCOMPARE(b.statusTexts.value(3), QString());
}

void SafeBrowserTest::injectedKeysScrollThePage() {
    Browser b(*factory_);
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
    // isTrusted is true for input that comes from the engine and false for events that a script
    // makes up, so the page cannot tell these keys from a keyboard's.
    QCOMPARE(b.Js(QStringLiteral("trusted")), QStringLiteral("3"));
    // One PageDown moves by less than the 600 pixels of the view's height, so more than 1000 takes
    // at least two of the keys to have worked.
    QTRY_VERIFY_WITH_TIMEOUT(b.Js(QStringLiteral("window.scrollY")).toInt() > 1000, EventTimeoutMs);
    // The keys went to the page without the X server: nothing is left held down there.
    char keys[32] = {};
    // Fills 32 bytes with one bit for each of 256 key codes, set while that key is down. All zero
    // means that none is held.
    XQueryKeymap(X(), keys);
    QCOMPARE(QByteArray(keys, 32), QByteArray(32, '\0'));
}

void SafeBrowserTest::clickAtThePointerFocusesThePage() {
    Browser b(*factory_);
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
    // The page must really have lost the focus first. Otherwise the checks after the click would
    // hold without the click doing anything.
    QTRY_VERIFY_WITH_TIMEOUT(other.isActiveWindow(), EventTimeoutMs);
    QTRY_COMPARE_WITH_TIMEOUT(b.Js(QStringLiteral("document.hasFocus()")), QStringLiteral("false"),
                              EventTimeoutMs);
    Click(b.At(60, 60));
    QTRY_COMPARE_WITH_TIMEOUT(b.Title(), QStringLiteral("clicked"), EventTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(b.site->isActiveWindow(), EventTimeoutMs);
    // The click goes to the engine's own window, so Qt does not learn of it by itself. Both are
    // checked: the kiosk's window is active again, and Qt's focus is on the view, where the side
    // panel's keys are sent.
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(b.view));
    QTRY_COMPARE_WITH_TIMEOUT(b.Js(QStringLiteral("document.hasFocus()")), QStringLiteral("true"),
                              EventTimeoutMs);
}

void SafeBrowserTest::pagesWithoutACharsetReadAsTheSetting() {
    // The sample deployment's legacy page: GBK bytes and no declaration of them.
    const QString sample =
        QStringLiteral(KIOSK_SOURCE_DIR) + QStringLiteral("/deploy/content/legacy-gbk.htm");
    QFile file(sample);
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(sample));
    const QByteArray bytes = file.readAll();
    // The two checks on the sample keep the test meaningful: it must declare no encoding, and its
    // bytes must not be valid UTF-8.
    QVERIFY(!bytes.toLower().contains("charset"));
    QStringDecoder utf8(QStringDecoder::Utf8);
    // decode converts only when its result is turned into a QString, and the error flag is set
    // then. Without this line hasError would report nothing.
    const QString asUtf8 = utf8.decode(bytes);
    QVERIFY2(utf8.hasError(), "the sample page is no GBK page");
    Browser b(*factory_);
    QVERIFY(b.Load(sample));
    QTRY_COMPARE_WITH_TIMEOUT(b.Title(), QStringLiteral("办事指南（旧版页面）"), EventTimeoutMs);
    // A page that declares its encoding keeps it.
    QVERIFY(b.Load(Page(QStringLiteral("utf8.html"),
                        QStringLiteral("<meta charset='utf-8'><title>办事指南</title>"))));
    QTRY_COMPARE_WITH_TIMEOUT(b.Title(), QStringLiteral("办事指南"), EventTimeoutMs);
}

void SafeBrowserTest::proxyOfTheSettingsElseOfTheEnvironment_data() {
    QTest::addColumn<bool>("setting");
    QTest::addColumn<QString>("address"); // "direct" stands for the direct server
    QTest::addColumn<QString>("answeredBy");
    // The host need not exist: with a proxy the engine sends the whole address there, and the
    // proxy answers by itself.
    QTest::newRow("environment's proxy") << false << "http://portal.example/page"
                                         << "environment-proxy http://portal.example/page";
    // The address is a placeholder, because the server's port is known only when the test runs.
    // The test function puts the real one in.
    QTest::newRow("environment's exception goes direct") << false << "direct"
                                                         << "direct /page";
    QTest::newRow("the setting's proxy") << true << "http://portal.example/page"
                                         << "settings-proxy http://portal.example/page";
}

void SafeBrowserTest::proxyOfTheSettingsElseOfTheEnvironment() {
    QFETCH(bool, setting);
    QFETCH(QString, address);
    QFETCH(QString, answeredBy);
    if (address == QLatin1String("direct"))
        address = direct_->Address() + QStringLiteral("/page");
    Browser b(setting ? *proxiedFactory_ : *factory_);
    QVERIFY(b.Load(address));
    QTRY_COMPARE_WITH_TIMEOUT(b.Title(), answeredBy, EventTimeoutMs);
}

void SafeBrowserTest::deadWebProcessIsReplacedInPlaceWithoutADialog() {
    Browser b(*factory_);
    // The script writes the current time into the title, so each run of the page has a title of
    // its own. That tells a real reload from the old title staying in place.
    const QString page =
        Page(QStringLiteral("alive.html"),
             QStringLiteral("<script>document.title='alive '+Date.now();</script>"));
    QVERIFY(b.Load(page));
    PopupWatch popups;
    StderrCapture err;
    const QString address = QUrl::fromLocalFile(page).toString();

    // Killed twice in a row: reloaded both times, the second time after a longer wait.
    for (const char* delay : {"1", "2"}) {
        const QList<qint64> before = WebProcesses();
        // The process to kill must be the one that serves this page, so there may be just one.
        QCOMPARE(before.size(), 1);
        const QString title = b.Title();
        b.completed = 0;
        QCOMPARE(::kill(pid_t(before.first()), SIGKILL), 0);
        // Covers the wait before the reload, the start of a new web process and the load itself.
        QTRY_COMPARE_WITH_TIMEOUT(b.completed, 1, 3 * EventTimeoutMs);
        QVERIFY(WebProcesses() != before);
        // The page ran again, in the same view and at the same address.
        QTRY_VERIFY_WITH_TIMEOUT(
            b.Title() != title && b.Title().startsWith(QStringLiteral("alive ")), EventTimeoutMs);
        QCOMPARE(b.Uri(), address);
        const QStringList notes = err.Lines(QStringLiteral("kiosk: renderer of TestWindow"));
        QVERIFY2(!notes.isEmpty(), qPrintable(err.Text()));
        QCOMPARE(notes.last(), QStringLiteral("kiosk: renderer of TestWindow crashed; "
                                              "reloading %1 in %2 s")
                                   .arg(address, QLatin1String(delay)));
    }
    // One line for each kill and no others.
    QCOMPARE(err.Lines(QStringLiteral("kiosk: renderer of TestWindow")).size(), 2);
    popups.Look();
    QCOMPARE(popups.seen, QStringList());
}

void SafeBrowserTest::hungWebProcessIsEndedAndEveryPageComesBack() {
    // Two windows' pages on one web process; one page's script never returns.
    Browser menu(*factory_, QStringLiteral("Form1"));
    Browser web(*factory_, QStringLiteral("Form2"));
    const QString steady = Page(QStringLiteral("steady.html"),
                                QStringLiteral("<script>document.title='steady '+Date.now();"
                                               "</script>"));
    // The endless loop starts 200 ms after the script has run, so the load can finish and web.Load
    // returns. The wait of 500 ms further down makes sure that the process is stuck before the
    // test goes on.
    const QString hang = Page(QStringLiteral("hang.html"),
                              QStringLiteral("<title>hang</title><script>"
                                             "setTimeout(function(){for(;;){}},200)</script>"));
    const QString after =
        Page(QStringLiteral("after.html"), QStringLiteral("<title>after</title>"));
    QVERIFY(menu.Load(steady));
    QVERIFY(web.Load(hang));
    const QList<qint64> shared = WebProcesses();
    QCOMPARE(shared.size(), 1);
    QTest::qWait(500);
    PopupWatch popups;
    StderrCapture err;
    // The title comes from the view in this process and can still be read. A script sent to either
    // page would get no answer now, so this test works with titles, counters and the log.
    const QString title = menu.Title();
    menu.completed = 0;
    web.completed = 0;

    // The visitor leaves the page; the engine asks the process, which does not answer. It is
    // ended: the window goes where the visitor asked, the other window's page comes back.
    web.control->Navigate(after);
    QTRY_COMPARE_WITH_TIMEOUT(web.completed, 1, 3 * EventTimeoutMs);
    // The engine reports the title a moment after the load.
    QTRY_COMPARE_WITH_TIMEOUT(web.Title(), QStringLiteral("after"), EventTimeoutMs);
    // The menu's page did nothing wrong but shared the process that was ended, so it has to be
    // loaded again as well.
    QTRY_COMPARE_WITH_TIMEOUT(menu.completed, 1, 3 * EventTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(menu.Title() != title &&
                                 menu.Title().startsWith(QStringLiteral("steady ")),
                             EventTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(!WebProcesses().contains(shared.first()), EventTimeoutMs);
    auto address = [](const QString& path) { return QUrl::fromLocalFile(path).toString(); };
    QStringList lines = err.Lines();
    QVERIFY2(!lines.isEmpty(), qPrintable(err.Text()));
    // Whichever view the engine or the kiosk found not answering first ends it.
    const QString ended = lines.takeFirst();
    QVERIFY2(ended == QLatin1String("kiosk: the web process of Form2 stopped responding; ended") ||
                 ended ==
                     QLatin1String("kiosk: the web process of Form1 stopped responding; ended"),
             qPrintable(ended));
    // Which window's line comes next is not fixed, so both are sorted before the comparison. The
    // window that was being sent elsewhere loads the new address at once. The other reloads its
    // own page after 1 s.
    lines.sort();
    QCOMPARE(lines, (QStringList{QStringLiteral("kiosk: renderer of Form1 stopped responding; "
                                                "reloading %1 in 1 s")
                                     .arg(address(steady)),
                                 QStringLiteral("kiosk: renderer of Form2 stopped responding; "
                                                "loading %1")
                                     .arg(address(after))}));
    popups.Look();
    QCOMPARE(popups.seen, QStringList());
}

void SafeBrowserTest::middleClickAutoScrollsAndNeverPastes_data() {
    QTest::addColumn<int>("offset");    // the pointer's distance below the anchor afterwards
    QTest::addColumn<int>("direction"); // of the scrolling: 1 down, -1 up, 0 none
    QTest::addColumn<QString>("ender"); // the touch that ends it: on the page or on the kiosk
    // As the side panel's auto-scroll button does it: the click at the page's left edge, then
    // the pointer back onto the button, 15 px lower and over the panel, outside the view.
    QTest::newRow("the side panel's sequence, ended on the page") << 15 << 1 << "page";
    QTest::newRow("the side panel's sequence, ended on the kiosk") << 15 << 1 << "kiosk";
    QTest::newRow("far above the anchor") << -200 << -1 << "page";
    QTest::newRow("within the dead zone") << 0 << 0 << "page";
    // A distance of 10 px still counts as inside the dead zone. The side panel's 15 px lie 5 px
    // beyond it and scroll slowly.
    QTest::newRow("at the dead zone's edge") << 10 << 0 << "kiosk";
}

void SafeBrowserTest::middleClickAutoScrollsAndNeverPastes() {
    QFETCH(int, offset);
    QFETCH(int, direction);
    QFETCH(QString, ender);

    Browser b(*factory_);
    // A text field under the click point, and text selected earlier (the X primary selection).
    QVERIFY(b.Load(Page(QStringLiteral("autoscroll.html"),
                        QStringLiteral("<body style='margin:0'>"
                                       "<input id=t style='position:absolute;left:0;top:470px;"
                                       "width:300px;height:60px'>"
                                       "<div style='height:20000px'></div></body>"))));
    gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_PRIMARY), "EARLIER VISITOR", -1);
    // Scrolling up needs room above, so that row starts 5000 px down the page.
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
    // At x = 970 the pointer is far outside the view, which ends at 800. The scrolling must follow
    // the pointer there too.
    PointerTo(QPoint(970, anchor.y() + offset));
    QTRY_VERIFY_WITH_TIMEOUT(b.view->AutoScrolling(), EventTimeoutMs);
    auto scrollY = [&] { return b.Js(QStringLiteral("window.scrollY")).toInt(); };
    QElapsedTimer measured;
    measured.start();
    if (direction > 0) {
        QTRY_VERIFY_WITH_TIMEOUT(scrollY() > start + 20, EventTimeoutMs);
        const int first = scrollY();
        // A second increase shows that scrolling continues while the pointer rests, and is not a
        // single jump.
        QTRY_VERIFY_WITH_TIMEOUT(scrollY() > first + 20, EventTimeoutMs); // it goes on
        // Slowly: 5 px beyond the dead zone gives at most a few dozen pixels a second.
        const double seconds = double(measured.elapsed()) / 1000.0;
        // The bound grows with the time that has passed, so a slow machine does not fail it: after
        // 2 s at most 60 * 2 + 20 = 140 px are accepted.
        QVERIFY2(scrollY() - start <= int(60 * seconds) + 20,
                 qPrintable(QStringLiteral("%1 px in %2 s").arg(scrollY() - start).arg(seconds)));
    } else if (direction < 0) {
        QTRY_VERIFY_WITH_TIMEOUT(scrollY() < start - 200, EventTimeoutMs);
    } else {
        // Ten steps of the scroller go by without a pixel.
        QTest::qWait(300);
        QCOMPARE(scrollY(), start);
        // Standing still in the dead zone is not the end of it: the mode stays on until the next
        // touch.
        QVERIFY(b.view->AutoScrolling());
    }

    // The next touch ends it, wherever it falls; a touch on the kiosk still does its work.
    if (ender == QLatin1String("page")) {
        Click(b.At(600, 100));
    } else {
        Click(home.mapToGlobal(QPoint(50, 50)));
        // Exactly one click: the touch that ends the scrolling is passed on to the button, and not
        // swallowed or doubled.
        QTRY_COMPARE_WITH_TIMEOUT(homeClicks, 1, EventTimeoutMs);
    }
    QTRY_VERIFY_WITH_TIMEOUT(!b.view->AutoScrolling(), EventTimeoutMs);
    b.RoundTrip();
    // The position is read once the mode is off and compared 300 ms later, which would show a
    // scroller that still runs.
    const int stopped = scrollY();
    QTest::qWait(300);
    QCOMPARE(scrollY(), stopped);
    // Nothing was pasted, and the field under the click did not even take the focus.
    QCOMPARE(b.Js(QStringLiteral("document.getElementById('t').value")), QString());
    QVERIFY(b.Js(QStringLiteral("document.activeElement.id")) != QLatin1String("t"));
}

// Qt's line edit pastes the X primary selection on a middle click by default. The test puts a text
// there, clicks the field with the middle button and expects the field to stay empty.
void SafeBrowserTest::middleClickPastesInNoTextFieldOfTheKiosk() {
    Browser b(*factory_);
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
    // A paste that must not happen gives no signal, so it gets some time to show itself.
    QTest::qWait(200);
    QCOMPARE(field.text(), QString());
}

void SafeBrowserTest::newWindowAddressWhileTheRequestIsAnswered_data() {
    QTest::addColumn<QString>("request");
    QTest::addColumn<QString>("named"); // relative to the test site, "" for none
    QTest::newRow("window.open") << "window.open('second.html?a=1')"
                                 << "second.html?a=1";
    QTest::newRow("target=_blank") << "document.getElementById('blank').click()"
                                   << "second.html";
    QTest::newRow("window.open of nothing") << "window.open()"
                                            << "";
}

void SafeBrowserTest::newWindowAddressWhileTheRequestIsAnswered() {
    QFETCH(QString, request);
    QFETCH(QString, named);
    Browser b(*factory_);
    QStringList seen;
    // The address is the handler's argument, so it is known while the request is still being
    // answered. That lets a window decide before anything has been loaded.
    b.control->OnNewWindow2 = [&](const QString& requested, bool& cancel) {
        seen << requested;
        cancel = true;
    };
    Page(QStringLiteral("second.html"), QStringLiteral("<p>second</p>"));
    Page(QStringLiteral("opener.html"),
         QStringLiteral("<a id=blank href='second.html' target='_blank'>second</a>"));
    QVERIFY(b.Load(Http(QStringLiteral("opener.html"))));
    // Js returns the script's value and not the handler's, so the request is awaited through the
    // list that the handler fills.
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

void SafeBrowserTest::scriptLinkThatOpensAWindowRunsOnce() {
    Browser b(*factory_);
    // As a portal's script link, which the web window answers by running the link's address
    // again (its status text) when it cannot tell what the script opens.
    const QString script = QStringLiteral(
        "javascript:void(window.runs=(window.runs||0)+1,window.open('second.html'))");
    Page(QStringLiteral("second.html"), QStringLiteral("<p>second</p>"));
    Page(QStringLiteral("portal.html"), QStringLiteral("<a id=l href=\"%1\">open</a>").arg(script));
    QVERIFY(b.Load(Http(QStringLiteral("portal.html"))));
    int requests = 0;
    QStringList named;
    b.control->OnNewWindow2 = [&](const QString& requested, bool& cancel) {
        ++requests;
        named << requested;
        cancel = true;
        // Runs the script again from inside the answer to its own window request. The click makes
        // runs 1 and this call makes it 2. If the second run's window request came here too, it
        // would run the script a third time, and so on without end.
        b.control->Navigate(script);
    };
    b.Js(QStringLiteral("document.getElementById('l').click()"));
    QTRY_COMPARE_WITH_TIMEOUT(b.Js(QStringLiteral("window.runs")), QStringLiteral("2"),
                              EventTimeoutMs);
    b.RoundTrip();
    // The count has reached 2 by now. The pause gives a third run the time to show up before the
    // count is read again.
    QTest::qWait(500);
    b.RoundTrip();
    QCOMPARE(b.Js(QStringLiteral("window.runs")), QStringLiteral("2"));
    QCOMPARE(requests, 1);
    QCOMPARE(named, QStringList{Http(QStringLiteral("second.html"))});
}

void SafeBrowserTest::newWindowStormIsHeardThreeTimes() {
    Browser b(*factory_);
    Page(QStringLiteral("storm.html"), QStringLiteral("<title>storm</title>"));
    QVERIFY(b.Load(Http(QStringLiteral("storm.html"))));
    int requests = 0;
    b.control->OnNewWindow2 = [&](const QString&, bool& cancel) {
        ++requests;
        cancel = true;
        // The restricted-site notice: the visitor takes a moment to dismiss it.
        QEventLoop notice;
        QTimer::singleShot(100, &notice, &QEventLoop::quit);
        notice.exec();
    };
    b.Js(QStringLiteral("for (var i = 0; i < 100; ++i) window.open('w' + i + '.html');"
                        "document.title = 'done'"));
    // The title is set after the loop, so all hundred calls have returned: those that were not
    // heard were answered all the same and did not hold up the script.
    QTRY_COMPARE_WITH_TIMEOUT(b.Title(), QStringLiteral("done"), EventTimeoutMs);
    // The handler is called up to the limit of a burst, and the rest is refused without asking it.
    QCOMPARE(requests, PageBurst::Heard);
    // A new page is heard afresh.
    QVERIFY(b.Load(Http(QStringLiteral("storm.html"))));
    // Loading the page again starts a new count, although it is the same address. One more request
    // therefore gives one more call.
    b.Js(QStringLiteral("window.open('again.html')"));
    QTRY_COMPARE_WITH_TIMEOUT(requests, PageBurst::Heard + 1, EventTimeoutMs);
}

void SafeBrowserTest::dialogStormShowsThreeBoxesUntilThePageIsLeft() {
    Browser b(*factory_);
    const QString page =
        Page(QStringLiteral("alerts.html"), QStringLiteral("<title>alerts</title>"));
    QVERIFY(b.Load(page));
    int boxes = 0;
    QTimer visitor; // answers each box as it comes
    visitor.setInterval(50);
    QObject::connect(&visitor, &QTimer::timeout, [&] {
        if (QDialog* box = ShownBox()) {
            ++boxes;
            // Rejecting hides the box, so the next tick finds either the next box or none, and
            // each box is counted once. It answers confirm with false.
            box->reject();
        }
    });
    visitor.start();
    b.Start(QStringLiteral("var answers = [];"
                           "for (var i = 0; i < 20; ++i) answers.push(confirm('again ' + i));"
                           "document.title = 'done ' + answers.filter(function (a) { return a; })"
                           ".length + ' ' + prompt('last', 'x')"));
    // "0" is the number of confirms answered with true, out of 20, and "null" is the prompt's
    // answer. The questions that showed no box were therefore answered as if cancelled, and the
    // script ran to its end.
    QTRY_COMPARE_WITH_TIMEOUT(b.Title(), QStringLiteral("done 0 null"), 3 * EventTimeoutMs);
    QCOMPARE(boxes, PageBurst::Heard);
    // The next page may speak again.
    QVERIFY(b.Load(page));
    // The timer is still running and dismisses this box as well, which raises the count by one.
    b.Start(QStringLiteral("alert('hello'); document.title = 'after'"));
    QTRY_COMPARE_WITH_TIMEOUT(b.Title(), QStringLiteral("after"), EventTimeoutMs);
    QCOMPARE(boxes, PageBurst::Heard + 1);
}

void SafeBrowserTest::leavingThePageDismissesItsBox() {
    Browser b(*factory_);
    const QString home = Page(QStringLiteral("home.html"), QStringLiteral("<title>home</title>"));
    const QString loop = Page(QStringLiteral("loop.html"), QStringLiteral("<title>loop</title>"));
    // The order matters: with home loaded before loop, the back button and the home button both
    // lead to the page titled "home", and one check serves both.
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

    for (QPushButton* button : {&backButton, &homeButton}) {
        // A page that would hold the visitor answering boxes for a long while.
        b.Start(QStringLiteral("for (var i = 0; i < 200; ++i) alert('again ' + i)"));
        QTRY_VERIFY_WITH_TIMEOUT(ShownBox(), EventTimeoutMs);
        // A real touch through the X server. It reaches the panel only if the box does not block
        // the other windows.
        Click(button->mapToGlobal(QPoint(50, 50)));
        QTRY_COMPARE_WITH_TIMEOUT(b.Title(), QStringLiteral("home"), LoadTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(!ShownBox(), EventTimeoutMs);
        // Puts the loop page up again, with home behind it, for the next button. That it loads
        // also shows that the interrupted script no longer holds the view.
        QVERIFY(b.Load(loop));
    }
}

void SafeBrowserTest::aboutBlankByThePageReachesBeforeNavigate2_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("inFrame");
    // These scripts use single quotes only, because the frame's variant wraps them in eval("...")
    // with double quotes.
    const QString link = QStringLiteral("document.getElementById('l').click()");
    const QString form = QStringLiteral("document.getElementById('f').submit()");
    const QString replace = QStringLiteral("location.replace('about:blank')");
    const QString href = QStringLiteral("location.href = 'about:blank'");
    const QString refresh =
        QStringLiteral("var m = document.createElement('meta'); m.httpEquiv = 'refresh';"
                       "m.content = '0;url=about:blank'; document.head.appendChild(m)");
    for (bool inFrame : {false, true}) {
        const char* where = inFrame ? "in a frame" : "the page";
        // Five ways for each of the page and the frame, so ten rows. addRow builds the row names
        // from the two parts.
        QTest::addRow("%s, link", where) << link << inFrame;
        QTest::addRow("%s, form", where) << form << inFrame;
        QTest::addRow("%s, location.replace", where) << replace << inFrame;
        QTest::addRow("%s, location.href", where) << href << inFrame;
        QTest::addRow("%s, meta refresh", where) << refresh << inFrame;
    }
}

void SafeBrowserTest::aboutBlankByThePageReachesBeforeNavigate2() {
    QFETCH(QString, how);
    QFETCH(bool, inFrame);
    Browser b(*factory_);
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
    // One function serves as the window's rule and as the test of what was reported, so both mean
    // the same addresses.
    b.refuse = blank;
    b.addresses.clear();
    // eval of the frame's window runs the script there, so that document and location are the
    // frame's and not the outer page's.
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
    // A frame that went blank would leave the page's own address unchanged. The paragraph's text
    // is what shows that the document is still there.
    QCOMPARE(b.Js(text), QStringLiteral("kept"));
}

void SafeBrowserTest::noPageReachesALocalFile_data() {
    QTest::addColumn<QString>("path"); // how the page asks for the file
    QTest::addColumn<bool>("host");    // the file's address names an allowed web host
    for (const bool host : {false, true}) {
        const char* with = host ? ", allowed host" : "";
        // Eight ways to ask for the file, each with a plain file address and with one that names a
        // host: sixteen rows.
        for (const char* path :
             {"link", "script", "form", "frame", "redirect", "new window, link under the pointer",
              "new window, no link, window's handler", "new window, no link, control alone"})
            QTest::addRow("%s%s", path, with) << QString::fromLatin1(path) << host;
    }
}

void SafeBrowserTest::noPageReachesALocalFile() {
    QFETCH(QString, path);
    QFETCH(bool, host);
    // A file outside the kiosk's pages that tells the test server when it is shown.
    QTemporaryDir elsewhere;
    const QString secret = elsewhere.filePath(QStringLiteral("passwd.html"));
    {
        // The block closes the file, so its content is on disk before any page asks for it.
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
    Browser b(*factory_);
    if (path == QLatin1String("new window, link under the pointer")) {
        // As the web window does: the link under the pointer is the one touched.
        b.control->OnNewWindow2 = [&](const QString&, bool& cancel) {
            cancel = true;
            // Uses the last status text, or an empty address if none was reported. By then that
            // text is the file's address, so the kiosk itself asks the control for it.
            b.control->Navigate(b.statusTexts.value(b.statusTexts.size() - 1));
        };
    } else if (path == QLatin1String("new window, no link, window's handler")) {
        b.control->OnNewWindow2 = [&](const QString& requested, bool& cancel) {
            cancel = true;
            // Passes on exactly what the page asked for. In the "control alone" rows no handler is
            // set, and the control deals with the address by itself.
            b.control->Navigate(requested);
        };
    }
    const QString escaped = address.toHtmlEscaped();
    QString html;
    // The address is escaped for use inside an attribute. Ways that need no element in the page
    // get a plain paragraph, and are started by a script below.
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
    const int requestsBefore = int(site_->requests.size());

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
        // The pointer has to rest on the link first, so that its address has been reported as the
        // status text before the click makes the handler use it.
        PointerTo(b.At(200, 200));
        QTRY_VERIFY_WITH_TIMEOUT(b.statusTexts.contains(address), EventTimeoutMs);
        Click(b.At(200, 200));
    } else if (path.startsWith(QLatin1String("new window, no link")))
        b.Js(QStringLiteral("window.open(") + quoted + QLatin1Char(')'));

    // The request is either refused by the engine itself (nothing to wait for) or judged by
    // the control, which tells the window's handler first.
    (void)QTest::qWaitFor([&] { return b.addresses.contains(address); }, 3000);
    b.RoundTrip();
    const QStringList after = site_->requests.mid(requestsBefore);
    QVERIFY2(!after.join(QLatin1Char(' ')).contains(QLatin1String("/leaked")),
             qPrintable(after.join(QLatin1Char(' '))));
    QCOMPARE(b.Uri(), page);
    QVERIFY(b.Title() != QLatin1String("secret"));
    // The control still takes the kiosk's own pages, and the page's next address.
    QVERIFY(b.Load(Page(QStringLiteral("own.html"), QStringLiteral("<title>own</title>"))));
    QTRY_COMPARE_WITH_TIMEOUT(b.Title(), QStringLiteral("own"), EventTimeoutMs);
}

// Makes the QApplication and runs the slots in order. The .moc file below is needed because the
// class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(SafeBrowserTest)
#include "test_safe_browser.moc"
