// The settings file: what a valid deployment reads as, and every invariant that stops the start.
#include "core/KioskSettings.h"
#include "core/LinkPolicy.h"
#include "core/SettingsTable.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

namespace {

// A valid deployment, one "Key=value" line each; a test row replaces or removes lines.
QMap<QString, QString> ValidIni() {
    return {
        {"ContentDir", "content"},
        {"CityPortalUrl", "http://xzql.lanchuan.gov.cn/"},
        {"DistrictPortalUrl", "http://xzql.songlin.gov.cn/xzql/index.htm"},
        {"NewsPortalUrl", "http://www.lanchuan.cn/"},
        {"PortalServerUrl", "http://10.12.8.20"},
        {"RegionFragments", "\".lanchuan,.songlin,.minjiang\""},
        {"GovSuffix", ".gov.cn"},
        {"CityDomainFragment", "lanchuan.cn"},
        {"PortalServerFragment", "10.12.8.20"},
        {"WeatherPathFragment", "weather/59134"},
        {"SupportPhone", "0591-8765432"},
        {"SupportPhone2", "13905912345"},
        {"ShutdownCommand", "systemctl poweroff"},
        {"ShellCommand", "x-session-manager"},
    };
}

QString WriteIniAt(const QString& path, const QMap<QString, QString>& values) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    for (auto it = values.begin(); it != values.end(); ++it)
        file.write((it.key() + QLatin1Char('=') + it.value() + QLatin1Char('\n')).toUtf8());
    return path;
}

QString WriteIni(const QTemporaryDir& dir, const QMap<QString, QString>& values) {
    return WriteIniAt(dir.filePath(QStringLiteral("kiosk.ini")), values);
}

// What the loader makes of the valid file with `key` given `value` ("<absent>": left out).
SettingsResult LoadWith(const QString& key, const QString& value) {
    QMap<QString, QString> values = ValidIni();
    if (value == QLatin1String("<absent>"))
        values.remove(key);
    else
        values[key] = value;
    QTemporaryDir dir;
    return LoadKioskSettings(WriteIni(dir, values));
}

// The field a key fills, as text ("true", "180", list items joined with '|').
QString FieldAsText(const KioskSettings& s, const QString& key) {
    if (key == QLatin1String("ShutdownCommand"))
        return s.ShutdownCommand;
    if (key == QLatin1String("ShellCommand"))
        return s.ShellCommand;
    if (key == QLatin1String("SupportPhone2"))
        return s.SupportPhone2;
    if (key == QLatin1String("RestDayScheduler"))
        return s.RestDayScheduler ? QStringLiteral("true") : QStringLiteral("false");
    if (key == QLatin1String("IdleResetSeconds"))
        return QString::number(s.IdleResetSeconds);
    if (key == QLatin1String("MetricsDir"))
        return s.MetricsDir;
    if (key == QLatin1String("RegionFragments"))
        return s.RegionFragments.join(QLatin1Char('|'));
    return QStringLiteral("<no such field in this test>");
}

} // namespace

class SettingsTest : public QObject {
    Q_OBJECT
private slots:
    void validDeploymentReadsAsWritten();
    void officeHours_data();
    void officeHours();
    void invariantBroken_data();
    void invariantBroken();
    void costAtTheCapIsAccepted();
    void weatherHostReadAsTheEngineLoadsIt_data();
    void weatherHostReadAsTheEngineLoadsIt();
    void proxyAndEncodingAsWritten();
    void valueReadAsItsKind_data();
    void valueReadAsItsKind();
    void keyOfEachKindOfField();
    void missingFileNamesTheFile();
    void settingsPathFromEnvironmentElseBesideExecutable();
    void localPagesAreTheContentDirectoryOnly_data();
    void localPagesAreTheContentDirectoryOnly();
    void unknownNameNamesItsLineAndTheNearestKnownOne_data();
    void unknownNameNamesItsLineAndTheNearestKnownOne();
    void commandLineAsWritten_data();
    void commandLineAsWritten();
    void settingGivenAgainNamesItsLines_data();
    void settingGivenAgainNamesItsLines();
    void messagesNameTheFileRead();
    void everyMistakeOfTheFileAtOnce();
    void linkedFileIsReadWhereItLies();
};

