// The operator log keeps no more of an address than the operator needs, and a burst of one kind
// of line stays a few lines a second.
#include "core/LogCoalescer.h"
#include "core/OperatorLog.h"
#include "core/UnreachableSite.h"

#include "../windows/support/StderrCapture.h"

#include <QtTest>

#include <chrono>

namespace {

using std::chrono::milliseconds;

LogCoalescer::Time At(int ms) {
    return LogCoalescer::Time(milliseconds(ms));
}

const QString Nav = QStringLiteral("refused navigation");
const QString Win = QStringLiteral("refused new window");

} // namespace

class TestOperatorLog : public QObject {
    Q_OBJECT

private slots:
    void loggableAddress_data();
    void loggableAddress();
    void longPathCutShort();
    void coalescing_data();
    void coalescing();
    void steadyStormStaysAFewLinesASecond();
    void nextFlushOnlyWhileLinesAreHeldBack();
    void heldBackLinesAreToldWithoutAnotherLine();
    void unreachableSites_data();
    void unreachableSites();
};

void TestOperatorLog::loggableAddress_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("logged");

    QTest::newRow("plain page") << "http://www.example.com/a/b.htm"
                                << "http://www.example.com/a/b.htm";
    QTest::newRow("query left out") << "http://evil.example/search?q=my+name&id=110101"
                                    << "http://evil.example/search";
    QTest::newRow("part after the hash sign left out") << "https://evil.example/p#token=abc"
                                                       << "https://evil.example/p";
    QTest::newRow("userinfo left out") << "http://user:secret@evil.example/x"
                                       << "http://evil.example/x";
    QTest::newRow("port left out") << "http://evil.example:8080/x"
                                   << "http://evil.example/x";
    QTest::newRow("host in its ASCII form")
        << QString::fromUtf8("http://\u4f8b\u5b50.example/") << "http://xn--fsqu00a.example/";
    QTest::newRow("path stays encoded") << QString::fromUtf8("http://evil.example/\u641c\u7d22 x/")
                                        << "http://evil.example/%E6%90%9C%E7%B4%A2%20x/";
    QTest::newRow("script left out") << "javascript:login('operator','12345')"
                                     << "javascript:...";
    QTest::newRow("capitalised script left out") << "JAVASCRIPT:alert(document.cookie)"
                                                 << "javascript:...";
    QTest::newRow("data page left out") << "data:text/html,<form>secret</form>"
                                        << "data:...";
    QTest::newRow("mail address left out") << "mailto:someone@lanchuan.gov.cn?subject=x"
                                           << "mailto:...";
    QTest::newRow("engine's empty page") << "about:blank"
                                         << "about:blank";
    QTest::newRow("local file, query left out") << "file:///etc/passwd?x=1"
                                                << "file:///etc/passwd";
    QTest::newRow("local path") << "/srv/kiosk/content/blank.html"
                                << "/srv/kiosk/content/blank.html";
    QTest::newRow("empty") << ""
                           << "(empty)";
    QTest::newRow("status message") << QString::fromUtf8("\u5b8c\u6210") << "(not an address)";
}

void TestOperatorLog::loggableAddress() {
    QFETCH(QString, address);
    QFETCH(QString, logged);
    QCOMPARE(LoggableAddress(address), logged);
}

void TestOperatorLog::longPathCutShort() {
    const QString address = QStringLiteral("http://evil.example/") + QString(100000, u'a');
    const QString logged = LoggableAddress(address);
    QVERIFY2(logged.size() < 300, qPrintable(QString::number(logged.size())));
    QVERIFY(logged.startsWith(QLatin1String("http://evil.example/aaaa")));
    QVERIFY(logged.endsWith(QLatin1String("...")));
}

// Each row: lines of a kind at a time, or a flush at a time ("flush@ms"), and every line the
// coalescer gives out, in order.
void TestOperatorLog::coalescing_data() {
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("written");

    const auto lines = [](const QString& kind, int count, int fromMs, int stepMs) {
        QStringList steps;
        for (int i = 0; i < count; ++i)
            steps << QStringLiteral("%1@%2").arg(kind).arg(fromMs + i * stepMs);
        return steps;
    };
    const auto out = [](const QString& kind, int fromMs, int count, int stepMs) {
        QStringList written;
        for (int i = 0; i < count; ++i)
            written << QStringLiteral("%1: %2").arg(kind).arg(fromMs + i * stepMs);
        return written;
    };

    QTest::newRow("a few lines pass")
        << lines(Nav, 5, 0, 10) + QStringList{"flush@5000"} << out(Nav, 0, 5, 10);
    QTest::newRow("a burst: five lines, then one count once its second is over")
        << lines(Nav, 12, 0, 10) + QStringList{"flush@999", "flush@1000", "flush@3000"}
        << out(Nav, 0, 5, 10) + QStringList{"refused navigation: 7 more"};
    QTest::newRow("the next line after the second tells the count first")
        << lines(Nav, 7, 0, 10) + lines(Nav, 1, 1500, 0)
        << out(Nav, 0, 5, 10) + QStringList{"refused navigation: 2 more"} + out(Nav, 1500, 1, 0);
    QTest::newRow("the second counts from the first line of the window")
        << lines(Nav, 6, 0, 150) + lines(Nav, 2, 1000, 10) + QStringList{"flush@2100"}
        << out(Nav, 0, 5, 150) + QStringList{"refused navigation: 1 more"} + out(Nav, 1000, 2, 10);
    QTest::newRow("kinds are counted apart")
        << lines(Nav, 6, 0, 1) + lines(Win, 6, 10, 1) + QStringList{"flush@1500"}
        << out(Nav, 0, 5, 1) + out(Win, 10, 5, 1) +
               QStringList{"refused navigation: 1 more", "refused new window: 1 more"};
    QTest::newRow("lines spread out are all written")
        << lines(Nav, 8, 0, 1000) << out(Nav, 0, 8, 1000);
}

