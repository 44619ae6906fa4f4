// The browser control with the real engine: the kiosk's views share one sandboxed web process,
// a web process outside the sandbox is reported, and a process that dies or hangs is replaced
// with every page back in place.
#include "EngineFixture.h"
#include "StderrCapture.h"
#include "WebProcessSandbox.h"

#include <QScopeGuard>
#include <QUrl>
#include <QtTest>

#include <signal.h>

class WebProcessTest : public EngineFixture {
    Q_OBJECT
private Q_SLOTS:
    void webProcessesAreSandboxedAndShared();
    void deadWebProcessIsReplacedInPlaceWithoutADialog();
    void hungWebProcessIsEndedAndEveryPageComesBack();
    // Last: it makes engines of its own, whose web processes the tests above would count.
    void webProcessOutsideTheSandboxReported_data();
    void webProcessOutsideTheSandboxReported();
};

void WebProcessTest::webProcessesAreSandboxedAndShared() {
    // The kiosk's three content windows.
    Browser first(Factory(), QStringLiteral("Form2"));
    Browser second(Factory(), QStringLiteral("Form3"));
    Browser third(Factory(), QStringLiteral("Form6"));
    QVERIFY(first.Load(Page(QStringLiteral("one.html"), QStringLiteral("<p>one</p>"))));
    QVERIFY(second.Load(Page(QStringLiteral("two.html"), QStringLiteral("<p>two</p>"))));
    QVERIFY(third.Load(Page(QStringLiteral("three.html"), QStringLiteral("<p>three</p>"))));
    const QList<qint64> processes = WebProcesses();
    QCOMPARE(processes.size(), 1);
    // Sandboxed: the web process sees a file system of its own making, not the kiosk's.
    const QString own = MountNamespace(QCoreApplication::applicationPid());
    QVERIFY(!own.isEmpty());
    QVERIFY2(MountNamespace(processes.first()) != own, qPrintable(own));
    QFile status(QStringLiteral("/proc/%1/status").arg(processes.first()));
    QVERIFY(status.open(QIODevice::ReadOnly));
    QVERIFY2(status.readAll().contains("NoNewPrivs:\t1"), "web process may gain privileges");
}

void WebProcessTest::deadWebProcessIsReplacedInPlaceWithoutADialog() {
    Browser b(Factory());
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
        QCOMPARE(before.size(), 1);
        const QString title = b.Title();
        b.completed = 0;
        QCOMPARE(::kill(pid_t(before.first()), SIGKILL), 0);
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
    QCOMPARE(err.Lines(QStringLiteral("kiosk: renderer of TestWindow")).size(), 2);
    popups.Look();
    QCOMPARE(popups.seen, QStringList());
}

void WebProcessTest::hungWebProcessIsEndedAndEveryPageComesBack() {
    // Two windows' pages on one web process; one page's script never returns.
    Browser menu(Factory(), QStringLiteral("Form1"));
    Browser web(Factory(), QStringLiteral("Form2"));
    const QString steady = Page(QStringLiteral("steady.html"),
                                QStringLiteral("<script>document.title='steady '+Date.now();"
                                               "</script>"));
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
    const QString title = menu.Title();
    menu.completed = 0;
    web.completed = 0;

    // The visitor leaves the page; the engine asks the process, which does not answer. It is
    // ended: the window goes where the visitor asked, the other window's page comes back.
    web.control->Navigate(after);
    QTRY_COMPARE_WITH_TIMEOUT(web.completed, 1, 3 * EventTimeoutMs);
    // The engine reports the title a moment after the load.
    QTRY_COMPARE_WITH_TIMEOUT(web.Title(), QStringLiteral("after"), EventTimeoutMs);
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

void WebProcessTest::webProcessOutsideTheSandboxReported_data() {
    QTest::addColumn<bool>("besideAnUnsandboxedOne");
    QTest::newRow("all sandboxed") << false;
    QTest::newRow("beside a web process without sandbox") << true;
}

void WebProcessTest::webProcessOutsideTheSandboxReported() {
    QFETCH(bool, besideAnUnsandboxedOne);
    // A web process of this process outside any sandbox: from an engine context of its own with
    // the sandbox off (the engine's default), as the engine starts them when it believes a
    // container sandboxes it already.
    WebKitWebContext* bare = nullptr;
    GtkWidget* bareWindow = nullptr;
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
    QCOMPARE(unsandboxed(), QList<qint64>());
    if (besideAnUnsandboxedOne) {
        bare = webkit_web_context_new_ephemeral();
        bareWindow = gtk_offscreen_window_new();
        GtkWidget* view = webkit_web_view_new_with_context(bare);
        gtk_container_add(GTK_CONTAINER(bareWindow), view);
        gtk_widget_show_all(bareWindow);
        webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), "<p>bare</p>", "about:blank");
        QTRY_COMPARE_WITH_TIMEOUT(unsandboxed().size(), 1, LoadTimeoutMs);
    }
    const QList<qint64> outside = unsandboxed();

    // A kiosk's engine, told of its first web process, looks at every web process of the
    // kiosk's once its own runs.
    EngineFactory fresh(Settings());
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
        QTest::qWait(1000);
        QCOMPARE(told, 0);
        QCOMPARE(err.Lines(), QStringList());
    }
    QCOMPARE(told, besideAnUnsandboxedOne ? 1 : 0);
}

QTEST_MAIN(WebProcessTest)
#include "test_web_process.moc"
