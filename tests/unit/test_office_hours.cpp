// The office's hours and working calendar: the ranges and the calendar as written, and when the
// kiosk is on, when that next changes and when it next opens, in China (no summer time) and in
// Berlin (summer time).
#include "core/OfficeHours.h"
#include "core/OfficeSchedule.h"
#include "core/WorkingCalendar.h"

#include <QTimeZone>
#include <QtTest>

namespace {

const QTimeZone Shanghai("Asia/Shanghai");
const QTimeZone Berlin("Europe/Berlin");

OfficeHours Hours(const char* text) {
    auto parsed = OfficeHours::Parse(QString::fromLatin1(text));
    if (auto* message = std::get_if<QString>(&parsed))
        qFatal("%s", qPrintable(*message));
    return std::get<OfficeHours>(std::move(parsed));
}

// A year with a holiday on a Thursday and a Saturday worked in its stead, and a leap day off.
const char* const Calendar = "# holidays\n"
                             "2026-10-01 off\n"
                             "\n"
                             "2026-10-10 on   # worked for the 1st\r\n"
                             "2028-02-29 off\n"
                             "2027-03-27 on\n";

OfficeSchedule Schedule(const char* hours) {
    auto calendar = WorkingCalendar::Parse(Calendar);
    if (!std::holds_alternative<WorkingCalendar>(calendar))
        qFatal("the test's calendar is refused");
    return OfficeSchedule(Hours(hours), std::get<WorkingCalendar>(calendar));
}

QDateTime At(const char* isoLocal, const QTimeZone& zone = Shanghai) {
    const QDateTime local = QDateTime::fromString(QString::fromLatin1(isoLocal), Qt::ISODate);
    return QDateTime(local.date(), local.time(), zone);
}

} // namespace

class TestOfficeHours : public QObject {
    Q_OBJECT
private slots:
    void hoursAsWritten_data();
    void hoursAsWritten();
    void calendarAsWritten_data();
    void calendarAsWritten();
    void open_data();
    void open();
    void nextChangeAndOpening_data();
    void nextChangeAndOpening();
    void theSameInstantInAnotherZone();
    void maintenanceComesOnceADay_data();
    void maintenanceComesOnceADay();
    void offHoursAndTimesOfDay_data();
    void offHoursAndTimesOfDay();
};

void TestOfficeHours::hoursAsWritten_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("error"); // a part of the message; empty: good
    QTest::addColumn<int>("ranges");
    QTest::newRow("one range") << "08:00-17:30"
                               << "" << 1;
    QTest::newRow("two with blanks") << "08:00-12:00, 13:30-17:30"
                                     << "" << 2;
    QTest::newRow("past midnight") << "22:00-02:00"
                                   << "" << 1;
    QTest::newRow("no dash") << "08:00 17:30"
                             << "\"08:00 17:30\" is not a range" << 0;
    QTest::newRow("one digit hour") << "8:00-17:30"
                                    << "\"8:00-17:30\"" << 0;
    QTest::newRow("hour 24") << "08:00-24:00"
                             << "\"08:00-24:00\"" << 0;
    QTest::newRow("minute 60") << "08:60-17:00"
                               << "\"08:60-17:00\"" << 0;
    QTest::newRow("empty range") << "08:00-08:00"
                                 << "same time" << 0;
    QTest::newRow("empty part") << "08:00-12:00,"
                                << "\"\" is not a range" << 0;
    QTest::newRow("overlapping") << "08:00-12:00,11:00-13:00"
                                 << "overlaps" << 0;
    QTest::newRow("overlapping past midnight") << "22:00-02:00,01:00-03:00"
                                               << "overlaps" << 0;
    QTest::newRow("three ends") << "08:00-12:00-13:00"
                                << "is not a range" << 0;
}

