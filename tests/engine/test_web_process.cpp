// The browser control with the real engine: the kiosk's views share one sandboxed web process,
// a web process outside the sandbox is reported, and a process that dies or hangs is replaced
// with every page back in place.
#include "EngineFixture.h"
#include "StderrCapture.h"
#include "core/KioskMetrics.h"
#include "platform/webkit/WebProcessSandbox.h"

#include <QMessageBox>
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
    void hungPageLeftByBackGoesBack();
    void processWaitingForTheKioskIsNotEnded_data();
    void processWaitingForTheKioskIsNotEnded();
    void runawayMemoryEndsTheProcessAndThePageComesBack();
    void runawayMemoryInAReplacedProcessIsEndedToo();
    void sandboxWatchLooksAtEveryNewProcess_data();
    void sandboxWatchLooksAtEveryNewProcess();
    // Last: they make engines of their own, whose web processes the tests above would count.
    void webProcessStartsWithTheEngineAndTheKioskLoadsNoGlDriver();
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
    // First in line for the kernel's OOM killer: a page that takes all the memory the session
    // may have loses its web process, not X or the kiosk (the kiosk's own score is untouched).
    const auto adjustment = [](qint64 pid) {
        QFile file(QStringLiteral("/proc/%1/oom_score_adj").arg(pid));
        return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
    };
    QTRY_COMPARE_WITH_TIMEOUT(adjustment(processes.first()), QByteArray("1000"), EventTimeoutMs);
    QCOMPARE(adjustment(QCoreApplication::applicationPid()), QByteArray("0"));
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
    KioskMetrics::Instance().Reset();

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
    // The IT desk's counts: two crashes, and the two processes that replaced the dead ones.
    const KioskMetricsSnapshot counted = KioskMetrics::Instance().Snapshot();
    QCOMPARE(counted.webProcessEnds.value(WebProcessEnd::Crashed), 2u);
    QCOMPARE(counted.webProcessEnds.value(WebProcessEnd::Hung), 0u);
    QTRY_COMPARE_WITH_TIMEOUT(KioskMetrics::Instance().Snapshot().webProcessStarts, 2u,
                              EventTimeoutMs);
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
    KioskMetrics::Instance().Reset();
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
    // One process ended, though both views were told of it.
    QCOMPARE(KioskMetrics::Instance().Snapshot().webProcessEnds.value(WebProcessEnd::Hung), 1u);
    QCOMPARE(KioskMetrics::Instance().Snapshot().webProcessEnds.value(WebProcessEnd::Crashed), 0u);
    popups.Look();
    QCOMPARE(popups.seen, QStringList());
}

void WebProcessTest::hungPageLeftByBackGoesBack() {
    Browser web(Factory(), QStringLiteral("Form2"));
    const QString first =
        Page(QStringLiteral("first.html"), QStringLiteral("<title>first</title>"));
    const QString hang = Page(QStringLiteral("hang-back.html"),
                              QStringLiteral("<title>hang</title><script>"
                                             "setTimeout(function(){for(;;){}},200)</script>"));
    QVERIFY(web.Load(first));
    QVERIFY(web.Load(hang));
    QTest::qWait(500);
    StderrCapture err;
    web.completed = 0;

    // The visitor touches back: the process is ended, and the page before is what comes back,
    // not the page that hung it (which would hang it again at each touch).
    web.control->GoBack();
    QTRY_COMPARE_WITH_TIMEOUT(web.completed, 1, 3 * EventTimeoutMs);
    QTRY_COMPARE_WITH_TIMEOUT(web.Title(), QStringLiteral("first"), EventTimeoutMs);
    const QString firstAddress = QUrl::fromLocalFile(first).toString();
    QCOMPARE(web.Uri(), firstAddress);
    QCOMPARE(err.Lines(QStringLiteral("kiosk: renderer of Form2")),
             QStringList{QStringLiteral("kiosk: renderer of Form2 stopped responding; loading %1")
                             .arg(firstAddress)});
    // The page that hung is still the one ahead in the history.
    QVERIFY(webkit_web_view_can_go_forward(web.wk));
    QVERIFY(!webkit_web_view_can_go_back(web.wk));
}