void SettingsTest::validDeploymentReadsAsWritten() {
    QTemporaryDir dir;
    const SettingsResult result = LoadKioskSettings(WriteIni(dir, ValidIni()));
    const auto* s = std::get_if<KioskSettings>(&result);
    QVERIFY2(s, std::holds_alternative<SettingsError>(result)
                    ? qPrintable(std::get<SettingsError>(result).Text())
                    : "");
    QCOMPARE(s->ContentDir, QDir(dir.path()).filePath(QStringLiteral("content")));
    QCOMPARE(s->RegionFragments,
             (QStringList{QStringLiteral(".lanchuan"), QStringLiteral(".songlin"),
                          QStringLiteral(".minjiang")}));
    QCOMPARE(s->PortalServerUrl, QStringLiteral("http://10.12.8.20"));
    QCOMPARE(s->BlankPage(), QDir(dir.path()).filePath(QStringLiteral("content/blank.html")));
    QCOMPARE(s->LocalPage(QStringLiteral("单位简介.htm")),
             QDir(dir.path()).filePath(QStringLiteral("content/单位简介.htm")));
    // Codes fall back to the built-in hashes; the exit code has none.
    QCOMPARE(s->ShutdownCode, QLatin1String(DefaultCodeHashes::ShutdownCode));
    QCOMPARE(s->ServiceExitCode, QLatin1String(DefaultCodeHashes::ServiceExitCode));
    QCOMPARE(s->ShellCode, QLatin1String(DefaultCodeHashes::ShellCode));
    QVERIFY(s->ExitCode.isEmpty());
    QVERIFY(!s->RestDayScheduler);
    // No proxy of its own: the environment's, if any. Pages that name no encoding are GBK.
    QVERIFY(s->ProxyUrl.isEmpty());
    QCOMPARE(s->ContentEncoding, QStringLiteral("GBK"));
    QCOMPARE(s->IdleResetSeconds, 0); // off unless asked for
    // Metrics go where Debian's node exporter reads text files.
    QCOMPARE(s->MetricsDir, QStringLiteral("/var/lib/prometheus/node-exporter"));
    // No hours: on at all times, no schedule.
    QVERIFY(!s->Hours);
    QCOMPARE(s->OffHours, OffHoursAction::ScreenOff);
    QCOMPARE(s->WakeMinutes, 10);
    QCOMPARE(s->MaintenanceTime, QTime(3, 0));
    // What the kiosk loads into the web window passes its own policy.
    const LinkPolicy policy(*s);
    for (const QString& address :
         {s->CityPortalUrl, s->DistrictPortalUrl, s->NewsPortalUrl, s->PortalServerUrl})
        QVERIFY2(policy.AllowsNavigation(address), qPrintable(address));
}