void TestOfficeHours::hoursAsWritten() {
    QFETCH(QString, text);
    QFETCH(QString, error);
    QFETCH(int, ranges);
    const auto parsed = OfficeHours::Parse(text);
    const QString message =
        std::holds_alternative<QString>(parsed) ? std::get<QString>(parsed) : QString();
    if (error.isEmpty()) {
        QVERIFY2(message.isEmpty(), qPrintable(message));
        QCOMPARE(std::get<OfficeHours>(parsed).Ranges().size(), ranges);
    } else {
        QVERIFY2(message.contains(error), qPrintable(message));
    }
}

void TestOfficeHours::calendarAsWritten_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("line"); // -1: good
    QTest::addColumn<QString>("error");
    QTest::newRow("comments, blanks, CRLF") << QByteArray(Calendar) << -1 << "";
    QTest::newRow("empty file") << QByteArray() << -1 << "";
    QTest::newRow("not a date") << QByteArray("2026-10-01 off\nNational Day off\n") << 2
                                << "\"National Day off\" is not a date";
    QTest::newRow("no such day") << QByteArray("2026-02-30 off\n") << 1 << "is not a date";
    QTest::newRow("no leap day in 2027") << QByteArray("2027-02-29 off\n") << 1 << "is not a date";
    QTest::newRow("date alone") << QByteArray("# x\n2026-10-01\n") << 2 << "is not a date";
    QTest::newRow("another word") << QByteArray("2026-10-01 holiday\n") << 1 << "off or on";
    QTest::newRow("given twice with both words")
        << QByteArray("2026-10-01 off\n# again\n2026-10-01 on\n") << 3
        << "2026-10-01 is given again (first on line 1)";
    QTest::newRow("given twice alike")
        << QByteArray("2026-10-01 off\n2026-10-01 off\n") << 2 << "given again";
    QTest::newRow("not UTF-8") << QByteArray("2026-10-01 off # \xff\n") << 0 << "not UTF-8";
}

void TestOfficeHours::calendarAsWritten() {
    QFETCH(QByteArray, text);
    QFETCH(int, line);
    QFETCH(QString, error);
    const auto parsed = WorkingCalendar::Parse(text);
    if (line < 0) {
        QVERIFY(std::holds_alternative<WorkingCalendar>(parsed));
        return;
    }
    QVERIFY(std::holds_alternative<WorkingCalendar::Error>(parsed));
    const auto& e = std::get<WorkingCalendar::Error>(parsed);
    QCOMPARE(e.line, line);
    QVERIFY2(e.message.contains(error), qPrintable(e.message));
}

void TestOfficeHours::open_data() {
    QTest::addColumn<QString>("hours");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<bool>("open");
    const QString day = QStringLiteral("08:00-12:00,13:30-17:30");
    const QString night = QStringLiteral("22:00-02:00");
    QTest::newRow("Monday morning") << day << At("2026-12-21T09:00:00") << true;
    QTest::newRow("at the opening") << day << At("2026-12-21T08:00:00") << true;
    QTest::newRow("a second before") << day << At("2026-12-21T07:59:59") << false;
    QTest::newRow("lunch") << day << At("2026-12-21T12:00:00") << false;
    QTest::newRow("at the closing") << day << At("2026-12-21T17:30:00") << false;
    QTest::newRow("Saturday") << day << At("2026-12-19T10:00:00") << false;
    QTest::newRow("Sunday") << day << At("2026-12-20T10:00:00") << false;
    QTest::newRow("holiday on a Thursday") << day << At("2026-10-01T10:00:00") << false;
    QTest::newRow("the day after it") << day << At("2026-10-02T10:00:00") << true;
    QTest::newRow("Saturday worked") << day << At("2026-10-10T10:00:00") << true;
    QTest::newRow("leap day off") << day << At("2028-02-29T10:00:00") << false;
    QTest::newRow("the day after the leap day") << day << At("2028-03-01T10:00:00") << true;
    QTest::newRow("Friday night") << night << At("2026-12-18T23:00:00") << true;
    QTest::newRow("after midnight into Saturday") << night << At("2026-12-19T01:59:59") << true;
    QTest::newRow("the night's end") << night << At("2026-12-19T02:00:00") << false;
    QTest::newRow("Saturday night") << night << At("2026-12-19T23:00:00") << false;
    QTest::newRow("Monday after Sunday night") << night << At("2026-12-21T01:00:00") << false;
    QTest::newRow("Tuesday after Monday night") << night << At("2026-12-22T01:00:00") << true;
    QTest::newRow("the night after the holiday") << night << At("2026-10-02T01:00:00") << false;
    QTest::newRow("Berlin, Monday morning") << day << At("2027-03-29T09:00:00", Berlin) << true;
}

