/*
 * Drives the real engine in the test's own process with input sent through the X server, and
 * gathers what the engine, the screen and the loopback server show of it. EngineFixture prepares
 * the environment, starts the platform and makes the factory, in that order; a Browser then makes
 * its control from that factory. Page loads, script results and the server's answers all arrive
 * through the one event loop of the test's thread, so the waits here keep processing events
 * instead of sleeping. The X connection and the temporary home are made on first use and shared by
 * all the functions. At the end the factory goes before the home is searched for leftovers.
 */
#include "EngineFixture.h"

#include "platform/webkit/WebProcessSandbox.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QInputDialog>
#include <QMessageBox>
#include <QProcess>
#include <QTcpSocket>
#include <QUrl>
#include <QtTest>

// After Qt's headers: Xlib's macros clash with Qt's names.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

// Made at the first call and removed when the process ends, so the path put into HOME stays valid
// for the whole run.
QTemporaryDir& Home() {
    static QTemporaryDir home;
    return home;
}

// A connection of its own beside Qt's, opened once. It is null when no X server can be reached;
// initTestCase checks that before any of the input functions use it.
Display* X() {
    static Display* display = XOpenDisplay(nullptr);
    return display;
}

// The -1 means the screen the pointer is on. XSync waits until the server has taken the event, but
// the widget sees it only when the test next processes events.
void PointerTo(QPoint global) {
    XTestFakeMotionEvent(X(), -1, global.x(), global.y(), CurrentTime);
    XSync(X(), False);
}

// Moves first, because X delivers a button event to whatever lies under the pointer. Buttons have
// X's numbers: 1 is left, 3 is right.
void Click(QPoint global, unsigned int button) {
    PointerTo(global);
    XTestFakeButtonEvent(X(), button, True, CurrentTime);
    XTestFakeButtonEvent(X(), button, False, CurrentTime);
    XSync(X(), False);
}

// Releases in reverse, so modifiers outlast the key they modify: Control, P gives Control down, P
// down, P up, Control up. A key symbol is turned into a key only, without its shift state, so a
// capital letter needs Shift in the list.
void Keys(const QList<unsigned long>& keysyms) {
    for (const unsigned long key : keysyms)
        XTestFakeKeyEvent(X(), XKeysymToKeycode(X(), key), True, CurrentTime);
    for (auto key = keysyms.crbegin(); key != keysyms.crend(); ++key)
        XTestFakeKeyEvent(X(), XKeysymToKeycode(X(), *key), False, CurrentTime);
    XSync(X(), False);
}

// Counts only direct children of the root that are really showing, not those merely created. Gives
// -1 when the query fails, so a failure is not taken for an empty screen.
int ViewableRootWindows() {
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    XSync(X(), False);
    if (!XQueryTree(X(), DefaultRootWindow(X()), &root, &parent, &children, &count))
        return -1;
    int viewable = 0;
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(X(), children[i], &attributes) &&
            attributes.map_state == IsViewable)
            ++viewable;
    }
    if (children)
        XFree(children);
    return viewable;
}

// The crop has the tool's form of size and then offset: a rectangle at 10,20 of 300 by 200 becomes
// 300x200+10+20. Waiting for the tool processes no Qt events, so whatever should be in the picture
// must be painted before the call. A time-out or a failed run gives a null image.
QImage ScreenShot(QRect area) {
    QProcess import;
    import.start(QStringLiteral("import"),
                 {QStringLiteral("-window"), QStringLiteral("root"), QStringLiteral("-crop"),
                  QStringLiteral("%1x%2+%3+%4")
                      .arg(area.width())
                      .arg(area.height())
                      .arg(area.x())
                      .arg(area.y()),
                  QStringLiteral("png:-")});
    if (!import.waitForFinished(30000) || import.exitCode() != 0)
        return QImage();
    return QImage::fromData(import.readAllStandardOutput(), "PNG");
}

QList<qint64> WebProcesses() {
    QList<qint64> pids;
    for (const WebProcess& process : WebProcessesOf(QCoreApplication::applicationPid()))
        pids << process.pid;
    return pids;
}

QString MountNamespace(qint64 pid) {
    return QFile::symLinkTarget(QStringLiteral("/proc/%1/ns/mnt").arg(pid));
}