void SettingsTest::invariantBroken_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value"); // "<absent>" removes the line
    QTest::addColumn<QString>("namedKey");

    const QString absent = QStringLiteral("<absent>");
    QTest::newRow("content dir missing") << "ContentDir" << absent << "ContentDir";
    QTest::newRow("city portal missing") << "CityPortalUrl" << absent << "CityPortalUrl";
    QTest::newRow("city portal empty") << "CityPortalUrl"
                                       << ""
                                       << "CityPortalUrl";
    QTest::newRow("city portal malformed") << "CityPortalUrl"
                                           << "http//xzql.lanchuan.gov.cn"
                                           << "CityPortalUrl";
    QTest::newRow("city portal not web") << "CityPortalUrl"
                                         << "ftp://xzql.lanchuan.gov.cn/"
                                         << "CityPortalUrl";
    QTest::newRow("city portal refused by policy") << "CityPortalUrl"
                                                   << "http://www.example.com/?q=.lanchuan.gov.cn"
                                                   << "CityPortalUrl";
    QTest::newRow("district portal refused by policy") << "DistrictPortalUrl"
                                                       << "http://xzql.songlin.example.org/"
                                                       << "DistrictPortalUrl";
    QTest::newRow("news portal refused by policy") << "NewsPortalUrl"
                                                   << "http://news.example.org/lanchuan.cn"
                                                   << "NewsPortalUrl";
    QTest::newRow("portal server with slash") << "PortalServerUrl"
                                              << "http://10.12.8.20/"
                                              << "PortalServerUrl";
    QTest::newRow("portal server elsewhere") << "PortalServerUrl"
                                             << "http://10.99.8.21"
                                             << "PortalServerUrl";
    QTest::newRow("two region labels") << "RegionFragments"
                                       << "\".lanchuan,.songlin\""
                                       << "RegionFragments";
    QTest::newRow("region label without full stop") << "RegionFragments"
                                                    << "\"lanchuan,.songlin,.minjiang\""
                                                    << "RegionFragments";
    QTest::newRow("region label in capitals") << "RegionFragments"
                                              << "\".Lanchuan,.songlin,.minjiang\""
                                              << "RegionFragments";
    QTest::newRow("gov suffix without full stop") << "GovSuffix"
                                                  << "gov.cn"
                                                  << "GovSuffix";
    QTest::newRow("gov suffix missing") << "GovSuffix" << absent << "GovSuffix";
    QTest::newRow("support phone missing") << "SupportPhone" << absent << "SupportPhone";
    QTest::newRow("weather fragment missing")
        << "WeatherPathFragment" << absent << "WeatherPathFragment";
    QTest::newRow("shutdown code in the clear") << "ShutdownCode"
                                                << "4415241"
                                                << "ShutdownCode";
    QTest::newRow("exit code in the clear") << "ExitCode"
                                            << "12"
                                            << "ExitCode";
    QTest::newRow("exit code hash cut short")
        << "ExitCode"
        << "\"$argon2id$v=19$m=32768,t=5,p=1$c2FsdHNhbHRzYWx0c2FsdA\""
        << "ExitCode";
    QTest::newRow("exit code hash with huge memory cost")
        << "ExitCode"
        << "\"$argon2id$v=19$m=4194304,t=5,p=1$AAAAAAAAAAAAAAAAAAAAAA$"
           "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA\""
        << "ExitCode";
    // A verification pays the cost written in the string: more than the keypad can afford
    // stops the start, naming the key.
    QTest::newRow("exit code hash with too many passes")
        << "ExitCode"
        << "\"$argon2id$v=19$m=8192,t=999,p=1$AAAAAAAAAAAAAAAAAAAAAA$"
           "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA\""
        << "ExitCode";
    QTest::newRow("shell code hash one pass over the cap")
        << "ShellCode"
        << "\"$argon2id$v=19$m=8192,t=11,p=1$AAAAAAAAAAAAAAAAAAAAAA$"
           "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA\""
        << "ShellCode";
    QTest::newRow("shutdown code hash 1 KiB over the memory cap")
        << "ShutdownCode"
        << "\"$argon2id$v=19$m=65537,t=1,p=1$AAAAAAAAAAAAAAAAAAAAAA$"
           "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA\""
        << "ShutdownCode";
    QTest::newRow("portal server inside a longer address") << "PortalServerUrl"
                                                           << "http://110.12.8.201"
                                                           << "PortalServerUrl";
    QTest::newRow("weather host with a scheme") << "WeatherHost"
                                                << "http://weather.example.com"
                                                << "WeatherHost";
    QTest::newRow("weather host with a path") << "WeatherHost"
                                              << "weather.example.com/weather"
                                              << "WeatherHost";
    QTest::newRow("weather host with a port") << "WeatherHost"
                                              << "weather.example.com:8080"
                                              << "WeatherHost";
    QTest::newRow("weather host with a blank") << "WeatherHost"
                                               << "weather example.com"
                                               << "WeatherHost";
    QTest::newRow("weather host not a valid address") << "WeatherHost"
                                                      << "10.12.8.300"
                                                      << "WeatherHost";
    QTest::newRow("idle reset not a number") << "IdleResetSeconds"
                                             << "three minutes"
                                             << "IdleResetSeconds";
    QTest::newRow("idle reset negative") << "IdleResetSeconds"
                                         << "-1"
                                         << "IdleResetSeconds";
    QTest::newRow("idle reset beyond a day") << "IdleResetSeconds"
                                             << "86401"
                                             << "IdleResetSeconds";
    QTest::newRow("metrics folder relative") << "MetricsDir"
                                             << "prometheus/node-exporter"
                                             << "MetricsDir";
    QTest::newRow("shell command empty") << "ShellCommand"
                                         << ""
                                         << "ShellCommand";
    // Started without a shell, the rest of the line would be arguments of the first program.
    QTest::newRow("shutdown command with shell syntax") << "ShutdownCommand"
                                                        << "systemctl poweroff || poweroff -f"
                                                        << "ShutdownCommand";
    QTest::newRow("shell command with a variable") << "ShellCommand"
                                                   << "xterm -e $SHELL"
                                                   << "ShellCommand";
    QTest::newRow("scheduler flag not a boolean") << "RestDayScheduler"
                                                  << "sometimes"
                                                  << "RestDayScheduler";
    QTest::newRow("proxy without a scheme") << "ProxyUrl"
                                            << "proxy.office:3128"
                                            << "ProxyUrl";
    QTest::newRow("proxy of another kind") << "ProxyUrl"
                                           << "ftp://proxy.office:21"
                                           << "ProxyUrl";
    QTest::newRow("proxy with credentials") << "ProxyUrl"
                                            << "http://user:secret@proxy.office:3128"
                                            << "ProxyUrl";
    QTest::newRow("content encoding unknown") << "ContentEncoding"
                                              << "GBK-ish"
                                              << "ContentEncoding";
    QTest::newRow("content encoding empty") << "ContentEncoding"
                                            << ""
                                            << "ContentEncoding";
}

void SettingsTest::invariantBroken() {
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QString, namedKey);
    const SettingsResult result = LoadWith(key, value);
    const auto* error = std::get_if<SettingsError>(&result);
    QVERIFY2(error, "settings were accepted");
    QCOMPARE(error->key, namedKey);
    QVERIFY(error->Text().contains(namedKey));
    QVERIFY(!error->message.isEmpty());
}

using SettingValues = QMap<QString, QString>;