void TestOfficeHours::open() {
    QFETCH(QString, hours);
    QFETCH(QDateTime, now);
    QFETCH(bool, open);
    QCOMPARE(Schedule(hours.toLatin1().constData()).IsOpen(now), open);
}

void TestOfficeHours::nextChangeAndOpening_data() {
    QTest::addColumn<QString>("hours");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QDateTime>("change");
    QTest::addColumn<QDateTime>("opening");
    QTest::addColumn<QDateTime>("openingUtc");
    const QString day = QStringLiteral("08:00-12:00,13:30-17:30");
    const QString night = QStringLiteral("22:00-02:00");
    const auto utc = [](const char* text) {
        return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate);
    };
    QTest::newRow("Friday afternoon: its closing, Monday's opening")
        << day << At("2026-12-18T17:00:00") << At("2026-12-18T17:30:00")
        << At("2026-12-21T08:00:00") << utc("2026-12-21T00:00:00Z");
    QTest::newRow("at the Friday closing: Monday")
        << day << At("2026-12-18T17:30:00") << At("2026-12-21T08:00:00")
        << At("2026-12-21T08:00:00") << utc("2026-12-21T00:00:00Z");
    QTest::newRow("before lunch: lunch, the afternoon")
        << day << At("2026-12-21T10:00:00") << At("2026-12-21T12:00:00")
        << At("2026-12-21T13:30:00") << utc("2026-12-21T05:30:00Z");
    QTest::newRow("early morning") << day << At("2026-12-21T06:00:00") << At("2026-12-21T08:00:00")
                                   << At("2026-12-21T08:00:00") << utc("2026-12-21T00:00:00Z");
    QTest::newRow("over the holiday")
        << day << At("2026-09-30T17:40:00") << At("2026-10-02T08:00:00")
        << At("2026-10-02T08:00:00") << utc("2026-10-02T00:00:00Z");
    QTest::newRow("into the Saturday worked")
        << day << At("2026-10-09T18:00:00") << At("2026-10-10T08:00:00")
        << At("2026-10-10T08:00:00") << utc("2026-10-10T00:00:00Z");
    QTest::newRow("over the leap day off")
        << day << At("2028-02-28T18:00:00") << At("2028-03-01T08:00:00")
        << At("2028-03-01T08:00:00") << utc("2028-03-01T00:00:00Z");
    QTest::newRow("New Year's Eve, a Thursday, to Friday")
        << day << At("2026-12-31T18:00:00") << At("2027-01-01T08:00:00")
        << At("2027-01-01T08:00:00") << utc("2027-01-01T00:00:00Z");
    QTest::newRow("night: Friday's ends on Saturday, then Monday")
        << night << At("2026-12-18T23:00:00") << At("2026-12-19T02:00:00")
        << At("2026-12-21T22:00:00") << utc("2026-12-21T14:00:00Z");
    QTest::newRow("Berlin: over the change to summer time")
        << day << At("2027-03-26T18:00:00", Berlin) << At("2027-03-27T08:00:00", Berlin)
        << At("2027-03-27T08:00:00", Berlin) << utc("2027-03-27T07:00:00Z");
    QTest::newRow("Berlin: Saturday worked, then Monday in summer time")
        << day << At("2027-03-27T18:00:00", Berlin) << At("2027-03-29T08:00:00", Berlin)
        << At("2027-03-29T08:00:00", Berlin) << utc("2027-03-29T06:00:00Z");
    QTest::newRow("Berlin: over the change back")
        << day << At("2027-10-29T18:00:00", Berlin) << At("2027-11-01T08:00:00", Berlin)
        << At("2027-11-01T08:00:00", Berlin) << utc("2027-11-01T07:00:00Z");
    QTest::newRow("China: the same weekend, no change")
        << day << At("2027-03-27T18:00:00") << At("2027-03-29T08:00:00")
        << At("2027-03-29T08:00:00") << utc("2027-03-29T00:00:00Z");
}

