#pragma once

// What every engine test stands on: real input through the X server, what is on screen, the
// engine's web processes, one control as a window of the kiosk has it, loopback web servers,
// and the engine set up over the test's own pages.
#include "core/KioskSettings.h"
#include "platform/webkit/WebKitBrowserControl.h"
#include "platform/webkit/WebKitBrowserFactory.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QStringList>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

// After Qt's headers: GLib's use "signals" as a name (the engine tests are built with
// QT_NO_KEYWORDS).
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <memory>

class QDialog;
class QTcpSocket;
typedef struct _XDisplay Display;

// The engine's factory as the tests name it, so that its class is named here alone.
using EngineFactory = WebKitBrowserFactory;

inline constexpr int LoadTimeoutMs = 20000;
inline constexpr int EventTimeoutMs = 10000;

// A directory that stands in for the visitor-facing machine's home: the engine must write
// nothing there.
QTemporaryDir& Home();

Display* X();

// Real pointer input through the X server, as a finger on the touch screen gives it.
void PointerTo(QPoint global);
void Click(QPoint global, unsigned int button = 1);
// Keys of a keyboard through the X server, as X key symbols: each one pressed in turn (the first
// ones held as modifiers), then all released.
void Keys(const QList<unsigned long>& keysyms);
// Mapped windows on the X server's root: what a visitor would see above the kiosk.
int ViewableRootWindows();

// Process ids of the engine's web processes among this test's descendants. Whether each is
// sandboxed, the tests read for themselves.
QList<qint64> WebProcesses();
QString MountNamespace(qint64 pid);

// Watches for any window coming up (a menu, a dialog, a popup of Qt or of GTK), notes it and
// closes it, so a fault shows as a failed check instead of a test that waits forever behind a
// dialog.
class PopupWatch {
public:
    PopupWatch();
    QStringList seen;
    void Look();

private:
    QList<QPointer<QWidget>> qtBefore_;
    QList<gpointer> gtkBefore_;
    QTimer timer_;
};

// The page's box on screen, if any.
QDialog* ShownBox();

int VisibleTopLevels();

// What is on screen in the rectangle, as a screenshot tool run as another process takes it.
QImage ScreenShot(QRect area);

// The main frame's loads as the engine reports them, apart from the control.
struct LoadWatch {
    explicit LoadWatch(WebKitWebView* view);
    ~LoadWatch();
    LoadWatch(const LoadWatch&) = delete;
    LoadWatch& operator=(const LoadWatch&) = delete;

    WebKitWebView* view;
    gulong changed = 0, failed = 0;
    int finished = 0;
    int failures = 0;
    QStringList errors;
};

// One control as a window of the kiosk has it: in a site widget that it fills, at the top left
// of the screen. Records what the control reports; its handlers let everything through unless
// told otherwise. Made with Listener::Nobody, it hands the control no listener at all (the
// windows that handle no browser event): nothing is recorded then.
struct Browser : BrowserEvents {
    enum class Listener { Test, Nobody };
    explicit Browser(BrowserFactory& factory, const QString& name = QStringLiteral("TestWindow"),
                     Listener listener = Listener::Test);
    ~Browser();
    Browser(const Browser&) = delete;
    Browser& operator=(const Browser&) = delete;

    bool Load(const QString& address);
    // The script's value as text ("" for undefined or a failure).
    QString Js(const QString& script);
    // Runs a script without waiting for it (it may open a box that waits for the visitor).
    void Start(const QString& script);
    // Lets what the page has been asked so far come back from the web process.
    void RoundTrip();
    QString Title() const;
    QString Uri() const;
    // A point of the page in screen coordinates.
    QPoint At(int x, int y) const;

    std::unique_ptr<QWidget> site;
    std::unique_ptr<BrowserControl> control;
    WebKitBrowserControl* view = nullptr;
    WebKitWebView* wk = nullptr;
    QStringList addresses; // as OnBeforeNavigate2 saw them
    QStringList statusTexts;
    int completed = 0;
    bool exposed = false;
    std::function<bool(const QString&)> refuse;
    // The test's own answer to a new-window request; without one the window lets the control
    // open the requested address in place.
    std::function<void(const QString& requested, bool& cancel)> newWindow;

    void OnBeforeNavigate2(const QString& address, bool& Cancel) override;
    void OnNewWindow2(const QString& requested, bool& Cancel) override;
    void OnStatusTextChange(const QString& text) override;
    void OnDocumentComplete() override;
};

quint16 FreePort();
bool Listening(quint16 port);

// A web server (or proxy: it takes absolute addresses as well) on loopback that answers every
// request with a page whose title names who answered and what was asked.
class PageServer : public QTcpServer {
public:
    // With a root, the files under it are served as they are (HTML), and only other paths get
    // the page that names the server.
    explicit PageServer(QString name, QString root = QString());
    QStringList requests; // request lines
    QString Address() const;

private:
    void Answer(QTcpSocket* socket);

    QString name_;
    QString root_;
    QHash<QTcpSocket*, QByteArray> buffers_;
};

// The test's own pages stand for the kiosk's local pages.
KioskSettings EngineSettings(const QString& contentDir);

// The files in Home() that hold anything of a visit. What the engine and its libraries note of
// themselves is left out.
QStringList WrittenToHome();

// The base of every engine test class. Its initTestCase sets the machine's environment as a
// careless or hostile machine may have it, moves HOME to Home(), starts GTK and makes the
// kiosk's engine over a directory of the test's pages, which a server also gives over http. A
// class that needs more of the environment sets it in an initTestCase of its own and then calls
// this one. Its cleanupTestCase ends the engine and finds nothing of the class's visits written
// to Home().
class EngineFixture : public QObject {
    Q_OBJECT
protected Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

protected:
    // Writes one of the test's pages; its path, "" when it could not be written.
    QString Page(const QString& name, const QByteArray& html);
    QString Page(const QString& name, const QString& html) { return Page(name, html.toUtf8()); }
    // Where a page of that name is or would be.
    QString PagePath(const QString& name) const { return pages_.filePath(name); }
    // The same page over http, from one origin for all the test's pages.
    QString Http(const QString& name) const;
    PageServer& Site() { return *site_; }
    EngineFactory& Factory() { return *factory_; }
    KioskSettings Settings() const { return EngineSettings(pages_.path()); }

private:
    QTemporaryDir pages_;
    std::unique_ptr<EngineFactory> factory_;
    std::unique_ptr<PageServer> site_;
};