void SettingsTest::officeHours_data() {
    QTest::addColumn<SettingValues>("values");
    QTest::addColumn<QByteArray>("calendar"); // written as holidays.txt beside the file
    QTest::addColumn<QString>("key");         // empty: accepted
    QTest::addColumn<QString>("message");
    using Values = QMap<QString, QString>;
    const QByteArray calendar("# holidays\n2026-10-01 off\n2026-10-10 on\n");
    const Values hours{{"OfficeHours", "08:00-12:00,13:30-17:30"},
                       {"WorkingCalendar", "holidays.txt"}};
    const auto with = [&hours](Values more) {
        for (auto it = hours.begin(); it != hours.end(); ++it)
            if (!more.contains(it.key()))
                more.insert(it.key(), it.value());
        return more;
    };
    QTest::newRow("every key") << with({{"OffHours", "power-off"},
                                        {"WakeMinutes", "5"},
                                        {"MaintenanceTime", "02:30"}})
                               << calendar << ""
                               << "";
    QTest::newRow("hours written unquoted with a blank")
        << Values{{"OfficeHours", "08:00-12:00, 13:30-17:30"}} << calendar << ""
        << "";
    QTest::newRow("hours malformed") << with({{"OfficeHours", "8-17"}}) << calendar << "OfficeHours"
                                     << "\"8-17\"";
    QTest::newRow("calendar line not a date")
        << hours << QByteArray("2026-10-01 off\nNational Day\n") << "WorkingCalendar"
        << "holidays.txt line 2: \"National Day\" is not a date";
    QTest::newRow("calendar date given twice with both words")
        << hours << QByteArray("2026-10-01 off\n\n2026-10-01 on\n") << "WorkingCalendar"
        << "holidays.txt line 3: 2026-10-01 is given again (first on line 1)";
    QTest::newRow("calendar missing")
        << with({{"WorkingCalendar", "no-such.txt"}}) << calendar << "WorkingCalendar"
        << "no-such.txt: cannot be read";
    QTest::newRow("off hours unknown") << with({{"OffHours", "sleep"}}) << calendar << "OffHours"
                                       << "\"sleep\"";
    QTest::newRow("wake minutes zero") << with({{"WakeMinutes", "0"}}) << calendar << "WakeMinutes"
                                       << "from 1";
    QTest::newRow("maintenance time malformed")
        << with({{"MaintenanceTime", "3am"}}) << calendar << "MaintenanceTime"
        << "\"3am\"";
    QTest::newRow("maintenance time inside the hours")
        << with({{"MaintenanceTime", "10:00"}}) << calendar << "MaintenanceTime"
        << "10:00 lies inside OfficeHours";
    QTest::newRow("the default maintenance time inside night hours")
        << with({{"OfficeHours", "22:00-04:00"}}) << calendar << "MaintenanceTime"
        << "03:00 lies inside OfficeHours";
    QTest::newRow("with the rest-day scheduler")
        << with({{"RestDayScheduler", "true"}}) << calendar << "OfficeHours"
        << "RestDayScheduler=true";
}

void SettingsTest::officeHours() {
    QFETCH(SettingValues, values);
    QFETCH(QByteArray, calendar);
    QFETCH(QString, key);
    QFETCH(QString, message);
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("holidays.txt")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(calendar);
    file.close();
    QMap<QString, QString> all = ValidIni();
    all.insert(values);
    const SettingsResult result = LoadKioskSettings(WriteIni(dir, all));
    if (key.isEmpty()) {
        const auto* error = std::get_if<SettingsError>(&result);
        QVERIFY2(!error, error ? qPrintable(error->Text()) : "");
        const KioskSettings& s = std::get<KioskSettings>(result);
        QVERIFY(s.Hours);
        QCOMPARE(s.Hours->Ranges().size(), 2);
        if (values.contains(QStringLiteral("WorkingCalendar"))) {
            QCOMPARE(s.Calendar.Day(QDate(2026, 10, 1)), DayKind::Rest);
            QCOMPARE(s.Calendar.Day(QDate(2026, 10, 10)), DayKind::Working);
        }
        if (values.contains(QStringLiteral("OffHours"))) {
            QCOMPARE(s.OffHours, OffHoursAction::PowerOff);
            QCOMPARE(s.WakeMinutes, 5);
            QCOMPARE(s.MaintenanceTime, QTime(2, 30));
        }
        return;
    }
    const auto* error = std::get_if<SettingsError>(&result);
    QVERIFY2(error, "settings were accepted");
    QCOMPARE(error->key, key);
    QVERIFY2(error->Text().startsWith(QStringLiteral("kiosk.ini: ") + key + QStringLiteral(": ")),
             qPrintable(error->Text()));
    QVERIFY2(error->message.contains(message), qPrintable(error->message));
}

void SettingsTest::costAtTheCapIsAccepted() {
    QMap<QString, QString> values = ValidIni();
    values[QStringLiteral("ExitCode")] =
        QStringLiteral("\"$argon2id$v=19$m=65536,t=10,p=1$AAAAAAAAAAAAAAAAAAAAAA$"
                       "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA\"");
    QTemporaryDir dir;
    const SettingsResult result = LoadKioskSettings(WriteIni(dir, values));
    QVERIFY2(std::holds_alternative<KioskSettings>(result),
             std::holds_alternative<SettingsError>(result)
                 ? qPrintable(std::get<SettingsError>(result).Text())
                 : "");
}