void WebProcessTest::processWaitingForTheKioskIsNotEnded_data() {
    QTest::addColumn<QString>("script");
    QTest::newRow("the page's box") << "alert('Office closed'); document.title = 'answered'";
    QTest::newRow("the restricted-site notice")
        << "window.open('http://elsewhere.example/'); document.title = 'answered'";
}

void WebProcessTest::processWaitingForTheKioskIsNotEnded() {
    QFETCH(QString, script);
    // Two windows on one web process; a page of one waits for the kiosk's answer.
    Browser web(Factory(), QStringLiteral("Form2"));
    Browser other(Factory(), QStringLiteral("Form6"));
    QVERIFY(web.Load(Page(QStringLiteral("asking.html"), QStringLiteral("<title>asking</title>"))));
    QVERIFY(
        other.Load(Page(QStringLiteral("before.html"), QStringLiteral("<title>before</title>"))));
    const QString after =
        Page(QStringLiteral("other.html"), QStringLiteral("<title>other</title>"));
    const QList<qint64> shared = WebProcesses();
    QCOMPARE(shared.size(), 1);
    StderrCapture err;

    // Meanwhile the visitor touches on in another window, which needs the process; it is given
    // longer than the kiosk and the engine take to end a process that does not answer.
    bool ended = false;
    auto meanwhile = [&] {
        other.control->Navigate(after);
        ended = QTest::qWaitFor([&] { return !WebProcesses().contains(shared.first()); },
                                EventTimeoutMs);
    };
    bool noticeShown = false;
    web.newWindow = [&](const QString&, bool& cancel) {
        // As the web window refuses a site: a notice in a loop of its own until it is touched.
        cancel = true;
        QMessageBox notice(QMessageBox::Information, QString(), QStringLiteral("restricted"));
        notice.setWindowModality(Qt::ApplicationModal);
        notice.show();
        noticeShown = true;
        meanwhile();
        notice.accept();
    };
    web.Start(script);
    if (script.startsWith(QLatin1String("alert"))) {
        QTRY_VERIFY_WITH_TIMEOUT(ShownBox(), EventTimeoutMs);
        meanwhile();
        ShownBox()->accept();
    }
    QTRY_COMPARE_WITH_TIMEOUT(web.Title(), QStringLiteral("answered"), 3 * EventTimeoutMs);
    QCOMPARE(noticeShown, script.startsWith(QLatin1String("window.open")));
    QVERIFY(!ended);
    // Answered, the process goes on: the other window's page loads, nothing is reloaded.
    QTRY_COMPARE_WITH_TIMEOUT(other.Title(), QStringLiteral("other"), EventTimeoutMs);
    QCOMPARE(WebProcesses(), shared);
    QCOMPARE(err.Lines(), QStringList());
}

void WebProcessTest::runawayMemoryEndsTheProcessAndThePageComesBack() {
    Browser web(Factory(), QStringLiteral("Form2"));
    QVERIFY(web.Load(Page(QStringLiteral("calm.html"), QStringLiteral("<title>calm</title>"))));
    // A page that takes 16 MiB more every 20 ms, up to 3 GiB (where it stops, so that a kiosk
    // without a ceiling fails this test without taking the machine down).
    const QString hog =
        Page(QStringLiteral("hog.html"),
             QStringLiteral("<title>hog</title><script>var kept = [];"
                            "function grow() {"
                            "  if (kept.length * 16 >= 3072) { document.title = 'grown'; return; }"
                            "  var block = new Uint8Array(16 << 20); block.fill(kept.length + 1);"
                            "  kept.push(block); setTimeout(grow, 20); }"
                            "grow();</script>"));
    const QList<qint64> before = WebProcesses();
    QCOMPARE(before.size(), 1);
    StderrCapture err;
    KioskMetrics::Instance().Reset();
    const QString line = QStringLiteral("kiosk: renderer of Form2 exceeded its memory limit and "
                                        "was ended; reloading %1 in 1 s")
                             .arg(QUrl::fromLocalFile(hog).toString());
    web.control->Navigate(hog);
    QTRY_VERIFY_WITH_TIMEOUT(err.Lines().contains(line) || web.Title() == QLatin1String("grown"),
                             3 * LoadTimeoutMs);
    QCOMPARE(err.Lines().value(0), line);
    QCOMPARE(KioskMetrics::Instance().Snapshot().webProcessEnds.value(WebProcessEnd::MemoryLimit),
             1u);
    // Told as the engine ends it; the process may take a moment to be gone.
    QTRY_VERIFY_WITH_TIMEOUT(!WebProcesses().contains(before.first()), EventTimeoutMs);
    // The visitor goes on to another page on a new process.
    QVERIFY(web.Load(Page(QStringLiteral("calm.html"), QStringLiteral("<title>calm</title>"))));
    QTRY_COMPARE_WITH_TIMEOUT(web.Title(), QStringLiteral("calm"), EventTimeoutMs);
    QCOMPARE(WebProcesses().size(), 1);
}