// Windows already visible now are remembered and left alone later. The timer also fires inside the
// loop of a modal dialog, which is how such a dialog gets closed while the code that opened it
// still waits.
PopupWatch::PopupWatch() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible())
            qtBefore_ << w;
    GList* gtkWindows = gtk_window_list_toplevels();
    for (GList* l = gtkWindows; l; l = l->next)
        if (gtk_widget_get_visible(GTK_WIDGET(l->data)))
            gtkBefore_ << l->data;
    // Frees the list alone; the windows in it belong to GTK.
    g_list_free(gtkWindows);
    timer_.setInterval(50);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Look(); });
    timer_.start();
}

// Closing or hiding a window makes it invisible, so the next look does not note it again; one that
// comes back is noted once more.
void PopupWatch::Look() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible() || qtBefore_.contains(w))
            continue;
        seen << QString::fromLatin1(w->metaObject()->className());
        w->close();
    }
    GList* gtkWindows = gtk_window_list_toplevels();
    for (GList* l = gtkWindows; l; l = l->next) {
        if (!gtk_widget_get_visible(GTK_WIDGET(l->data)) || gtkBefore_.contains(l->data))
            continue;
        seen << QString::fromLatin1(G_OBJECT_TYPE_NAME(l->data));
        gtk_widget_hide(GTK_WIDGET(l->data));
    }
    g_list_free(gtkWindows);
}

// The cast holds because both classes tested for derive from QDialog. With several boxes showing,
// the first one found is returned.
QDialog* ShownBox() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && (qobject_cast<QMessageBox*>(w) || qobject_cast<QInputDialog*>(w)))
            return static_cast<QDialog*>(w);
    return nullptr;
}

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

// Both handlers get this object's address, so it must stay where it is until the destructor
// disconnects them. WebKit reports a failed load first as failed and then as finished, so such a
// load raises both counters.
LoadWatch::LoadWatch(WebKitWebView* view) : view(view) {
    changed =
        g_signal_connect(view, "load-changed",
                         G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, LoadWatch* self) {
                             if (event == WEBKIT_LOAD_FINISHED)
                                 ++self->finished;
                         }),
                         this);
    failed = g_signal_connect(
        view, "load-failed",
        G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent, const char*, GError* e, LoadWatch* self) {
            ++self->failures;
            self->errors << QString::fromUtf8(e->message);
            // FALSE leaves the failure to the other handlers and to WebKit's own treatment, so
            // watching does not change what the page shows.
            return FALSE;
        }),
        this);
}

// Uses the view, so a watch has to end before the Browser whose view it watches.
LoadWatch::~LoadWatch() {
    g_signal_handler_disconnect(view, changed);
    g_signal_handler_disconnect(view, failed);
}

// The site comes first because the control is made inside it. Exposure is only recorded, not
// checked, so a test that depends on it has to look at the flag.
Browser::Browser(BrowserFactory& factory, const QString& name, Listener listener)
    : site(std::make_unique<QWidget>()) {
    site->setObjectName(name);
    site->setGeometry(0, 0, 800, 600);
    switch (listener) {
    case Listener::Test:
        control = factory.Create(site.get(), this);
        break;
    case Listener::Nobody:
        control = factory.Create(site.get(), nullptr);
        break;
    }
    // Gives access to what the general control interface does not offer. The next line uses the
    // result unchecked, so the factory has to produce this class.
    view = dynamic_cast<WebKitBrowserControl*>(control.get());
    wk = view->View();
    site->show();
    site->activateWindow();
    exposed = QTest::qWaitForWindowExposed(site.get());
}

Browser::~Browser() {
    // Done by hand because addresses, refuse and newWindow are declared after the control and
    // would otherwise be destroyed before it, while it may still report events to this object. The
    // site outlives the control that was made in it.
    control.reset();
    site.reset();
}

// The address is noted before the decision, so refused ones are in the list too. Without a refuse
// function everything goes through.
void Browser::OnBeforeNavigate2(const QString& address, bool& Cancel) {
    addresses << address;
    Cancel = refuse && refuse(address);
}

void Browser::OnNewWindow2(const QString& requested, bool& Cancel) {
    if (newWindow)
        newWindow(requested, Cancel);
}

void Browser::OnStatusTextChange(const QString& text) {
    statusTexts << text;
}

void Browser::OnDocumentComplete() {
    ++completed;
}

