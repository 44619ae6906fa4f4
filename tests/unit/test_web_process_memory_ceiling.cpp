// When the kiosk ends a web process for its memory, and what the engine's report of an end
// that follows is.
#include "core/WebProcessMemoryCeiling.h"

#include <QtTest>

namespace {

constexpr qint64 MiB = 1024 * 1024;

// The switch has no default, so a compiler that checks enum switches can point out an end added
// later; a value outside the three gives an empty string, which matches none of the answers in the
// rows.
QString Name(WebProcessEnd end) {
    switch (end) {
    case WebProcessEnd::Crashed:
        return QStringLiteral("crashed");
    case WebProcessEnd::Hung:
        return QStringLiteral("hung");
    case WebProcessEnd::MemoryLimit:
        return QStringLiteral("memory");
    }
    return {};
}

// Turns a row's REASON word into the engine's report. Words other than "hung" and "memory" come
// out as Crashed, so a misspelt reason runs as a crash.
WebProcessEnd EndNamed(const QString& name) {
    if (name == QLatin1String("hung"))
        return WebProcessEnd::Hung;
    if (name == QLatin1String("memory"))
        return WebProcessEnd::MemoryLimit;
    return WebProcessEnd::Crashed;
}

} // namespace

class TestWebProcessMemoryCeiling : public QObject {
    Q_OBJECT
private slots:
    void endsAboveTheCeilingAndNamesTheReport_data();
    void endsAboveTheCeilingAndNamesTheReport();
};

void TestWebProcessMemoryCeiling::endsAboveTheCeilingAndNamesTheReport_data() {
    // A ceiling of 1024 MiB. Each step at a time in ms since the first: "look PID MIB" (the
    // answer: keep or end), "gone PID", or "report REASON" (the engine's; the answer: what the
    // end is). Each step is "AT what = answer".
    QTest::addColumn<QString>("steps");
    // The limit is exclusive: 1024 MiB is kept and 1025 ends. The look at 2000 ms finds 1800 MiB
    // and still answers keep, because process 7 was already ended.
    QTest::newRow("at the ceiling is kept, above it ended once")
        << "0 look 7 1024 = keep; 1000 look 7 1025 = end; 2000 look 7 1800 = keep";
    QTest::newRow("a runaway page: the engine's crash report is the memory end")
        << "0 look 7 300 = keep; 1000 look 7 1100 = end; 1400 report crashed = memory";
    // The second report is also past the time bound; the rows with a last report at 900 and 500 ms
    // show an end being used up within it.
    QTest::newRow("only the first report after the end is the kiosk's")
        << "0 look 7 2000 = end; 300 report crashed = memory; 9000 report crashed = crashed";
    QTest::newRow("a report long after the end is a crash of its own")
        << "0 look 7 2000 = end; 5001 report crashed = crashed";
    // With the row before, this fixes the bound as inclusive: 5000 ms after the end still counts,
    // 5001 does not.
    QTest::newRow("a report at the bound still names the end")
        << "0 look 7 2000 = end; 5000 report crashed = memory";
    QTest::newRow("a crash with nothing ended is a crash")
        << "0 look 7 900 = keep; 500 report crashed = crashed";
    QTest::newRow("the engine's own memory end of the same process takes the kiosk's")
        << "0 look 7 2000 = end; 200 report memory = memory; 900 report crashed = crashed";
    // A hang report does not use up the pending end, so the crash at 600 ms is still named memory.
    QTest::newRow("a hung process's end leaves the kiosk's end to its own report")
        << "0 look 7 2000 = end; 100 report hung = hung; 600 report crashed = memory";
    // Pending ends are counted, not merged: two ends absorb two crash reports, and the third is a
    // plain crash.
    QTest::newRow("two processes ended in one look: two memory ends")
        << "0 look 7 2000 = end; 0 look 9 1500 = end; 400 report crashed = memory; "
           "450 report crashed = memory; 500 report crashed = crashed";
    QTest::newRow("the pages' process ended, the banner's kept")
        << "0 look 7 1300 = end; 0 look 9 400 = keep; 1000 look 9 500 = keep";
    // Gone clears the mark that process 7 was ended. Without it the look at 1200 MiB would answer
    // keep, as in the first row.
    QTest::newRow("an id given again after the process is gone is looked at afresh")
        << "0 look 7 2000 = end; 300 report crashed = memory; 400 gone 7; "
           "1400 look 7 100 = keep; 2400 look 7 1200 = end";
}

// Plays a row's steps in order against one ceiling object, since each answer depends on the steps
// before it.
void TestWebProcessMemoryCeiling::endsAboveTheCeilingAndNamesTheReport() {
    QFETCH(QString, steps);
    WebProcessMemoryCeiling ceiling(1024 * MiB);
    const WebProcessMemoryCeiling::Time start{std::chrono::hours(100)};
    for (const QString& step : steps.split(QLatin1String("; "))) {
        const QStringList sides = step.split(QLatin1String(" = "));
        // For "1000 look 7 1025 = end" the words are 1000, look, 7 and 1025, and the expected
        // answer is "end". value() gives an empty string for a missing part instead of asserting.
        const QStringList words = sides.value(0).split(QLatin1Char(' '));
        const auto at = start + std::chrono::milliseconds(words.value(0).toLongLong());
        const QString what = words.value(1);
        if (what == QLatin1String("look")) {
            const auto verdict =
                ceiling.Look(words.value(2).toLongLong(), words.value(3).toLongLong() * MiB, at);
            const QString got = verdict == WebProcessMemoryCeiling::Verdict::End ? "end" : "keep";
            QVERIFY2(got == sides.value(1), qPrintable(step + QLatin1String(": ") + got));
        } else if (what == QLatin1String("gone")) {
            // Gone gives no answer to check, which is why its steps carry no " = " part; its
            // effect shows in later looks.
            ceiling.Gone(words.value(2).toLongLong());
        } else {
            // Fails the row on a verb that is none of the three, so a typing error cannot pass as
            // a report.
            QCOMPARE(what, QStringLiteral("report"));
            const QString got = Name(ceiling.Reported(EndNamed(words.value(2)), at));
            QVERIFY2(got == sides.value(1), qPrintable(step + QLatin1String(": ") + got));
        }
    }
}

QTEST_GUILESS_MAIN(TestWebProcessMemoryCeiling)
#include "test_web_process_memory_ceiling.moc"