void SettingsTest::weatherHostReadAsTheEngineLoadsIt_data() {
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("read");
    QTest::newRow("absent") << "<absent>"
                            << "";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("plain") << "www.weather.com.cn"
                           << "www.weather.com.cn";
    QTest::newRow("capitals and trailing dot") << "WWW.Weather.com.cn."
                                               << "www.weather.com.cn";
    QTest::newRow("international name")
        << QString::fromUtf8("\u5929\u6c14.example")
        << QString::fromLatin1(QUrl::toAce(QString::fromUtf8("\u5929\u6c14.example")));
    QTest::newRow("numeric address") << "0x0a.12.8.21"
                                     << "10.12.8.21";
}

void SettingsTest::weatherHostReadAsTheEngineLoadsIt() {
    QFETCH(QString, written);
    QFETCH(QString, read);
    const SettingsResult result = LoadWith(QStringLiteral("WeatherHost"), written);
    const auto* s = std::get_if<KioskSettings>(&result);
    QVERIFY2(s, std::holds_alternative<SettingsError>(result)
                    ? qPrintable(std::get<SettingsError>(result).Text())
                    : "");
    QCOMPARE(s->WeatherHost, read);
}

void SettingsTest::proxyAndEncodingAsWritten() {
    QMap<QString, QString> values = ValidIni();
    values[QStringLiteral("ProxyUrl")] = QStringLiteral("http://proxy.office:3128");
    values[QStringLiteral("ContentEncoding")] = QStringLiteral("Big5");
    QTemporaryDir dir;
    const SettingsResult result = LoadKioskSettings(WriteIni(dir, values));
    const auto* s = std::get_if<KioskSettings>(&result);
    QVERIFY(s);
    QCOMPARE(s->ProxyUrl, QStringLiteral("http://proxy.office:3128"));
    QCOMPARE(s->ContentEncoding, QStringLiteral("Big5"));
}

void SettingsTest::valueReadAsItsKind_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("written"); // "<absent>" removes the line
    QTest::addColumn<QString>("read");

    const QString absent = QStringLiteral("<absent>");
    QTest::newRow("shutdown command left out")
        << "ShutdownCommand" << absent << "systemctl poweroff";
    QTest::newRow("shell command left out") << "ShellCommand" << absent << "xterm -e bash -l";
    QTest::newRow("second phone left out") << "SupportPhone2" << absent << "";
    QTest::newRow("scheduler on, in capitals") << "RestDayScheduler"
                                               << "TRUE"
                                               << "true";
    QTest::newRow("scheduler on, as a digit") << "RestDayScheduler"
                                              << "1"
                                              << "true";
    QTest::newRow("scheduler off, as a digit") << "RestDayScheduler"
                                               << "0"
                                               << "false";
    QTest::newRow("scheduler given no value") << "RestDayScheduler"
                                              << ""
                                              << "false";
    QTest::newRow("idle reset") << "IdleResetSeconds"
                                << "180"
                                << "180";
    QTest::newRow("idle reset given no value") << "IdleResetSeconds"
                                               << ""
                                               << "0";
    // Given with no value, unlike left out: no metrics written.
    QTest::newRow("metrics folder given no value") << "MetricsDir"
                                                   << ""
                                                   << "";
    // The INI reader makes a list of it; the kiosk reads the labels as written.
    QTest::newRow("region labels unquoted") << "RegionFragments"
                                            << ".lanchuan, .songlin,.minjiang"
                                            << ".lanchuan|.songlin|.minjiang";
}

void SettingsTest::valueReadAsItsKind() {
    QFETCH(QString, key);
    QFETCH(QString, written);
    QFETCH(QString, read);
    const SettingsResult result = LoadWith(key, written);
    const auto* s = std::get_if<KioskSettings>(&result);
    QVERIFY2(s, std::holds_alternative<SettingsError>(result)
                    ? qPrintable(std::get<SettingsError>(result).Text())
                    : "");
    QCOMPARE(FieldAsText(*s, key), read);
}

void SettingsTest::keyOfEachKindOfField() {
    // The messages about a setting name it by the key of its field, whatever the field's type.
    QCOMPARE(SettingKey(&KioskSettings::ContentDir), QStringLiteral("ContentDir"));
    QCOMPARE(SettingKey(&KioskSettings::ShellCommand), QStringLiteral("ShellCommand"));
    QCOMPARE(SettingKey(&KioskSettings::RegionFragments), QStringLiteral("RegionFragments"));
    QCOMPARE(SettingKey(&KioskSettings::RestDayScheduler), QStringLiteral("RestDayScheduler"));
    QCOMPARE(SettingKey(&KioskSettings::IdleResetSeconds), QStringLiteral("IdleResetSeconds"));
    // Not read from the file.
    QCOMPARE(SettingKey(&KioskSettings::SettingsFile), QString());
}