// The watch is connected before Navigate so that no early signal is missed. Success needs a
// finished load without a failure; a time-out gives false as well.
bool Browser::Load(const QString& address) {
    LoadWatch watch(wk);
    control->Navigate(address);
    QElapsedTimer t;
    t.start();
    // The 20 ms limit one pass of event processing, so a steady stream of events cannot keep the
    // time-out from being looked at.
    while (watch.finished == 0 && t.elapsed() < LoadTimeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return watch.finished > 0 && watch.failures == 0;
}

// Makes the engine's asynchronous call look like a plain one: the callback fills the local result
// while the loop below processes events. Values come as JavaScript's own text, so null gives
// "null" and 3 gives "3".
QString Browser::Js(const QString& script) {
    struct Result {
        bool done = false;
        QString text;
    } result;
    const QByteArray source = script.toUtf8();
    webkit_web_view_evaluate_javascript(
        wk, source.constData(), source.size(), nullptr, nullptr, nullptr,
        +[](GObject* object, GAsyncResult* async, gpointer data) {
            auto* r = static_cast<Result*>(data);
            if (JSCValue* value = webkit_web_view_evaluate_javascript_finish(
                    WEBKIT_WEB_VIEW(object), async, nullptr)) {
                if (!jsc_value_is_undefined(value)) {
                    char* text = jsc_value_to_string(value);
                    r->text = QString::fromUtf8(text);
                    g_free(text);
                }
                g_object_unref(value);
            }
            // Set when the script failed as well, so that the caller gets its empty text at once
            // and does not wait out the time limit.
            r->done = true;
        },
        &result);
    QElapsedTimer t;
    t.start();
    while (!result.done && t.elapsed() < EventTimeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return result.text;
}

void Browser::Start(const QString& script) {
    const QByteArray source = script.toUtf8();
    webkit_web_view_evaluate_javascript(wk, source.constData(), source.size(), nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
}

// Each call returns once the web process has answered or the time is up. The second is sent only
// after the first has come back, which gives a further full pass to anything set off during the
// first.
void Browser::RoundTrip() {
    Js(QStringLiteral("1"));
    Js(QStringLiteral("2"));
}

QString Browser::Title() const {
    return QString::fromUtf8(webkit_web_view_get_title(wk));
}

QString Browser::Uri() const {
    return QString::fromUtf8(webkit_web_view_get_uri(wk));
}

// The point is counted from the control's top left corner and takes no account of scrolling. The
// result is what PointerTo and Click expect.
QPoint Browser::At(int x, int y) const {
    return view->mapToGlobal(QPoint(x, y));
}

// Port 0 lets the system choose. The server closes on return, so nothing holds the port for the
// caller.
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

// Sockets are served from the test's event loop, so a request gets no answer while the test
// blocks. One signal may stand for several connections, hence the inner loop.
PageServer::PageServer(QString name, QString root)
    : name_(std::move(name)), root_(std::move(root)) {
    listen(QHostAddress::LocalHost, 0);
    QObject::connect(this, &QTcpServer::newConnection, [this] {
        while (QTcpSocket* socket = nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::readyRead, socket,
                             [this, socket] { Answer(socket); });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

void PageServer::Answer(QTcpSocket* socket) {
    // A request may arrive in pieces, so bytes are gathered for each socket until the blank line
    // that ends the headers. Only the request line is used after that.
    buffers_[socket] += socket->readAll();
    if (!buffers_[socket].contains("\r\n\r\n"))
        return;
    const QByteArray line = buffers_[socket].left(buffers_[socket].indexOf("\r\n"));
    buffers_.remove(socket);
    requests << QString::fromLatin1(line);
    // "/redirect?<address>": the server sends the page on to the address.
    const QUrl asked(QString::fromLatin1(line.split(' ').value(1)));
    if (asked.path() == QLatin1String("/redirect")) {
        socket->write("HTTP/1.1 302 Found\r\nLocation: " +
                      QUrl::fromPercentEncoding(asked.query().toLatin1()).toUtf8() +
                      "\r\nConnection: close\r\nContent-Length: 0\r\n\r\n");
        socket->disconnectFromHost();
        return;
    }
    // Taking only the path lets a proxy request with an absolute address find the same file as a
    // plain one, and drops any query.
    QFile file(root_ + QUrl(QString::fromLatin1(line.split(' ').value(1))).path());
    QByteArray body = "<!DOCTYPE html><title>" + name_.toUtf8() + " " +
                      QString::fromLatin1(line.split(' ').value(1)).toHtmlEscaped().toUtf8() +
                      "</title><p>served</p>";
    // The root is tested first: with an empty one, the path alone would name a file of the machine
    // itself. A file that cannot be opened leaves the page with the server's name.
    if (!root_.isEmpty() && file.open(QIODevice::ReadOnly))
        body = file.readAll();
    // Gives tests something the engine cannot show as a page. The name alone decides, whether or
    // not the file exists.
    const QByteArray type = file.fileName().endsWith(QLatin1String(".bin"))
                                ? "application/octet-stream"
                                : "text/html; charset=utf-8";
    socket->write("HTTP/1.1 200 OK\r\nContent-Type: " + type +
                  "\r\n"
                  "Connection: close\r\nContent-Length: " +
                  QByteArray::number(body.size()) + "\r\n\r\n" + body);
    // Qt sends what is still waiting to be written before it closes the connection.
    socket->disconnectFromHost();
}

QString PageServer::Address() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(serverPort());
}

QStringList WrittenToHome() {
    // The Hidden flag takes the search into dot folders such as .cache and .local, where programs
    // usually keep their data; System adds sockets and pipes.
    QDirIterator files(Home().path(), QDir::Files | QDir::Hidden | QDir::System,
                       QDirIterator::Subdirectories);
    QStringList written;
    while (files.hasNext()) {
        // What the engine and its libraries note of themselves is no visitor's data: each
        // sandbox started (a process id), the settings cache, the media plug-in and font lists;
        // nor is the banner's loop of frames the kiosk keeps.
        const QString path = files.next();
        if (!path.endsWith(QLatin1String("/bwrapinfo.json")) &&
            !path.endsWith(QLatin1String("/.local/state/kiosk/banner-loop")) &&
            !path.endsWith(QLatin1String("/.cache/dconf/user")) &&
            !path.contains(QLatin1String("/.cache/gstreamer-1.0/")) &&
            !path.contains(QLatin1String("/.cache/fontconfig/")))
            written << path;
    }
    return written;
}

KioskSettings EngineSettings(const QString& contentDir) {
    KioskSettings s;
    s.ContentDir = contentDir;
    s.ContentEncoding = QStringLiteral("GBK");
    return s;
}

// The order counts: the environment has to be complete before the platform starts, and the factory
// can be made only after that.
void EngineFixture::initTestCase() {
    QVERIFY(pages_.isValid());
    QVERIFY(Home().isValid());
    QVERIFY(X());
    // Switches that would take the engine's sandbox away or open GTK's inspector, as a careless
    // machine may set them; read when GTK starts and when the first engine context is made.
    qputenv("WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS", "1");
    qputenv("GTK_DEBUG", "interactive");
    // Whatever proxy the machine names, the test's servers on loopback are reached directly.
    qputenv("no_proxy", "127.0.0.1,localhost");
    site_ = std::make_unique<PageServer>(QStringLiteral("site"), pages_.path());
    // Nothing of the engine's may land in the visitor-facing machine's home.
    qputenv("HOME", Home().path().toUtf8());
    // Each of these would take precedence over HOME and lead the engine's files past the folder
    // that is searched at the end.
    for (const char* dir : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
        qunsetenv(dir);

    QVERIFY(StartWebKitPlatform());
    factory_ = std::make_unique<EngineFactory>(Settings());
}

void EngineFixture::cleanupTestCase() {
    // Ends the engine before the search, so that files written while it shuts down are found too.
    factory_.reset();
    const QStringList written = WrittenToHome();
    QVERIFY2(written.isEmpty(), qPrintable(written.join(QLatin1Char('\n'))));
}

// The name may contain folders, which are made as needed, and an existing page is replaced. The
// file is closed on return, so it can be loaded at once, also over http, since the server has the
// same folder as its root.
QString EngineFixture::Page(const QString& name, const QByteArray& html) {
    const QString path = pages_.filePath(name);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    file.write(html);
    return path;
}

// The name goes in as given, without encoding, and may name a page that does not exist.
QString EngineFixture::Http(const QString& name) const {
    return site_->Address() + QLatin1Char('/') + name;
}