void TestOperatorLog::coalescing() {
    QFETCH(QStringList, steps);
    QFETCH(QStringList, written);

    LogCoalescer coalescer;
    QStringList out;
    for (const QString& step : steps) {
        const QString what = step.section(u'@', 0, 0);
        const int ms = step.section(u'@', 1).toInt();
        if (what == QLatin1String("flush"))
            out += coalescer.Flush(At(ms));
        else
            out += coalescer.Add(what, QStringLiteral("%1: %2").arg(what).arg(ms), At(ms));
    }
    QCOMPARE(out, written);
}

void TestOperatorLog::steadyStormStaysAFewLinesASecond() {
    // A page creating a refused frame every millisecond for ten seconds.
    LogCoalescer coalescer;
    int lines = 0;
    int heldBack = 0;
    for (int ms = 0; ms < 10000; ++ms) {
        for (const QString& line : coalescer.Add(Nav, Nav + QStringLiteral(": x"), At(ms))) {
            ++lines;
            if (line.endsWith(QLatin1String(" more")))
                heldBack += line.section(u' ', -2, -2).toInt();
        }
    }
    for (const QString& line : coalescer.Flush(At(20000))) {
        ++lines;
        heldBack += line.section(u' ', -2, -2).toInt();
    }
    // Five lines and one count for each second; every line is accounted for.
    QCOMPARE(lines, 10 * (LogCoalescer::LinesPerWindow + 1));
    QCOMPARE(lines - 10 + heldBack, 10000);
}

void TestOperatorLog::nextFlushOnlyWhileLinesAreHeldBack() {
    LogCoalescer coalescer;
    QVERIFY(!coalescer.NextFlush());
    for (int i = 0; i < LogCoalescer::LinesPerWindow; ++i)
        coalescer.Add(Nav, Nav, At(100 + i));
    QVERIFY(!coalescer.NextFlush()); // nothing to tell later
    coalescer.Add(Nav, Nav, At(200));
    QCOMPARE(coalescer.NextFlush(), std::optional<LogCoalescer::Time>(At(1100)));
    QCOMPARE(coalescer.Flush(At(1100)), QStringList{"refused navigation: 1 more"});
    QVERIFY(!coalescer.NextFlush());
}

// Through the process's log: a burst that simply stops is still counted, without waiting for
// the next line of its kind.
void TestOperatorLog::heldBackLinesAreToldWithoutAnotherLine() {
    StderrCapture err;
    const QString kind = QStringLiteral("test burst");
    for (int i = 0; i < 8; ++i)
        WriteOperatorLogCoalesced(kind, QStringLiteral("line %1").arg(i));
    QCOMPARE(err.Lines().size(), LogCoalescer::LinesPerWindow);
    QTRY_COMPARE_WITH_TIMEOUT(err.Lines().size(), LogCoalescer::LinesPerWindow + 1, 5000);
    QCOMPARE(err.Lines().last(), QStringLiteral("kiosk: test burst: 3 more"));
}

// A site that cannot be reached: one line per site and reason in ten minutes. Each row is a
// series of failures "<minute>:<host>:<reason>" and the lines they give ("-" for none).
void TestOperatorLog::unreachableSites_data() {
    QTest::addColumn<QStringList>("failures");
    QTest::addColumn<QStringList>("lines");
    const QString a = QStringLiteral("unreachable site: a.gov.cn: refused");
    QTest::newRow("first failure at once") << QStringList{"0:a.gov.cn:refused"} << QStringList{a};
    QTest::newRow("repeats in ten minutes are held")
        << QStringList{"0:a.gov.cn:refused", "1:a.gov.cn:refused", "9:a.gov.cn:refused"}
        << QStringList{a, "-", "-"};
    QTest::newRow("after ten minutes a line that counts them")
        << QStringList{"0:a.gov.cn:refused",  "3:a.gov.cn:refused",  "4:a.gov.cn:refused",
                       "12:a.gov.cn:refused", "13:a.gov.cn:refused", "23:a.gov.cn:refused"}
        << QStringList{a,   "-",
                       "-", a + " (2 more in the last 12 min)",
                       "-", a + " (1 more in the last 11 min)"};
    QTest::newRow("after ten quiet minutes a plain line")
        << QStringList{"0:a.gov.cn:refused", "30:a.gov.cn:refused"} << QStringList{a, a};
    QTest::newRow("each site and each reason on its own")
        << QStringList{"0:a.gov.cn:refused", "0:b.gov.cn:refused", "0:a.gov.cn:timed out",
                       "1:a.gov.cn:refused"}
        << QStringList{a, "unreachable site: b.gov.cn: refused",
                       "unreachable site: a.gov.cn: timed out", "-"};
}

void TestOperatorLog::unreachableSites() {
    QFETCH(QStringList, failures);
    QFETCH(QStringList, lines);
    UnreachableSiteLog log;
    for (qsizetype i = 0; i < failures.size(); ++i) {
        const QStringList parts = failures[i].split(u':');
        const auto now = UnreachableSiteLog::Time(std::chrono::minutes(parts[0].toInt()));
        const std::optional<QString> line = log.Add(parts[1], parts[2], now);
        QCOMPARE(line.value_or(QStringLiteral("-")), lines[i]);
    }
}

QTEST_GUILESS_MAIN(TestOperatorLog)
#include "test_operator_log.moc"