void SettingsTest::missingFileNamesTheFile() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("nowhere.ini"));
    const SettingsResult result = LoadKioskSettings(path);
    const auto* error = std::get_if<SettingsError>(&result);
    QVERIFY(error);
    QVERIFY(error->Text().contains(path));
}

void SettingsTest::settingsPathFromEnvironmentElseBesideExecutable() {
    qunsetenv("KIOSK_SETTINGS");
    QCOMPARE(SettingsFilePath(QStringLiteral("/opt/kiosk")),
             QStringLiteral("/opt/kiosk/kiosk.ini"));
    qputenv("KIOSK_SETTINGS", "/etc/kiosk/site.ini");
    QCOMPARE(SettingsFilePath(QStringLiteral("/opt/kiosk")), QStringLiteral("/etc/kiosk/site.ini"));
    qunsetenv("KIOSK_SETTINGS");
}

void SettingsTest::localPagesAreTheContentDirectoryOnly_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("held");
    QTest::newRow("a page") << QStringLiteral("file:///srv/kiosk/content/jzm1.htm") << true;
    QTest::newRow("an encoded name")
        << QStringLiteral("file:///srv/kiosk/content/%E5%8D%95%E4%BD%8D.htm") << true;
    // The engine ignores the host of a file: address.
    QTest::newRow("a host") << QStringLiteral("file://www.lanchuan.gov.cn/srv/kiosk/content/x.htm")
                            << true;
    QTest::newRow("system file") << QStringLiteral("file:///etc/passwd") << false;
    QTest::newRow("system file behind a host")
        << QStringLiteral("file://www.lanchuan.gov.cn/etc/passwd") << false;
    QTest::newRow("the directory itself") << QStringLiteral("file:///srv/kiosk/content") << false;
    QTest::newRow("a sibling that starts alike")
        << QStringLiteral("file:///srv/kiosk/content2/x.htm") << false;
    QTest::newRow("dot segments out")
        << QStringLiteral("file:///srv/kiosk/content/../kiosk.ini") << false;
    QTest::newRow("encoded dot segments out")
        << QStringLiteral("file:///srv/kiosk/content/%2E%2E/kiosk.ini") << false;
    QTest::newRow("web address with the path")
        << QStringLiteral("http://www.lanchuan.gov.cn/srv/kiosk/content/x.htm") << false;
}

void SettingsTest::localPagesAreTheContentDirectoryOnly() {
    QFETCH(QString, address);
    QFETCH(bool, held);
    KioskSettings s;
    s.ContentDir = QStringLiteral("/srv/kiosk/content");
    QCOMPARE(s.HoldsLocalPage(address), held);
}

void SettingsTest::unknownNameNamesItsLineAndTheNearestKnownOne_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("nearest");
    // Left at its default without a word, this one lets any site's weather path through.
    QTest::newRow("WeatherHost misspelt") << "WeatherHots=weather.example.com"
                                          << "WeatherHost";
    // Leaves no exit code set.
    QTest::newRow("ExitCode cut short") << "ExitCod=\"$argon2id$v=19$m=8,t=1,p=1$AA$AA\""
                                        << "ExitCode";
    QTest::newRow("letter case") << "shellcommand=xterm"
                                 << "ShellCommand";
    QTest::newRow("spaces around the name") << "  IdleResetSecond = 60"
                                            << "IdleResetSeconds";
}

void SettingsTest::unknownNameNamesItsLineAndTheNearestKnownOne() {
    QFETCH(QString, line);
    QFETCH(QString, nearest);
    QTemporaryDir dir;
    const QString path = WriteIni(dir, ValidIni());
    QFile file(path);
    QVERIFY(file.open(QIODevice::Append));
    file.write("; the line below is the file's line " + QByteArray::number(ValidIni().size() + 2) +
               "\n" + line.toUtf8() + "\n");
    file.close();
    const QString name = line.section(QLatin1Char('='), 0, 0).trimmed();
    const SettingsResult result = LoadKioskSettings(path);
    const auto* error = std::get_if<SettingsError>(&result);
    QVERIFY2(error, "an unknown name was accepted");
    QCOMPARE(error->key, name);
    const QString expected = QStringLiteral("%1 line %2: not a setting of the kiosk (did you mean "
                                            "%3?)")
                                 .arg(path)
                                 .arg(ValidIni().size() + 2)
                                 .arg(nearest);
    QCOMPARE(error->message, expected);
}