void WebProcessTest::runawayMemoryInAReplacedProcessIsEndedToo() {
    // The kiosk looks at the memory of each web process the engine starts, the one that
    // replaces a crashed process as well.
    Browser web(Factory(), QStringLiteral("Form2"));
    QVERIFY(web.Load(Page(QStringLiteral("calm.html"), QStringLiteral("<title>calm</title>"))));
    const QList<qint64> first = WebProcesses();
    QCOMPARE(first.size(), 1);
    KioskMetrics::Instance().Reset();
    web.completed = 0;
    QCOMPARE(::kill(pid_t(first.first()), SIGKILL), 0);
    QTRY_COMPARE_WITH_TIMEOUT(web.completed, 1, 3 * EventTimeoutMs);
    QTRY_COMPARE_WITH_TIMEOUT(KioskMetrics::Instance().Snapshot().webProcessStarts, 1u,
                              EventTimeoutMs);
    // A page whose WebAssembly memory grows by 32 MiB every 20 ms, each new part written, up to
    // 3 GiB (the engine reserves such a memory whole at the start; only what is written counts).
    const QString hog = Page(
        QStringLiteral("wasm-hog.html"),
        QStringLiteral("<title>hog</title><script>"
                       "var memory = new WebAssembly.Memory({initial: 1, maximum: 65536});"
                       "function grow() {"
                       "  var at = memory.buffer.byteLength;"
                       "  if (at >= 3 * 1024 * 1024 * 1024) { document.title = 'grown'; return; }"
                       "  try { memory.grow(512); } catch (e) {"
                       "    document.title = 'grown: ' + e; return; }"
                       "  new Uint8Array(memory.buffer, at).fill(7);"
                       "  setTimeout(grow, 20); }"
                       "grow();</script>"));
    StderrCapture err;
    // The second end in a row: the page comes back after a longer wait.
    const QString line = QStringLiteral("kiosk: renderer of Form2 exceeded its memory limit and "
                                        "was ended; reloading %1 in 2 s")
                             .arg(QUrl::fromLocalFile(hog).toString());
    web.control->Navigate(hog);
    QTRY_VERIFY_WITH_TIMEOUT(err.Lines().contains(line) ||
                                 web.Title().startsWith(QLatin1String("grown")),
                             3 * LoadTimeoutMs);
    QVERIFY2(!web.Title().startsWith(QLatin1String("grown")), qPrintable(web.Title()));
    QCOMPARE(err.Lines().value(0), line);
    const KioskMetricsSnapshot counted = KioskMetrics::Instance().Snapshot();
    QCOMPARE(counted.webProcessEnds.value(WebProcessEnd::Crashed), 1u);
    QCOMPARE(counted.webProcessEnds.value(WebProcessEnd::MemoryLimit), 1u);
    // The visitor goes on to another page, on a new process (which the tests after this one
    // expect to find).
    QVERIFY(web.Load(Page(QStringLiteral("calm.html"), QStringLiteral("<title>calm</title>"))));
    QTRY_COMPARE_WITH_TIMEOUT(WebProcesses().size(), 1, EventTimeoutMs);
}

