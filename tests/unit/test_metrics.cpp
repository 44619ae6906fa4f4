// The metrics file the IT desk's Prometheus reads: the text format itself, what the kiosk's
// counts become in it, and kiosk-check's verdicts.
#include "core/CheckVerdicts.h"
#include "core/KioskMetrics.h"
#include "core/MetricsFile.h"
#include "core/MetricsText.h"

#include <QtTest>

#include <functional>

using Steps = std::function<void(KioskMetrics&)>;
// Lets a test table hold a function: each row of counts_data() carries the calls that counts()
// later makes.
Q_DECLARE_METATYPE(Steps)
Q_DECLARE_METATYPE(QList<MetricFamily>)

namespace {

// Skipping empty parts drops the empty string that follows the final line break. It would hide
// blank lines too, so the exact layout is left to textFormat().
QStringList Lines(const QByteArray& text) {
    return QString::fromUtf8(text).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Takes the same route from counts to text for every test that starts from a snapshot: snapshot to
// families, families to text, text to single lines.
QStringList Rendered(const KioskMetricsSnapshot& s) {
    return Lines(RenderMetricsText(KioskMetricFamilies(s)));
}

} // namespace

// Covers the chain in pieces: the text format on hand-made families, the counts through the one
// shared KioskMetrics instance, the check verdicts, and the replacing of the file on disk.
class TestMetrics : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before every test function and every table row. The instance is shared by
    // the whole process, so without the reset one row's counts would appear in the next, and the
    // fresh-start row could not expect zeros.
    void init() { KioskMetrics::Instance().Reset(); }
    void textFormat_data();
    void textFormat();
    void counts_data();
    void counts();
    void everyFamilyOnceWithHelpAndType();
    void onlyWhatMattersIsWrittenAtOnce();
    void checkVerdicts();
    void fileReplacedWholeOrNotAtAll();
};

void TestMetrics::textFormat_data() {
    QTest::addColumn<QList<MetricFamily>>("families");
    QTest::addColumn<QString>("text");
    // A family is its name, help text, type and list of samples; a sample is its list of labels
    // and a value. The empty inner braces mean no labels, and then the braces are left out of the
    // text as well.
    QTest::newRow("counter without labels")
        << QList<MetricFamily>{{"a_total", "A help.", MetricType::Counter, {{{}, 3}}}}
        << "# HELP a_total A help.\n# TYPE a_total counter\na_total 3\n";
    // Labels come out in the order given, b before a; they are not sorted.
    QTest::newRow("labels in their order")
        << QList<MetricFamily>{{"g", "G.", MetricType::Gauge, {{{{"b", "1"}, {"a", "2"}}, 0}}}}
        << "# HELP g G.\n# TYPE g gauge\ng{b=\"1\",a=\"2\"} 0\n";
    // Whatever a label holds, the sample stays one line the collector can read.
    QTest::newRow("label value escaped")
        << QList<MetricFamily>{{"g", "G.", MetricType::Gauge, {{{{"l", "a\"b\\c\nd"}}, 1}}}}
        << "# HELP g G.\n# TYPE g gauge\ng{l=\"a\\\"b\\\\c\\nd\"} 1\n";
    // Help text and label values are escaped differently: both escape the backslash and the line
    // break, but only label values escape the quotation mark.
    QTest::newRow("help line escaped, quotes kept")
        << QList<MetricFamily>{{"g", "two\nlines \"x\" \\", MetricType::Gauge, {{{}, 1}}}}
        << "# HELP g two\\nlines \"x\" \\\\\n# TYPE g gauge\ng 1\n";
    // Not even the HELP and TYPE lines appear for a family that has no samples.
    QTest::newRow("family without samples left out")
        << QList<MetricFamily>{{"empty", "E.", MetricType::Gauge, {}},
                               {"g", "G.", MetricType::Gauge, {{{}, 1}}}}
        << "# HELP g G.\n# TYPE g gauge\ng 1\n";
    // A timestamp keeps its milliseconds; a large count stays an integer, not 1e+15.
    QTest::newRow("fractions and large counts")
        << QList<MetricFamily>{{"t", "T.", MetricType::Gauge, {{{}, 1766164393.25}}},
                               {"c_total", "C.", MetricType::Counter, {{{}, 1e15}}}}
        << "# HELP t T.\n# TYPE t gauge\nt 1766164393.25\n"
           "# HELP c_total C.\n# TYPE c_total counter\nc_total 1000000000000000\n";
    // Compared after decoding from UTF-8, so a renderer that lost or escaped the characters would
    // fail here.
    QTest::newRow("non-Latin label values as UTF-8")
        << QList<MetricFamily>{{"g", "G.", MetricType::Gauge, {{{{"d", "单位简介"}}, 1}}}}
        << "# HELP g G.\n# TYPE g gauge\ng{d=\"单位简介\"} 1\n";
}

