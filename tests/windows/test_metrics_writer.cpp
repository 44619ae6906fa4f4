// The metrics file on the fake platform: what a visit leaves in it (the windows' own counts, the
// window in front, the keypad's throttle, the screen read back), written at once after a notable
// event, and nothing written without the folder.
#include "KioskFixture.h"
#include "StderrCapture.h"
#include "app/MetricsWriter.h"
#include "app/WindowSet.h"
#include "catalogue/CatalogueWindow.h"
#include "catalogue/ProcedureCatalogue.h"
#include "content/WebWindow.h"
#include "core/ContentFiles.h"
#include "core/KioskMetrics.h"
#include "operator/ExitKeypad.h"
#include "secrets/PasscodeHash.h"
#include "shell/MainMenuWindow.h"

#include <QFileInfo>
#include <QPushButton>
#include <QtTest>

#include <functional>

using Visit = std::function<void(KioskFixture&)>;
// Test data columns are kept by metatype, so declaring the function type as one lets each row
// carry its visit as code beside the lines it should leave.
Q_DECLARE_METATYPE(Visit)

namespace {

// A file that is absent or cannot be opened gives an empty list, so a test can poll a path before
// the file is there. Callers look for whole lines: a count of 5 is not satisfied by a line ending
// in 50.
QStringList FileLines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The label expected for an entry is its page file's name without the folder and the last suffix,
// so "a/b.htm" gives "b".
QString EntryName(const ContentFiles::CatalogueEntry& entry) {
    return QFileInfo(QString::fromUtf8(entry.pageFile)).completeBaseName();
}

// One wrong confirmation: two digits are pressed, while the codes set in aVisitIsCounted are seven
// long.
void ConfirmWrong() {
    for (QPushButton* digit : {Form26->Button2, Form26->Button3})
        QTest::mouseClick(digit, Qt::LeftButton);
    QTest::mouseClick(Form26->Button1, Qt::LeftButton);
    // The check is not finished when the click returns. Without this wait the next round would
    // press buttons while the last code is still being decided.
    QTRY_VERIFY_WITH_TIMEOUT(!Form26->Deciding(), 10000);
}

} // namespace

// Each test starts the real window set on the fake platform, then reads the file a MetricsWriter
// leaves in a temporary folder. aVisitIsCounted and withoutTheFolderNothingIsWritten call Tick
// themselves; aNotableEventIsWrittenAtOnce leaves the writing to the event loop.
class MetricsWriterTest : public QObject {
    Q_OBJECT

private slots:
    // The counters live in one instance for the whole process. Qt Test runs init before every data
    // row, so a row's totals start from zero and not from the row before.
    void init() { KioskMetrics::Instance().Reset(); }
    void aVisitIsCounted_data();
    void aVisitIsCounted();
    void aNotableEventIsWrittenAtOnce();
    void withoutTheFolderNothingIsWritten();
};