void SettingsTest::commandLineAsWritten_data() {
    QTest::addColumn<QString>("written"); // ShutdownCommand's value in the file
    QTest::addColumn<QString>("read");    // the command line the kiosk would start; "" refused
    QTest::addColumn<QString>("problem"); // the start of the message; {line}: the line's number

    QTest::newRow("the sample's") << "systemctl poweroff"
                                  << "systemctl poweroff"
                                  << "";
    // The quotes of the command reach it written as \".
    QTest::newRow("a shell started for it, its quotes written \\\"")
        << R"(sh -c \"systemctl poweroff || poweroff -f\")"
        << R"(sh -c "systemctl poweroff || poweroff -f")"
        << "";
    QTest::newRow("the whole value quoted, a ';' inside")
        << R"("sh -c \"sync; systemctl poweroff\"")"
        << R"(sh -c "sync; systemctl poweroff")"
        << "";
    // The INI reader would make "sh -c exit 3" of it.
    QTest::newRow("quotes inside the value")
        << R"(sh -c "exit 3")"
        << ""
        << "{path} line {line}: the INI reader takes away double quotes inside a value";
    // The INI reader would make "systemctl poweroff" of it.
    QTest::newRow("a ';' ends the value")
        << "systemctl poweroff; reboot"
        << ""
        << "{path} line {line}: the INI reader ends the value at its ';'";
    QTest::newRow("a ';' inside quotes written \\\"")
        << R"(sh -c \"sync; systemctl poweroff\")"
        << ""
        << "{path} line {line}: the INI reader ends the value at its ';'";
    QTest::newRow("shell syntax as read")
        << "systemctl poweroff && echo gone"
        << ""
        << "\"&&\" is shell syntax, but the command is started without a shell";
}

void SettingsTest::commandLineAsWritten() {
    QFETCH(QString, written);
    QFETCH(QString, read);
    QFETCH(QString, problem);
    QMap<QString, QString> values = ValidIni();
    values[QStringLiteral("ShutdownCommand")] = written;
    QTemporaryDir dir;
    const QString path = WriteIni(dir, values);
    const SettingsReport report = CheckKioskSettings(path);
    if (problem.isEmpty()) {
        QVERIFY2(report.settings,
                 report.errors.isEmpty() ? "" : qPrintable(report.errors[0].Text()));
        QCOMPARE(report.settings->ShutdownCommand, read);
        return;
    }
    // One message: what the INI reader does to the line, or else what the command would do.
    QCOMPARE(report.errors.size(), 1);
    QCOMPARE(report.errors[0].key, QStringLiteral("ShutdownCommand"));
    const QString expected =
        QString(problem)
            .replace(QStringLiteral("{path}"), path)
            .replace(QStringLiteral("{line}"),
                     QString::number(values.keys().indexOf(QStringLiteral("ShutdownCommand")) + 1));
    QVERIFY2(report.errors[0].message.startsWith(expected), qPrintable(report.errors[0].message));
}

void SettingsTest::settingGivenAgainNamesItsLines_data() {
    QTest::addColumn<QString>("lines"); // after the valid deployment's lines
    QTest::addColumn<QString>("key");   // "" when accepted
    QTest::addColumn<QString>("where"); // the lines named, after the path

    const int next = int(ValidIni().size()) + 1; // the first appended line
    // QSettings would take the last without a word: the content directory the deployer edited
    // above would not be the one used.
    QTest::newRow("content directory again at the end")
        << "ContentDir=/srv/kiosk/content\n"
        << "ContentDir"
        << QStringLiteral("lines %1 and %2")
               .arg(ValidIni().keys().indexOf("ContentDir") + 1)
               .arg(next);
    QTest::newRow("three times") << "ShellCommand=xterm\n; a comment\nShellCommand=xterm -e bash\n"
                                 << "ShellCommand"
                                 << QStringLiteral("lines %1, %2 and %3")
                                        .arg(ValidIni().keys().indexOf("ShellCommand") + 1)
                                        .arg(next)
                                        .arg(next + 2);
    QTest::newRow("once more under [General]")
        << "[General]\n  SupportPhone2 = 0591-1111111\n"
        << "SupportPhone2"
        << QStringLiteral("lines %1 and %2")
               .arg(ValidIni().keys().indexOf("SupportPhone2") + 1)
               .arg(next + 1);
    QTest::newRow("after a value continued over two lines")
        << "IdleResetSeconds=6\\\n0\nIdleResetSeconds=90\n"
        << "IdleResetSeconds" << QStringLiteral("lines %1 and %2").arg(next).arg(next + 2);
    // Names differ in letter case: that one is unknown, not given twice.
    QTest::newRow("a name in another case")
        << "supportphone2=0591-1111111\n"
        << "supportphone2" << QStringLiteral("line %1: not a setting").arg(next);
    QTest::newRow("a commented-out line is not a setting") << "; ContentDir=/srv/kiosk/content\n"
                                                           << QString() << QString();
}