// Compares the whole text and not single lines, so line order, spacing and the line break at the
// end are all checked.
void TestMetrics::textFormat() {
    QFETCH(QList<MetricFamily>, families);
    QFETCH(QString, text);
    QCOMPARE(QString::fromUtf8(RenderMetricsText(families)), text);
}

// Each row gives the calls to make, the full lines that must then be there and the pieces of text
// that must appear nowhere.
void TestMetrics::counts_data() {
    QTest::addColumn<Steps>("steps");
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QStringList>("absent");
    // Every series an alert or a rate needs is there from the start, at 0.
    QTest::newRow("fresh start") << Steps([](KioskMetrics&) {})
                                 << QStringList{
                                        "kiosk_web_process_starts_total 0",
                                        "kiosk_web_process_ends_total{reason=\"crashed\"} 0",
                                        "kiosk_web_process_ends_total{reason=\"hung\"} 0",
                                        "kiosk_web_process_ends_total{reason=\"memory_limit\"} 0",
                                        "kiosk_refused_total{request=\"navigation\"} 0",
                                        "kiosk_refused_total{request=\"new_window\"} 0",
                                        "kiosk_idle_resets_total 0",
                                        "kiosk_touches_total 0",
                                        "kiosk_keypad_wrong_confirmations_total 0",
                                        "kiosk_keypad_throttle_delaying 0",
                                        "kiosk_screen_painted_timestamp_seconds 0",
                                        "kiosk_screen_should_be_on 1",
                                        "kiosk_office_closes_timestamp_seconds 0",
                                        "kiosk_office_opens_timestamp_seconds 0",
                                        "kiosk_watchdog_enabled 0",
                                    }
                                 << QStringList{"kiosk_site_unreachable", "kiosk_pages_opened",
                                                "kiosk_display_width_pixels"};
    // The reason without an event stays in the output at 0, and the other reasons do not add to
    // it.
    QTest::newRow("web process ends by reason")
        << Steps([](KioskMetrics& m) {
               m.CountWebProcessStart();
               m.CountWebProcessStart();
               m.CountWebProcessEnd(WebProcessEnd::Crashed);
               m.CountWebProcessEnd(WebProcessEnd::MemoryLimit);
               m.CountWebProcessEnd(WebProcessEnd::MemoryLimit);
           })
        << QStringList{"kiosk_web_process_starts_total 2",
                       "kiosk_web_process_ends_total{reason=\"crashed\"} 1",
                       "kiosk_web_process_ends_total{reason=\"hung\"} 0",
                       "kiosk_web_process_ends_total{reason=\"memory_limit\"} 2"}
        << QStringList{};
    // Two families with different rules. The total counts failures by host and reason and keeps
    // them: 2 refused and 1 timed out for a.gov.cn. The other tells the present state, so the
    // loaded page puts a.gov.cn back to 0 while b.gov.cn stays at 1.
    QTest::newRow("a site unreachable until a page of it loads")
        << Steps([](KioskMetrics& m) {
               m.CountUnreachable("a.gov.cn", UnreachableReason::ConnectionRefused);
               m.CountUnreachable("a.gov.cn", UnreachableReason::ConnectionRefused);
               m.CountUnreachable("a.gov.cn", UnreachableReason::TimedOut);
               m.CountUnreachable("b.gov.cn", UnreachableReason::NameNotFound);
               m.CountSiteLoaded("a.gov.cn");
           })
        << QStringList{"kiosk_site_unreachable_total{host=\"a.gov.cn\",reason=\"connection_"
                       "refused\"} 2",
                       "kiosk_site_unreachable_total{host=\"a.gov.cn\",reason=\"timed_out\"} 1",
                       "kiosk_site_unreachable_total{host=\"b.gov.cn\",reason=\"name_not_found\"} "
                       "1",
                       "kiosk_site_unreachable{host=\"a.gov.cn\"} 0",
                       "kiosk_site_unreachable{host=\"b.gov.cn\"} 1",
                       "kiosk_pages_opened_total{kind=\"site\",destination=\"a.gov.cn\"} 1"}
        << QStringList{};
    // One family holds all three kinds; the kind label keeps a menu button, a catalogue entry and
    // a site apart. A loaded site is counted here as an opened page too.
    QTest::newRow("pages opened by kind and destination")
        << Steps([](KioskMetrics& m) {
               m.CountOpened(OpenedPage::MenuButton, "单位简介");
               m.CountOpened(OpenedPage::MenuButton, "单位简介");
               m.CountOpened(OpenedPage::CatalogueEntry, "办理老年优惠证");
               m.CountSiteLoaded("xzql.lanchuan.gov.cn");
           })
        << QStringList{"kiosk_pages_opened_total{kind=\"menu\",destination=\"单位简介\"} 2",
                       "kiosk_pages_opened_total{kind=\"catalogue\",destination=\"办理老年优惠证\"}"
                       " 1",
                       "kiosk_pages_opened_total{kind=\"site\",destination=\"xzql.lanchuan.gov."
                       "cn\"} 1"}
        << QStringList{};
    // The allow-list admits any name under the city's domain: the label set stays bounded.
    QTest::newRow("hosts beyond the cap count as other")
        << Steps([](KioskMetrics& m) {
               // The first MaxHosts names get labels of their own and the last three share the
               // label other, which is why both totals for other are 3. Each name is reported as
               // loaded and as unreachable, so the cap is tried in both families.
               for (int i = 0; i < KioskMetrics::MaxHosts + 3; ++i) {
                   m.CountSiteLoaded(QStringLiteral("h%1.lanchuan.cn").arg(i));
                   m.CountUnreachable(QStringLiteral("h%1.lanchuan.cn").arg(i),
                                      UnreachableReason::Other);
               }
               m.CountSiteLoaded("h0.lanchuan.cn"); // known before the cap: still its own
           })
        << QStringList{"kiosk_pages_opened_total{kind=\"site\",destination=\"other\"} 3",
                       "kiosk_pages_opened_total{kind=\"site\",destination=\"h0.lanchuan.cn\"} 2",
                       "kiosk_site_unreachable_total{host=\"other\",reason=\"other\"} 3"}
        << QStringList{
               QStringLiteral("destination=\"h%1.lanchuan.cn\"").arg(KioskMetrics::MaxHosts)};
    // Three touches are reported and two are counted: the announced click of the kiosk itself uses
    // up the one that follows it, and the next touch counts again. The first office time is the
    // closing and the second the opening, with 0 standing for none.
    QTest::newRow("refusals, resets, touches, keypad, watchdog, screen meant off")
        << Steps([](KioskMetrics& m) {
               m.CountRefusal(Refusal::NewWindow);
               m.CountIdleReset();
               m.CountTouch();
               m.InjectingClick(); // the kiosk's own click on the page it opens
               m.CountTouch();
               m.CountTouch();
               m.CountKeypadWrong();
               m.SetWatchdogEnabled(true);
               m.SetScreenShouldBeOn(false);
               m.SetOfficeHours(0, 1798675200);
           })
        << QStringList{"kiosk_refused_total{request=\"navigation\"} 0",
                       "kiosk_refused_total{request=\"new_window\"} 1",
                       "kiosk_idle_resets_total 1",
                       "kiosk_touches_total 2",
                       "kiosk_keypad_wrong_confirmations_total 1",
                       "kiosk_watchdog_enabled 1",
                       "kiosk_screen_should_be_on 0",
                       "kiosk_office_closes_timestamp_seconds 0",
                       "kiosk_office_opens_timestamp_seconds 1798675200"}
        << QStringList{};
    // The operator log's one funnel of refusals counts them too.
    QTest::newRow("a logged refusal is counted") << Steps([](KioskMetrics&) {
        // Does not use the object passed in, because LogRefusal() reaches the shared instance by
        // itself. The absent list makes sure that neither the host nor the typed query of the
        // refused address gets into the metrics.
        LogRefusal(Refusal::Navigation, "http://evil.example/?q=typed");
        FlushOperatorLog();
    }) << QStringList{"kiosk_refused_total{request=\"navigation\"} 1"}
                                                 << QStringList{"evil.example", "typed"};
}