// A row pairs a visit with lines that must be in the file; further lines are allowed, so a row
// names only what its visit should change.
void MetricsWriterTest::aVisitIsCounted_data() {
    QTest::addColumn<Visit>("visit");
    QTest::addColumn<QStringList>("lines");
    // The baseline: windows not in front are written with 0, not left out. The version and engine
    // are the strings the test hands to the writer.
    QTest::newRow("nothing yet: the main menu in front, the screen painted")
        << Visit([](KioskFixture&) {})
        << QStringList{"kiosk_window_in_front{window=\"main_menu\"} 1",
                       "kiosk_window_in_front{window=\"web_window\"} 0",
                       "kiosk_display_width_pixels 1024",
                       "kiosk_display_height_pixels 768",
                       "kiosk_screen_sample_colours 40",
                       "kiosk_build_info{version=\"9.9\","
                       "engine=\"test engine\"} 1"};
    QTest::newRow("a main-menu button by its caption")
        << Visit([](KioskFixture&) { QTest::mouseClick(Form1->SpeedButton1, Qt::LeftButton); })
        << QStringList{"kiosk_pages_opened_total{kind=\"menu\",destination=\"单位简介\"} 1",
                       "kiosk_window_in_front{window=\"information_page\"} 1",
                       "kiosk_window_in_front{window=\"main_menu\"} 0"};
    QTest::newRow("a catalogue entry by its name")
        << Visit([](KioskFixture&) {
               // The catalogue is reached as a visitor reaches it, through the menu, so this row
               // expects two counts: one of kind menu and one of kind catalogue.
               QTest::mouseClick(Form1->SpeedButton7, Qt::LeftButton);
               // The button is found by the object name in the catalogue's table, and the expected
               // label comes from the same entry, so the row follows the table if that entry
               // changes.
               auto* button = Form4->findChild<SpeedButton*>(
                   QLatin1String(ContentFiles::ProcedureCatalogueEntries[1].button));
               QTest::mouseClick(button, Qt::LeftButton);
           })
        << QStringList{
               "kiosk_pages_opened_total{kind=\"menu\",destination=\"行政职权\"} 1",
               QStringLiteral("kiosk_pages_opened_total{kind=\"catalogue\",destination=\"%1\"} 1")
                   .arg(EntryName(ContentFiles::ProcedureCatalogueEntries[1])),
               "kiosk_window_in_front{window=\"procedure_page\"} 1"};
    // Together with the next row this fixes the threshold: after four wrong codes the throttle
    // gauge is still 0, after the fifth it is 1.
    QTest::newRow("five wrong codes: counted, and the throttle delays")
        << Visit([](KioskFixture&) {
               Form2->ShowInFront();
               Form2->SpeedButton9Click();
               for (int i = 0; i < 5; ++i)
                   ConfirmWrong();
           })
        << QStringList{"kiosk_keypad_wrong_confirmations_total 5",
                       "kiosk_keypad_throttle_delaying 1",
                       "kiosk_window_in_front{window=\"exit_keypad\"} 1"};
    QTest::newRow("four wrong codes: no delay yet")
        << Visit([](KioskFixture&) {
               Form2->ShowInFront();
               Form2->SpeedButton9Click();
               for (int i = 0; i < 4; ++i)
                   ConfirmWrong();
           })
        << QStringList{"kiosk_keypad_wrong_confirmations_total 4",
                       "kiosk_keypad_throttle_delaying 0"};
    QTest::newRow("an idle reset") << Visit([](KioskFixture& k) {
        Form1->SpeedButton5Click();
        // The reset is called directly, so the row need not wait out the 180 idle seconds set
        // below.
        QCOMPARE(ResetForNextVisitor(k.fake->platform), ResetOutcome::Done);
    }) << QStringList{"kiosk_idle_resets_total 1", "kiosk_window_in_front{window=\"main_menu\"} 1"};
    // Refusals are counted by kind of request: this one raises navigation to 1 and leaves
    // new_window at 0.
    QTest::newRow("a navigation the web window refuses")
        << Visit([](KioskFixture& k) {
               Form1->SpeedButton5Click();
               k.Browser("Form2")->RaiseBeforeNavigate2("http://www.example.com/?q=typed");
           })
        << QStringList{"kiosk_refused_total{request=\"navigation\"} 1",
                       "kiosk_refused_total{request=\"new_window\"} 0"};
    // A screen gone dark: the kiosk's last look found one colour and it keeps the time it last
    // saw it painted (never, here).
    QTest::newRow("a blank screen is not painted")
        << Visit([](KioskFixture& k) { k.fake->desktop.screenColours = 1; })
        << QStringList{"kiosk_screen_sample_colours 1", "kiosk_screen_painted_timestamp_seconds 0"};
    // With no colour count to read, value_or(0) in the test body gives 0, which counts as not
    // painted, the same as a screen of one colour.
    QTest::newRow("a display that cannot be read") << Visit([](KioskFixture& k) {
        k.fake->desktop.screenColours = std::nullopt;
        k.fake->desktop.displayModeReadable = false;
    }) << QStringList{"kiosk_screen_painted_timestamp_seconds 0"};
}

