#include "core/KioskSettings.h"

#include "core/CodeHashCost.h"
#include "core/CommandLine.h"
#include "core/LinkPolicy.h"
#include "core/LoadedHost.h"
#include "core/SettingsFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QSettings>
#include <QStringDecoder>
#include <QUrl>

#include <algorithm>

QString KioskSettings::LocalPage(const QString& fileName) const {
    return QDir(ContentDir).filePath(fileName);
}

bool KioskSettings::HoldsLocalPage(const QString& fileAddress) const {
    const QUrl url(fileAddress);
    if (ContentDir.isEmpty() || !url.isValid() || url.scheme() != QLatin1String("file"))
        return false;
    const QString path = QDir::cleanPath(url.path(QUrl::FullyDecoded));
    const QString root = QDir::cleanPath(ContentDir);
    return path.startsWith(root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/'));
}

QString SettingsError::Text() const {
    if (key.isEmpty()) // not about a setting: the user the kiosk runs as
        return message;
    // The file's name, not its path: the same line for the same mistake wherever the file lies,
    // and where a message is about the file itself, the message gives its whole path.
    const QString name = file.isEmpty() ? QStringLiteral("kiosk.ini") : QFileInfo(file).fileName();
    return QStringLiteral("%1: %2: %3").arg(name, key, message);
}

QString SettingsFilePath(const QString& executableDir) {
    const QString fromEnvironment = qEnvironmentVariable("KIOSK_SETTINGS");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    return QDir(executableDir).filePath(QStringLiteral("kiosk.ini"));
}

namespace {

// QSettings reads an unquoted value with commas as a list (an Argon2id hash string has commas
// in its parameters): join it back into the text that was written.
QString ReadText(const QSettings& ini, const QString& key) {
    const QVariant value = ini.value(key);
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(QLatin1Char(','));
    return value.toString().trimmed();
}

bool IsHttpAddressWithHost(const QString& text) {
    const QUrl url(text, QUrl::StrictMode);
    return url.isValid() &&
           (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")) &&
           !url.host().isEmpty();
}

// The engine takes a proxy as scheme, host and port, without a path or credentials in the
// address.
bool IsProxyAddress(const QString& text) {
    const QUrl url(text, QUrl::StrictMode);
    static const QStringList schemes = {QStringLiteral("http"), QStringLiteral("https"),
                                        QStringLiteral("socks"), QStringLiteral("socks4"),
                                        QStringLiteral("socks5")};
    return url.isValid() && schemes.contains(url.scheme()) && !url.host().isEmpty() &&
           url.userInfo().isEmpty() && (url.path().isEmpty() || url.path() == QLatin1String("/")) &&
           !url.hasQuery() && !url.hasFragment();
}

// A host name alone ("weather.example.com"), in the form the engine loads it; nothing when the
// text is anything more or less.
std::optional<QString> HostNameAlone(const QString& text) {
    const QUrl url(QStringLiteral("http://") + text, QUrl::StrictMode);
    if (!url.isValid() || text.contains(QLatin1Char('/')) || text.contains(QLatin1Char('@')) ||
        url.port() != -1 || url.hasQuery() || url.hasFragment())
        return std::nullopt;
    return LoadedHost(url);
}

// The schedule's settings; each value is parsed where its type lives, so that a message says
// the same wherever it is read.
template <typename Fail>
void ReadOfficeHours(const QSettings& ini, const QString& path, KioskSettings& s, Fail&& fail) {
    auto error = [&](const char* key, const QString& message) {
        fail(SettingsError{QLatin1String(key), message});
    };
    const QString hours = ReadText(ini, QStringLiteral("OfficeHours"));
    if (!hours.isEmpty()) {
        auto parsed = OfficeHours::Parse(hours);
        if (auto* message = std::get_if<QString>(&parsed))
            error("OfficeHours", *message);
        else
            s.Hours = std::get<OfficeHours>(std::move(parsed));
    }
    // The rest-day scheduler shuts the PC down by its own clock; two schedules would fight.
    if (s.Hours && s.RestDayScheduler)
        error("OfficeHours", QStringLiteral("cannot be used with RestDayScheduler=true (each "
                                            "switches the kiosk off by its own times); set "
                                            "RestDayScheduler=false"));
    const QString calendar = ReadText(ini, QStringLiteral("WorkingCalendar"));
    if (!calendar.isEmpty()) {
        const QString file = QFileInfo(path).absoluteDir().absoluteFilePath(calendar);
        auto loaded = WorkingCalendar::Load(file);
        if (auto* message = std::get_if<QString>(&loaded))
            error("WorkingCalendar", *message);
        else
            s.Calendar = std::get<WorkingCalendar>(std::move(loaded));
    }
    const QString offHours = ReadText(ini, QStringLiteral("OffHours"));
    if (!offHours.isEmpty()) {
        const auto parsed = ParseOffHoursAction(offHours);
        if (auto* message = std::get_if<QString>(&parsed))
            error("OffHours", *message);
        else
            s.OffHours = std::get<OffHoursAction>(parsed);
    }
    const QString wake = ReadText(ini, QStringLiteral("WakeMinutes"));
    if (!wake.isEmpty()) {
        bool number = false;
        s.WakeMinutes = wake.toInt(&number);
        if (!number || s.WakeMinutes < 1 || s.WakeMinutes > 720)
            error("WakeMinutes", QStringLiteral("must be a number of minutes from 1 to 720"));
    }
    const QString maintenance = ReadText(ini, QStringLiteral("MaintenanceTime"));
    if (!maintenance.isEmpty()) {
        const auto parsed = ParseTimeOfDay(maintenance);
        if (auto* message = std::get_if<QString>(&parsed))
            error("MaintenanceTime", *message);
        else
            s.MaintenanceTime = std::get<QTime>(parsed);
    }
    // The restart would end a visitor's visit and blank the screen in the office's hours.
    if (s.Hours && s.Hours->ContainsTimeOfDay(s.MaintenanceTime))
        error("MaintenanceTime",
              QStringLiteral("%1 lies inside OfficeHours; it must be outside the hours")
                  .arg(s.MaintenanceTime.toString(QStringLiteral("HH:mm"))));
}

} // namespace

const QStringList& KnownSettingKeys() {
    static const QStringList keys = {
        QStringLiteral("ContentDir"),
        QStringLiteral("CityPortalUrl"),
        QStringLiteral("DistrictPortalUrl"),
        QStringLiteral("NewsPortalUrl"),
        QStringLiteral("PortalServerUrl"),
        QStringLiteral("RegionFragments"),
        QStringLiteral("GovSuffix"),
        QStringLiteral("CityDomainFragment"),
        QStringLiteral("PortalServerFragment"),
        QStringLiteral("WeatherPathFragment"),
        QStringLiteral("WeatherHost"),
        QStringLiteral("SupportPhone"),
        QStringLiteral("SupportPhone2"),
        QStringLiteral("ExitCode"),
        QStringLiteral("ShutdownCode"),
        QStringLiteral("ServiceExitCode"),
        QStringLiteral("ShellCode"),
        QStringLiteral("ShutdownCommand"),
        QStringLiteral("ShellCommand"),
        QStringLiteral("RestDayScheduler"),
        QStringLiteral("ProxyUrl"),
        QStringLiteral("ContentEncoding"),
        QStringLiteral("IdleResetSeconds"),
        QStringLiteral("MetricsDir"),
        QStringLiteral("OfficeHours"),
        QStringLiteral("WorkingCalendar"),
        QStringLiteral("OffHours"),
        QStringLiteral("WakeMinutes"),
        QStringLiteral("MaintenanceTime"),
    };
    return keys;
}

SettingsResult LoadKioskSettings(const QString& path) {
    SettingsReport report = CheckKioskSettings(path);
    if (!report.errors.isEmpty())
        return report.errors.first();
    return *report.settings;
}

namespace {

// Every problem of the file at `path`, the one the operator edits.
SettingsReport CheckSettingsAt(const QString& path) {
    SettingsReport report;
    QList<SettingsError>& errors = report.errors;
    auto fail = [&](SettingsError error) { errors << std::move(error); };
    if (auto error = CheckSettingsFile(path)) {
        fail(*error);
        return report;
    }
    // The command lines as written: what QSettings makes of a ';' or of quotes inside them is
    // not the command the deployer wrote.
    const QStringList commandKeys = {QStringLiteral("ShutdownCommand"),
                                     QStringLiteral("ShellCommand")};
    QList<SettingsError> misreadCommands;
    {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = file.readAll();
            errors << CheckSettingsKeys(path, bytes, KnownSettingKeys());
            misreadCommands = CheckCommandValues(path, bytes, commandKeys);
        }
    }
    errors << misreadCommands;
    // The checks across settings below make sense only once each value on its own is good.
    const qsizetype unknownKeys = errors.size();
    QSettings ini(path, QSettings::IniFormat);
    if (ini.status() != QSettings::NoError) {
        fail(SettingsError{QStringLiteral("(file)"),
                           QStringLiteral("settings file %1 cannot be read").arg(path)});
        return report;
    }
    KioskSettings s;
    auto required = [&](const char* key, QString& field) -> std::optional<SettingsError> {
        field = ReadText(ini, QLatin1String(key));
        if (field.isEmpty())
            fail(SettingsError{QLatin1String(key), QStringLiteral("missing or empty")});
        return std::nullopt;
    };
    auto optional = [&](const char* key, QString& field, const QString& fallback) {
        field = ini.contains(QLatin1String(key)) ? ReadText(ini, QLatin1String(key)) : fallback;
    };

    for (auto [key, field] : std::initializer_list<std::pair<const char*, QString*>>{
             {"ContentDir", &s.ContentDir},
             {"CityPortalUrl", &s.CityPortalUrl},
             {"DistrictPortalUrl", &s.DistrictPortalUrl},
             {"NewsPortalUrl", &s.NewsPortalUrl},
             {"PortalServerUrl", &s.PortalServerUrl},
             {"GovSuffix", &s.GovSuffix},
             {"CityDomainFragment", &s.CityDomainFragment},
             {"PortalServerFragment", &s.PortalServerFragment},
             {"WeatherPathFragment", &s.WeatherPathFragment},
             {"SupportPhone", &s.SupportPhone},
         }) {
        if (auto error = required(key, *field))
            fail(*error);
    }
    optional("SupportPhone2", s.SupportPhone2, QString());
    optional("ShutdownCode", s.ShutdownCode, QLatin1String(DefaultCodeHashes::ShutdownCode));
    optional("ServiceExitCode", s.ServiceExitCode,
             QLatin1String(DefaultCodeHashes::ServiceExitCode));
    optional("ShellCode", s.ShellCode, QLatin1String(DefaultCodeHashes::ShellCode));
    optional("ExitCode", s.ExitCode, QString());
    optional("ShutdownCommand", s.ShutdownCommand, QStringLiteral("systemctl poweroff"));
    // User kiosk's login shell is nologin, which a plain xterm would run and close at once.
    optional("ShellCommand", s.ShellCommand, QStringLiteral("xterm -e bash -l"));
    optional("WeatherHost", s.WeatherHost, QString());
    optional("ProxyUrl", s.ProxyUrl, QString());
    optional("MetricsDir", s.MetricsDir, s.MetricsDir);
    const QString defaultEncoding = s.ContentEncoding;
    optional("ContentEncoding", s.ContentEncoding, defaultEncoding);

    // A relative content directory is taken from the settings file's own directory, so a
    // deployment can be moved as one folder.
    s.ContentDir = QFileInfo(path).absoluteDir().absoluteFilePath(s.ContentDir);
    s.ContentDir = QDir::cleanPath(s.ContentDir);

    const QString regions = ReadText(ini, QStringLiteral("RegionFragments"));
    for (const QString& part : regions.split(QLatin1Char(','), Qt::SkipEmptyParts))
        s.RegionFragments << part.trimmed();
    if (s.RegionFragments.size() != 3)
        fail(SettingsError{QStringLiteral("RegionFragments"),
                           QStringLiteral("must hold exactly three labels, comma-separated")});
    for (const QString& label : s.RegionFragments) {
        if (!label.startsWith(QLatin1Char('.')) || label.size() < 2 || label != label.toLower())
            fail(SettingsError{
                QStringLiteral("RegionFragments"),
                QStringLiteral("\"%1\" is not a full stop and a lower-case label").arg(label)});
    }
    if (!s.GovSuffix.isEmpty() && !s.GovSuffix.startsWith(QLatin1Char('.')))
        fail(SettingsError{QStringLiteral("GovSuffix"),
                           QStringLiteral("must start with a full stop")});

    const QString idle = ReadText(ini, QStringLiteral("IdleResetSeconds"));
    if (!idle.isEmpty()) {
        bool number = false;
        s.IdleResetSeconds = idle.toInt(&number);
        // At most a day: beyond that it would never come on a kiosk switched off at night.
        if (!number || s.IdleResetSeconds < 0 || s.IdleResetSeconds > 86400)
            fail(SettingsError{QStringLiteral("IdleResetSeconds"),
                               QStringLiteral("must be a number of seconds from 0 (off) "
                                              "to 86400")});
    }

    // The kiosk's working directory is ContentDir: a relative folder would be read from there.
    if (!s.MetricsDir.isEmpty() && !QDir::isAbsolutePath(s.MetricsDir))
        fail(SettingsError{QStringLiteral("MetricsDir"),
                           QStringLiteral("\"%1\" is not an absolute path").arg(s.MetricsDir)});

    const QString flag = ReadText(ini, QStringLiteral("RestDayScheduler")).toLower();
    if (flag == QLatin1String("true") || flag == QLatin1String("1"))
        s.RestDayScheduler = true;
    else if (!flag.isEmpty() && flag != QLatin1String("false") && flag != QLatin1String("0"))
        fail(SettingsError{QStringLiteral("RestDayScheduler"),
                           QStringLiteral("must be true or false")});

    ReadOfficeHours(ini, path, s, fail);

    if (!s.ProxyUrl.isEmpty() && !IsProxyAddress(s.ProxyUrl))
        fail(SettingsError{
            QStringLiteral("ProxyUrl"),
            QStringLiteral("\"%1\" is not a proxy address (http://host:port)").arg(s.ProxyUrl)});
    // An encoding the engine does not know would quietly show such pages as Western text.
    if (s.ContentEncoding.isEmpty() || !QStringDecoder(s.ContentEncoding.toLatin1()).isValid())
        fail(SettingsError{QStringLiteral("ContentEncoding"),
                           QStringLiteral("\"%1\" is not a text encoding").arg(s.ContentEncoding)});

    for (auto [key, field] : std::initializer_list<std::pair<const char*, const QString*>>{
             {"CityPortalUrl", &s.CityPortalUrl},
             {"DistrictPortalUrl", &s.DistrictPortalUrl},
             {"NewsPortalUrl", &s.NewsPortalUrl},
             {"PortalServerUrl", &s.PortalServerUrl},
         }) {
        if (!field->isEmpty() && !IsHttpAddressWithHost(*field))
            fail(SettingsError{QLatin1String(key),
                               QStringLiteral("\"%1\" is not a web address").arg(*field)});
    }
    if (s.PortalServerUrl.endsWith(QLatin1Char('/')))
        fail(SettingsError{QStringLiteral("PortalServerUrl"),
                           QStringLiteral("must not end with a slash")});
    const std::optional<QString> portalHost = LoadedHost(QUrl(s.PortalServerUrl));
    if (IsHttpAddressWithHost(s.PortalServerUrl) && !s.PortalServerFragment.isEmpty() &&
        (!portalHost ||
         portalHost != LoadedHost(QUrl(QStringLiteral("http://") + s.PortalServerFragment))))
        fail(SettingsError{QStringLiteral("PortalServerUrl"),
                           QStringLiteral("must be on the host PortalServerFragment names")});
    if (!s.WeatherHost.isEmpty()) {
        const std::optional<QString> host = HostNameAlone(s.WeatherHost);
        if (!host)
            fail(SettingsError{
                QStringLiteral("WeatherHost"),
                QStringLiteral("\"%1\" is not a host name alone (no scheme, port or path)")
                    .arg(s.WeatherHost)});
        else
            s.WeatherHost = *host;
    }

    // Every address the kiosk itself loads into the web window must pass its own policy.
    const LinkPolicy policy(s);
    const bool valuesGood = errors.size() == unknownKeys;
    for (auto [key, field] : std::initializer_list<std::pair<const char*, QString>>{
             {"CityPortalUrl", s.CityPortalUrl},
             {"DistrictPortalUrl", s.DistrictPortalUrl},
             {"NewsPortalUrl", s.NewsPortalUrl},
             {"PortalServerUrl", s.PortalServerUrl},
             {"ContentDir", QUrl::fromLocalFile(s.BlankPage()).toString()},
         }) {
        if (valuesGood && !policy.AllowsNavigation(field))
            fail(SettingsError{
                QLatin1String(key),
                QStringLiteral("\"%1\" would be refused by the web window's allow-list")
                    .arg(field)});
    }

    for (auto [key, field] : std::initializer_list<std::pair<const char*, const QString*>>{
             {"ShutdownCode", &s.ShutdownCode},
             {"ServiceExitCode", &s.ServiceExitCode},
             {"ExitCode", &s.ExitCode},
             {"ShellCode", &s.ShellCode},
         }) {
        if (field->isEmpty())
            continue;
        if (const std::optional<CodeHashCost> cost = ParseCodeHashCost(*field)) {
            if (IsAffordable(*cost))
                continue;
            fail(SettingsError{
                QLatin1String(key),
                QStringLiteral("asks for m=%1,t=%2; the keypad accepts at most m=%3,t=%4 "
                               "(make it again with kiosk-passcode)")
                    .arg(cost->memoryKiB)
                    .arg(cost->passes)
                    .arg(MaxCodeHashMemoryKiB)
                    .arg(MaxCodeHashPasses)});
        } else if (field->startsWith(QLatin1String("$argon2id$"))) {
            fail(SettingsError{QLatin1String(key),
                               QStringLiteral("is not a whole hash string as kiosk-passcode "
                                              "prints it (cut short or edited?)")});
        } else {
            fail(SettingsError{QLatin1String(key),
                               QStringLiteral("holds a code in the clear; store the hash that "
                                              "kiosk-passcode prints instead")});
        }
    }
    for (auto [key, field] : std::initializer_list<std::pair<const char*, const QString*>>{
             {"ShutdownCommand", &s.ShutdownCommand}, {"ShellCommand", &s.ShellCommand}}) {
        if (field->trimmed().isEmpty()) {
            fail(SettingsError{QLatin1String(key), QStringLiteral("must not be empty")});
            continue;
        }
        // A line already misread says so; the rest is judged as read, as the kiosk would split
        // and start it.
        const bool misread =
            std::any_of(misreadCommands.cbegin(), misreadCommands.cend(),
                        [key](const SettingsError& e) { return e.key == QLatin1String(key); });
        if (const std::optional<QString> problem = ShellSyntaxProblem(*field); problem && !misread)
            fail(SettingsError{QLatin1String(key), *problem});
    }
    if (errors.isEmpty())
        report.settings = std::move(s);
    return report;
}

} // namespace

SettingsReport CheckKioskSettings(const QString& givenPath) {
    // Messages name the file the operator edits, and a relative ContentDir is taken from its
    // folder, also when the kiosk reads it through the link beside itself.
    const QString path = SettingsFileItself(givenPath);
    SettingsReport report = CheckSettingsAt(path);
    for (SettingsError& error : report.errors)
        error.file = path;
    if (report.settings)
        report.settings->SettingsFile = path;
    return report;
}