// Runs the row's calls on the freshly reset instance, takes one snapshot and renders it once for
// both lists.
void TestMetrics::counts() {
    QFETCH(Steps, steps);
    QFETCH(QStringList, present);
    QFETCH(QStringList, absent);
    steps(KioskMetrics::Instance());
    const QStringList lines = Rendered(KioskMetrics::Instance().Snapshot());
    for (const QString& line : present)
        QVERIFY2(lines.contains(line), qPrintable(line + "\nin:\n" + lines.join('\n')));
    // The two lists are matched differently. A present entry must equal a whole line, so an
    // expected 1 is not satisfied by 10; an absent entry is searched for anywhere in the joined
    // text.
    const QString text = lines.join('\n');
    for (const QString& part : absent)
        QVERIFY2(!text.contains(part), qPrintable(part));
}

// The state the writer adds: the window in front among all of them, the display, the screen.
void TestMetrics::everyFamilyOnceWithHelpAndType() {
    // Filled in by hand and not taken from the shared instance, so the test can set the fields
    // that counting does not provide.
    KioskMetricsSnapshot s;
    s.version = "1.0";
    s.engine = "WebKitGTK 2.50.4";
    s.startTime = 1766160000;
    // Each window listed gets a sample; only the one named as frontWindow below is 1, the others
    // are 0.
    s.windows = QStringList{"main_menu", "web_window"};
    s.frontWindow = "web_window";
    s.displayMode = QSize(1024, 768);
    s.screenPaintedTime = 1766160015;
    s.screenColours = 37;
    s.keypadDelaying = true;
    const QStringList lines = Rendered(s);
    for (const char* line : {
             "kiosk_build_info{version=\"1.0\",engine=\"WebKitGTK 2.50.4\"} 1",
             "kiosk_start_time_seconds 1766160000",
             "kiosk_window_in_front{window=\"main_menu\"} 0",
             "kiosk_window_in_front{window=\"web_window\"} 1",
             "kiosk_display_width_pixels 1024",
             "kiosk_display_height_pixels 768",
             "kiosk_screen_painted_timestamp_seconds 1766160015",
             "kiosk_screen_sample_colours 37",
             "kiosk_keypad_throttle_delaying 1",
         })
        QVERIFY2(lines.contains(QLatin1String(line)), line);
    // Each family once, samples right after its HELP and TYPE: what the collector demands.
    QSet<QString> families;
    // The family whose block is being read, set by its HELP line. The TYPE line and the samples
    // that follow are checked against it.
    QString current;
    for (const QString& line : lines) {
        if (line.startsWith("# HELP ")) {
            // Split at spaces, field 0 is the hash sign, field 1 is HELP and field 2 is the name.
            current = line.section(' ', 2, 2);
            // A name seen before means that the family was written twice or that its samples are
            // split into two blocks.
            QVERIFY2(!families.contains(current), qPrintable(current));
            families.insert(current);
            continue;
        }
        if (line.startsWith("# TYPE ")) {
            QCOMPARE(line.section(' ', 2, 2), current);
            // Ties type and name together both ways: a counter must end in _total, and a name that
            // ends so must be a counter.
            QCOMPARE(line.section(' ', 3) == "counter", current.endsWith("_total"));
            continue;
        }
        // The character after the name matters. With the bare name as prefix, a sample of
        // kiosk_site_unreachable_total would pass as one of kiosk_site_unreachable.
        QVERIFY2(line.startsWith(current + ' ') || line.startsWith(current + '{'),
                 qPrintable(line));
        QVERIFY(current.startsWith("kiosk_"));
    }
}