void WebProcessTest::sandboxWatchLooksAtEveryNewProcess_data() {
    // What the engine announces and what the watch finds at each look: "start", or "look" and
    // the processes running, each as id@start and s (sandboxed) or u (not).
    QTest::addColumn<QString>("steps");
    QTest::addColumn<qint64>("reported"); // 0: none
    QTest::newRow("every process sandboxed")
        << "start; look 100@5s; start; look 100@5s; look 100@5s 101@9s" << qint64(0);
    QTest::newRow("two starts, the second process a tick later")
        << "start; start; look 100@5s; look 100@5s 101@9u" << qint64(101);
    QTest::newRow("two processes of one tick, the second outside")
        << "start; start; look 100@5s 101@9u" << qint64(101);
    QTest::newRow("an id given again, seen gone in between")
        << "start; look 100@5s; start; look; look 100@9u" << qint64(100);
    QTest::newRow("an id given again between two looks")
        << "start; look 100@5s; start; look 100@9u" << qint64(100);
}

void WebProcessTest::sandboxWatchLooksAtEveryNewProcess() {
    QFETCH(QString, steps);
    QFETCH(qint64, reported);
    QList<WebProcess> running;
    SandboxWatch watch([&running] { return running; });
    int told = 0;
    watch.OnUnsandboxed([&] { ++told; });
    StderrCapture err;
    for (const QString& step : steps.split(QLatin1String("; "))) {
        QStringList words = step.split(QLatin1Char(' '));
        if (words.takeFirst() == QLatin1String("start")) {
            watch.ProcessStarting();
            continue;
        }
        running.clear();
        for (const QString& word : std::as_const(words)) {
            const QStringList idAndStart = word.chopped(1).split(QLatin1Char('@'));
            running << WebProcess{idAndStart.value(0).toLongLong(), word.endsWith(QLatin1Char('s')),
                                  idAndStart.value(1).toLongLong()};
        }
        // The watch's timer takes a look only while it runs.
        if (watch.Watching())
            watch.Look();
    }
    QCOMPARE(told, reported ? 1 : 0);
    QCOMPARE(err.Lines(), reported ? QStringList{QStringLiteral("kiosk: error: the web engine "
                                                                "started its web process %1 "
                                                                "without its sandbox")
                                                     .arg(reported)}
                                   : QStringList());
    // Done once each start announced was found running.
    QVERIFY(!watch.Watching());
}

void WebProcessTest::webProcessOutsideTheSandboxReported_data() {
    QTest::addColumn<bool>("besideAnUnsandboxedOne");
    QTest::newRow("all sandboxed") << false;
    QTest::newRow("beside a web process without sandbox") << true;
}

void WebProcessTest::webProcessStartsWithTheEngineAndTheKioskLoadsNoGlDriver() {
    // The web process runs before any window has a page to show, and the first control's view
    // takes it over. The fixture's engine has one already, by the same rule.
    QTRY_COMPARE_WITH_TIMEOUT(WebProcesses().size(), 1, LoadTimeoutMs);
    const QList<qint64> before = WebProcesses();
    EngineFactory fresh(Settings());
    QTRY_COMPARE_WITH_TIMEOUT(WebProcesses().size(), before.size() + 1, LoadTimeoutMs);
    const QList<qint64> started = WebProcesses();
    Browser b(fresh);
    QVERIFY(b.Load(Page(QStringLiteral("green.html"),
                        QStringLiteral("<body style='margin:0;background:#00ff00'>"))));
    QCOMPARE(WebProcesses(), started);
    // It paints, though the kiosk's own process was shown no OpenGL driver.
    QTRY_VERIFY_WITH_TIMEOUT(ScreenShot(QRect(b.At(10, 10), QSize(1, 1))).pixelColor(0, 0) ==
                                 QColor(0, 255, 0),
                             EventTimeoutMs);
    QFile maps(QStringLiteral("/proc/self/maps"));
    QVERIFY(maps.open(QIODevice::ReadOnly));
    const QByteArray mapped = maps.readAll();
    // A vendor's EGL library, whichever: Mesa's, say, brings a whole compiler with it.
    QVERIFY2(!mapped.contains("/libEGL_"), "an EGL driver was loaded into the kiosk's process");
    QVERIFY(!qEnvironmentVariableIsSet("__EGL_VENDOR_LIBRARY_FILENAMES"));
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