void TestOfficeHours::nextChangeAndOpening() {
    QFETCH(QString, hours);
    QFETCH(QDateTime, now);
    QFETCH(QDateTime, change);
    QFETCH(QDateTime, opening);
    QFETCH(QDateTime, openingUtc);
    const OfficeSchedule schedule = Schedule(hours.toLatin1().constData());
    const std::optional<QDateTime> next = schedule.NextChange(now);
    QVERIFY(next);
    QCOMPARE(*next, change);
    const std::optional<QDateTime> open = schedule.NextOpening(now);
    QVERIFY(open);
    QCOMPARE(*open, opening);
    QCOMPARE(open->toUTC(), openingUtc);
    // The local times come out in the zone asked about.
    QCOMPARE(open->timeZone(), now.timeZone());
}

void TestOfficeHours::theSameInstantInAnotherZone() {
    const OfficeSchedule schedule = Schedule("08:00-17:30");
    // Monday 09:00 in China is 02:00 in Berlin: the machine's zone set to Berlin closes it.
    const QDateTime china = At("2026-12-21T09:00:00");
    const QDateTime berlin = china.toTimeZone(Berlin);
    QCOMPARE(berlin.toUTC(), china.toUTC());
    QVERIFY(schedule.IsOpen(china));
    QVERIFY(!schedule.IsOpen(berlin));
    QCOMPARE(*schedule.NextChange(china), At("2026-12-21T17:30:00"));
    QCOMPARE(*schedule.NextChange(berlin), At("2026-12-21T08:00:00", Berlin));
}

void TestOfficeHours::maintenanceComesOnceADay_data() {
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QDateTime>("next");
    QTest::newRow("before it, the same night")
        << At("2026-12-21T01:00:00") << At("2026-12-21T03:00:00");
    QTest::newRow("at it: the next night")
        << At("2026-12-21T03:00:00") << At("2026-12-22T03:00:00");
    QTest::newRow("evening: the next night")
        << At("2026-12-21T18:00:00") << At("2026-12-22T03:00:00");
    QTest::newRow("over the leap day") << At("2028-02-28T18:00:00") << At("2028-02-29T03:00:00");
    QTest::newRow("Berlin, the night of the change")
        << At("2027-03-27T23:00:00", Berlin) << At("2027-03-28T03:00:00", Berlin);
}

void TestOfficeHours::maintenanceComesOnceADay() {
    QFETCH(QDateTime, now);
    QFETCH(QDateTime, next);
    QCOMPARE(NextTimeOfDay(now, QTime(3, 0)), next);
}

void TestOfficeHours::offHoursAndTimesOfDay_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("good");
    QTest::newRow("screen-off") << "screen-off" << true;
    QTest::newRow("power-off") << "power-off" << true;
    QTest::newRow("off") << "off" << false;
    QTest::newRow("Power-Off") << "Power-Off" << false;
}

void TestOfficeHours::offHoursAndTimesOfDay() {
    QFETCH(QString, text);
    QFETCH(bool, good);
    QCOMPARE(std::holds_alternative<OffHoursAction>(ParseOffHoursAction(text)), good);
    QCOMPARE(std::get<QTime>(ParseTimeOfDay(QStringLiteral("03:00"))), QTime(3, 0));
    QVERIFY(std::holds_alternative<QString>(ParseTimeOfDay(QStringLiteral("3 am"))));
}

QTEST_GUILESS_MAIN(TestOfficeHours)
#include "test_office_hours.moc"