// Counts the calls to a listener to tell the events that ask for an immediate write from those
// that can wait for the timed one.
void TestMetrics::onlyWhatMattersIsWrittenAtOnce() {
    struct Listener : KioskMetrics::NotableEventListener {
        int notable = 0;
        void NotableEvent() override { ++notable; }
    } listener;
    int& notable = listener.notable;
    KioskMetrics& m = KioskMetrics::Instance();
    // Hands over a pointer to a local object, while the instance lives on after this test; the
    // listener is taken off again below.
    m.OnNotableEvent(&listener);
    m.CountTouch();
    QCOMPARE(notable, 0); // the next timed write tells touches
    m.CountOpened(OpenedPage::MenuButton, "部门职能");
    m.CountWebProcessEnd(WebProcessEnd::Hung);
    m.CountUnreachable("a.gov.cn", UnreachableReason::Other);
    m.CountKeypadWrong();
    // One call for each of the four events above, and still none for the touch.
    QCOMPARE(notable, 4);
    // Must come before the listener goes out of scope, or the instance would keep a pointer to a
    // dead object. With no listener set, counting goes on without a call.
    m.OnNotableEvent(nullptr);
    m.CountIdleReset();
    QCOMPARE(notable, 4);
}

// Check() names the check that the following Add() calls belong to, until the next Check(). A
// single false settles the result: pages gets true, false, true and ends at 0.
void TestMetrics::checkVerdicts() {
    CheckVerdicts v;
    v.Check("settings");
    v.Add(true);
    v.Check("pages");
    v.Add(true);
    v.Add(false); // one page missing fails the check
    v.Add(true);
    v.Check("banner");
    v.Add(true);
    // The two arguments come out as the exit status and the time of the run.
    const QStringList lines = Lines(RenderMetricsText(v.Families(1, 1766160000)));
    for (const char* line :
         {"kiosk_check_passed{check=\"settings\"} 1", "kiosk_check_passed{check=\"pages\"} 0",
          "kiosk_check_passed{check=\"banner\"} 1", "kiosk_check_exit_status 1",
          "kiosk_check_run_timestamp_seconds 1766160000"})
        QVERIFY2(lines.contains(QLatin1String(line)), line);
    // Three samples for three checks, although Add() was called five times. The brace in the
    // filter keeps the HELP and TYPE lines out of the count.
    QCOMPARE(lines.filter("kiosk_check_passed{").size(), 3);
}