void SettingsTest::settingGivenAgainNamesItsLines() {
    QFETCH(QString, lines);
    QFETCH(QString, key);
    QFETCH(QString, where);
    QTemporaryDir dir;
    const QString path = WriteIni(dir, ValidIni());
    QFile file(path);
    QVERIFY(file.open(QIODevice::Append));
    file.write(lines.toUtf8());
    file.close();
    const SettingsResult result = LoadKioskSettings(path);
    const auto* error = std::get_if<SettingsError>(&result);
    if (key.isEmpty()) {
        QVERIFY2(!error, error ? qPrintable(error->Text()) : "");
        return;
    }
    QVERIFY2(error, "a setting given twice was accepted");
    QCOMPARE(error->key, key);
    QVERIFY2(error->message.startsWith(path + QLatin1Char(' ') + where),
             qPrintable(error->message));
    if (where.startsWith(QLatin1String("lines ")))
        QVERIFY2(error->message.endsWith(QStringLiteral(": given more than once, and only the last "
                                                        "would count: keep one")),
                 qPrintable(error->message));
}

void SettingsTest::messagesNameTheFileRead() {
    // A file of another name, reached through a link as the installed kiosk reaches its own:
    // the lines name the file the operator edits.
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("etc")));
    QMap<QString, QString> values = ValidIni();
    values[QStringLiteral("ExitCode")] = QStringLiteral("12");
    const QString edited = WriteIniAt(dir.filePath(QStringLiteral("etc/site.ini")), values);
    QVERIFY(!edited.isEmpty());
    const QString link = dir.filePath(QStringLiteral("kiosk.ini"));
    QVERIFY(QFile::link(edited, link));

    const SettingsReport report = CheckKioskSettings(link);
    QCOMPARE(report.errors.size(), 1);
    QCOMPARE(report.errors[0].Text(),
             QStringLiteral("site.ini: ExitCode: holds a code in the clear; store the hash that "
                            "kiosk-passcode prints instead"));
    // A file that is not there is named by its own name.
    const QString nowhere = dir.filePath(QStringLiteral("nowhere.ini"));
    const SettingsReport missing = CheckKioskSettings(nowhere);
    QCOMPARE(missing.errors.size(), 1);
    QCOMPARE(missing.errors[0].Text(),
             QStringLiteral("nowhere.ini: (file): settings file %1 not found").arg(nowhere));
    // The settings remember it, for the messages about them that come later.
    values.remove(QStringLiteral("ExitCode"));
    QVERIFY(!WriteIniAt(edited, values).isEmpty());
    const SettingsReport good = CheckKioskSettings(link);
    QVERIFY(good.settings);
    QCOMPARE(good.settings->SettingsFile, edited);
}

void SettingsTest::everyMistakeOfTheFileAtOnce() {
    QMap<QString, QString> values = ValidIni();
    values[QStringLiteral("WeatherHots")] = QStringLiteral("weather.example.com");
    values[QStringLiteral("ExitCod")] = QStringLiteral("12");
    values[QStringLiteral("GovSuffix")] = QStringLiteral("gov.cn");
    values[QStringLiteral("IdleResetSeconds")] = QStringLiteral("soon");
    values.remove(QStringLiteral("SupportPhone"));
    QTemporaryDir dir;
    const SettingsReport report = CheckKioskSettings(WriteIni(dir, values));
    QVERIFY(!report.settings);
    QStringList keys;
    for (const SettingsError& error : report.errors)
        keys << error.key;
    keys.sort();
    QCOMPARE(keys, (QStringList{"ExitCod", "GovSuffix", "IdleResetSeconds", "SupportPhone",
                                "WeatherHots"}));
}

void SettingsTest::linkedFileIsReadWhereItLies() {
    // As installed: kiosk.ini beside the kiosk is a link to the one the operator edits.
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("etc/content")));
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("lib")));
    QMap<QString, QString> values = ValidIni();
    values[QStringLiteral("ContentDir")] = QStringLiteral("content");
    const QString edited = dir.filePath(QStringLiteral("etc/kiosk.ini"));
    {
        QFile file(edited);
        QVERIFY(file.open(QIODevice::WriteOnly));
        for (auto it = values.begin(); it != values.end(); ++it)
            file.write((it.key() + QLatin1Char('=') + it.value() + QLatin1Char('\n')).toUtf8());
    }
    const QString link = dir.filePath(QStringLiteral("lib/kiosk.ini"));
    QVERIFY(QFile::link(edited, link));

    const SettingsResult result = LoadKioskSettings(link);
    const auto* s = std::get_if<KioskSettings>(&result);
    QVERIFY2(s, std::holds_alternative<SettingsError>(result)
                    ? qPrintable(std::get<SettingsError>(result).Text())
                    : "");
    QCOMPARE(s->ContentDir, dir.filePath(QStringLiteral("etc/content")));

    QFile file(edited);
    QVERIFY(file.open(QIODevice::Append));
    file.write("ContentDri=content\n");
    file.close();
    const SettingsResult wrong = LoadKioskSettings(link);
    const auto* error = std::get_if<SettingsError>(&wrong);
    QVERIFY(error);
    QVERIFY2(error->message.startsWith(edited + QStringLiteral(" line ")),
             qPrintable(error->message));
}

QTEST_APPLESS_MAIN(SettingsTest)
#include "test_settings.moc"