void MetricsWriterTest::aVisitIsCounted() {
    QFETCH(Visit, visit);
    QFETCH(QStringList, lines);
    // Declared before the fixture and the writer, so it is destroyed after both and the folder
    // outlasts whatever writes into it.
    QTemporaryDir folder;
    KioskFixture k;
    // The writer is given no path of its own, so the folder has to be in the settings before it is
    // built.
    k.settings.MetricsDir = folder.path();
    // Cheap hashes: a wrong code costs four checks.
    for (QString* code : {&k.settings.ExitCode, &k.settings.ShutdownCode,
                          &k.settings.ServiceExitCode, &k.settings.ShellCode})
        *code = HashPasscode(QStringLiteral("5555555"), MinimalPasscodeCost);
    k.settings.IdleResetSeconds = 180;
    QVERIFY(k.Start());
    MetricsWriter writer(k.fake->platform, QStringLiteral("9.9"), QStringLiteral("test engine"));
    visit(k);
    // One direct call writes the file, so it can be read on the next line without running the
    // event loop.
    writer.Tick();
    const QStringList written = FileLines(folder.filePath(QStringLiteral("kiosk.prom")));
    for (const QString& line : lines)
        QVERIFY2(written.contains(line), qPrintable(line + "\nin:\n" + written.join('\n')));
    // Checked for every row: a time other than 0 needs more than one colour. The usual 40 colours
    // count as painted; 1 colour or no reading does not.
    const bool painted = !written.contains("kiosk_screen_painted_timestamp_seconds 0");
    QCOMPARE(painted, k.fake->desktop.screenColours.value_or(0) > 1);
}

void MetricsWriterTest::aNotableEventIsWrittenAtOnce() {
    QTemporaryDir folder;
    KioskFixture k;
    k.settings.MetricsDir = folder.path();
    QVERIFY(k.Start());
    const MetricsWriter writer(k.fake->platform, QStringLiteral("1.0"), QStringLiteral("e"));
    const QString path = folder.filePath(QStringLiteral("kiosk.prom"));
    // The first file as soon as the loop runs, long before the first 15 s.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(path), 5000);
    const QString opened = "kiosk_pages_opened_total{kind=\"menu\",destination=\"部门职能\"} 1";
    // The line must be absent before the click, or finding it afterwards would prove nothing.
    QVERIFY(!FileLines(path).contains(opened));
    QTest::mouseClick(Form1->SpeedButton8, Qt::LeftButton);
    // Two waits of 5 s end before the first 15 s are over, so a periodic write could not make this
    // pass.
    QTRY_VERIFY_WITH_TIMEOUT(FileLines(path).contains(opened), 5000);
    // Only the file itself in the folder: the temporary one was renamed over it.
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{"kiosk.prom"});
}

void MetricsWriterTest::withoutTheFolderNothingIsWritten() {
    QTemporaryDir parent;
    // The parent exists and only the last folder is missing, so a writer that created folders
    // would succeed here and be caught by the check below.
    const QString missing = parent.filePath(QStringLiteral("node-exporter"));
    KioskFixture k;
    k.settings.MetricsDir = missing;
    QVERIFY(k.Start());
    // Capturing begins after the start, so the exact comparison below sees none of the start's own
    // lines.
    StderrCapture err;
    MetricsWriter writer(k.fake->platform, QStringLiteral("1.0"), QStringLiteral("e"));
    writer.Tick();
    // The second look finds the folder still missing, yet one line is expected in all: the message
    // is not repeated at each tick.
    writer.Tick();
    QVERIFY(!QFileInfo::exists(missing)); // never created
    QCOMPARE(err.Lines(),
             QStringList{QStringLiteral("kiosk: metrics: no folder %1 (is "
                                        "prometheus-node-exporter installed?); no metrics written")
                             .arg(missing)});
    // Once the folder is there (node exporter installed later), the next write fills it.
    QVERIFY(QDir().mkpath(missing));
    // The same writer is used again, so a missing folder must not stop it for good.
    writer.Tick();
    QVERIFY(QFileInfo::exists(missing + QStringLiteral("/kiosk.prom")));
}

QTEST_MAIN(MetricsWriterTest)
#include "test_metrics_writer.moc"