void TestMetrics::fileReplacedWholeOrNotAtAll() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // A folder that does not exist is reported and not created, as the next line confirms.
    QCOMPARE(WriteMetricsFile(dir.filePath("missing"), "kiosk.prom", "a 1\n"),
             MetricsWrite::NoFolder);
    QVERIFY(!QFileInfo::exists(dir.filePath("missing")));
    // An empty folder name gives the same answer as a missing folder, so the file does not land in
    // the current directory.
    QCOMPARE(WriteMetricsFile(QString(), "kiosk.prom", "a 1\n"), MetricsWrite::NoFolder);
    QCOMPARE(WriteMetricsFile(dir.path(), "kiosk.prom", "a 1\n"), MetricsWrite::Written);
    // Writes over an existing file. The content read back below is the second text alone, so
    // nothing is appended and nothing of the first is left.
    QCOMPARE(WriteMetricsFile(dir.path(), "kiosk.prom", "a 2\n"), MetricsWrite::Written);
    QFile file(dir.filePath("kiosk.prom"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("a 2\n"));
    // No temporary file left for the collector to read, and the collector's user may read it.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"kiosk.prom"});
    // Read permission for others has to be granted on the file itself, because the collector runs
    // as another user.
    QVERIFY(file.permissions() & QFileDevice::ReadOther);
    // A folder this user may not write in: the old file stays as it was.
    if (geteuid() != 0) {
        // Without write permission on the folder no file can be created in it. The superuser is
        // not held back by these bits, which is why the block is skipped for user 0.
        QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        // The folder exists, so the answer is Failed and not NoFolder: the two cases stay
        // distinguishable.
        QCOMPARE(WriteMetricsFile(dir.path(), "kiosk.prom", "a 3\n"), MetricsWrite::Failed);
        // Gives the write permission back, so that QTemporaryDir can remove the folder and its
        // content when the test ends.
        QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                              QFileDevice::ExeOwner);
    }
}

// Provides a core application object but no graphical one, so the tests run without a display.
QTEST_GUILESS_MAIN(TestMetrics)
#include "test_metrics.moc"
