#include "core/SettingsTable.h"

#include "core/CodeHashCost.h"
#include "core/CommandLine.h"
#include "core/DefaultCodeHashes.h"
#include "core/LinkPolicy.h"
#include "core/LoadedHost.h"
#include "core/MetricsFile.h"
#include "core/SettingsFile.h"
#include "core/WorkingCalendar.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStringDecoder>
#include <QUrl>

#include <algorithm>
#include <iterator>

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

// The items of a comma-separated list, each without the blanks around it.
QStringList ListItems(const QString& text) {
    QStringList items;
    for (const QString& part : text.split(QLatin1Char(','), Qt::SkipEmptyParts))
        items << part.trimmed();
    return items;
}

// The checks of one value, as the table's rows name them.

QStringList AnyText(QString&) {
    return {};
}

QStringList WebAddress(QString& text) {
    if (!text.isEmpty() && !IsHttpAddressWithHost(text))
        return {QStringLiteral("\"%1\" is not a web address").arg(text)};
    return {};
}

// The popWin links are opened below it: a slash at its end would double theirs.
QStringList PortalServerAddress(QString& text) {
    QStringList problems = WebAddress(text);
    if (text.endsWith(QLatin1Char('/')))
        problems << QStringLiteral("must not end with a slash");
    return problems;
}

QStringList ThreeRegionLabels(QString& text) {
    QStringList problems;
    const QStringList labels = ListItems(text);
    if (labels.size() != 3)
        problems << QStringLiteral("must hold exactly three labels, comma-separated");
    for (const QString& label : labels) {
        if (!label.startsWith(QLatin1Char('.')) || label.size() < 2 || label != label.toLower())
            problems
                << QStringLiteral("\"%1\" is not a full stop and a lower-case label").arg(label);
    }
    return problems;
}

QStringList LeadingFullStop(QString& text) {
    if (!text.isEmpty() && !text.startsWith(QLatin1Char('.')))
        return {QStringLiteral("must start with a full stop")};
    return {};
}

QStringList HostAlone(QString& text) {
    if (text.isEmpty())
        return {};
    const std::optional<QString> host = HostNameAlone(text);
    if (!host)
        return {
            QStringLiteral("\"%1\" is not a host name alone (no scheme, port or path)").arg(text)};
    text = *host;
    return {};
}

QStringList OperatorCodeHash(QString& text) {
    if (text.isEmpty())
        return {};
    if (const std::optional<CodeHashCost> cost = ParseCodeHashCost(text)) {
        if (IsAffordable(*cost))
            return {};
        return {QStringLiteral("asks for m=%1,t=%2; the keypad accepts at most m=%3,t=%4 "
                               "(make it again with kiosk-passcode)")
                    .arg(cost->memoryKiB)
                    .arg(cost->passes)
                    .arg(MaxCodeHashMemoryKiB)
                    .arg(MaxCodeHashPasses)};
    }
    if (text.startsWith(QLatin1String("$argon2id$")))
        return {QStringLiteral("is not a whole hash string as kiosk-passcode prints it (cut "
                               "short or edited?)")};
    return {QStringLiteral("holds a code in the clear; store the hash that kiosk-passcode prints "
                           "instead")};
}

// Whether the command starts at all; its syntax is judged after the walk, together with the
// line as written.
QStringList CommandGiven(QString& text) {
    if (text.trimmed().isEmpty())
        return {QStringLiteral("must not be empty")};
    return {};
}

bool IsTrue(const QString& text) {
    const QString flag = text.toLower();
    return flag == QLatin1String("true") || flag == QLatin1String("1");
}

QStringList TrueOrFalse(QString& text) {
    const QString flag = text.toLower();
    if (IsTrue(flag) || flag.isEmpty() || flag == QLatin1String("false") ||
        flag == QLatin1String("0"))
        return {};
    return {QStringLiteral("must be true or false")};
}

QStringList ProxyAddress(QString& text) {
    if (!text.isEmpty() && !IsProxyAddress(text))
        return {QStringLiteral("\"%1\" is not a proxy address (http://host:port)").arg(text)};
    return {};
}

// An encoding the engine does not know would quietly show such pages as Western text.
QStringList TextEncoding(QString& text) {
    if (text.isEmpty() || !QStringDecoder(text.toLatin1()).isValid())
        return {QStringLiteral("\"%1\" is not a text encoding").arg(text)};
    return {};
}

// The kiosk's working directory is ContentDir: a relative folder would be read from there.
QStringList AbsoluteFolder(QString& text) {
    if (!text.isEmpty() && !QDir::isAbsolutePath(text))
        return {QStringLiteral("\"%1\" is not an absolute path").arg(text)};
    return {};
}

// At most a day: beyond that it would never come on a kiosk switched off at night.
std::variant<int, QString> SecondsUpToADay(const QString& text) {
    bool number = false;
    const int seconds = text.toInt(&number);
    if (!number || seconds < 0 || seconds > 86400)
        return QStringLiteral("must be a number of seconds from 0 (off) to 86400");
    return seconds;
}

std::variant<int, QString> MinutesUpToHalfADay(const QString& text) {
    bool number = false;
    const int minutes = text.toInt(&number);
    if (!number || minutes < 1 || minutes > 720)
        return QStringLiteral("must be a number of minutes from 1 to 720");
    return minutes;
}

// The calendar is a file of its own, named from the settings file's folder.
QStringList ReadWorkingCalendar(const QString& text, KioskSettings& settings) {
    const QString file = QFileInfo(settings.SettingsFile).absoluteDir().absoluteFilePath(text);
    auto loaded = WorkingCalendar::Load(file);
    if (const auto* message = std::get_if<QString>(&loaded))
        return {*message};
    settings.Calendar = std::get<WorkingCalendar>(std::move(loaded));
    return {};
}

// Values are checked in this order, and a misspelt name's nearest key is searched in it: of two
// as near, the first is named. A new row goes at the end.
const Setting Table[] = {
    // Relative: taken from the settings file's folder, after the walk.
    {"ContentDir", &KioskSettings::ContentDir, Required, AnyText},
    {"CityPortalUrl", &KioskSettings::CityPortalUrl, Required, WebAddress,
     SettingRole::WebWindowAddress},
    {"DistrictPortalUrl", &KioskSettings::DistrictPortalUrl, Required, WebAddress,
     SettingRole::WebWindowAddress},
    {"NewsPortalUrl", &KioskSettings::NewsPortalUrl, Required, WebAddress,
     SettingRole::WebWindowAddress},
    {"PortalServerUrl", &KioskSettings::PortalServerUrl, Required, PortalServerAddress,
     SettingRole::WebWindowAddress},
    // Left out: no labels, which its check refuses.
    {"RegionFragments", &KioskSettings::RegionFragments, "", ThreeRegionLabels},
    {"GovSuffix", &KioskSettings::GovSuffix, Required, LeadingFullStop},
    {"CityDomainFragment", &KioskSettings::CityDomainFragment, Required, AnyText},
    {"PortalServerFragment", &KioskSettings::PortalServerFragment, Required, AnyText},
    {"WeatherPathFragment", &KioskSettings::WeatherPathFragment, Required, AnyText},
    {"WeatherHost", &KioskSettings::WeatherHost, "", HostAlone},
    {"SupportPhone", &KioskSettings::SupportPhone, Required, AnyText},
    {"SupportPhone2", &KioskSettings::SupportPhone2, "", AnyText},
    // Left out, the exit code matches nothing.
    {"ExitCode", &KioskSettings::ExitCode, "", OperatorCodeHash, SettingRole::OperatorCode},
    {"ShutdownCode", &KioskSettings::ShutdownCode, DefaultCodeHashes::ShutdownCode,
     OperatorCodeHash, SettingRole::OperatorCode},
    {"ServiceExitCode", &KioskSettings::ServiceExitCode, DefaultCodeHashes::ServiceExitCode,
     OperatorCodeHash, SettingRole::OperatorCode},
    {"ShellCode", &KioskSettings::ShellCode, DefaultCodeHashes::ShellCode, OperatorCodeHash,
     SettingRole::OperatorCode},
    {"ShutdownCommand", &KioskSettings::ShutdownCommand, "systemctl poweroff", CommandGiven,
     SettingRole::CommandLine},
    // User kiosk's login shell is nologin, which a plain xterm would run and close at once.
    {"ShellCommand", &KioskSettings::ShellCommand, "xterm -e bash -l", CommandGiven,
     SettingRole::CommandLine},
    {"RestDayScheduler", &KioskSettings::RestDayScheduler, "false", TrueOrFalse},
    {"ProxyUrl", &KioskSettings::ProxyUrl, "", ProxyAddress},
    {"ContentEncoding", &KioskSettings::ContentEncoding, DefaultContentEncoding, TextEncoding},
    {"IdleResetSeconds", ReadsInto<&KioskSettings::IdleResetSeconds, &SecondsUpToADay>, "",
     AnyText},
    {"MetricsDir", &KioskSettings::MetricsDir, DefaultMetricsDir, AbsoluteFolder},
    // Left out: no hours, the kiosk is on at all times.
    {"OfficeHours", ReadsInto<&KioskSettings::Hours, &OfficeHours::Parse>, "", AnyText},
    {"WorkingCalendar",
     SettingReader{&ReadWorkingCalendar, &SettingReading::FieldOf<&KioskSettings::Calendar>}, "",
     AnyText},
    {"OffHours", ReadsInto<&KioskSettings::OffHours, &ParseOffHoursAction>, "", AnyText},
    {"WakeMinutes", ReadsInto<&KioskSettings::WakeMinutes, &MinutesUpToHalfADay>, "", AnyText},
    {"MaintenanceTime", ReadsInto<&KioskSettings::MaintenanceTime, &ParseTimeOfDay>, "", AnyText},
};

// Puts a checked text into its field, as the field's kind reads it; a row that reads its value
// itself says what is wrong with it.
QStringList Fill(KioskSettings& settings, const SettingField& field, const QString& text) {
    struct Into {
        KioskSettings& settings;
        const QString& text;
        QStringList operator()(QString KioskSettings::*f) const {
            settings.*f = text;
            return {};
        }
        QStringList operator()(QStringList KioskSettings::*f) const {
            settings.*f = ListItems(text);
            return {};
        }
        QStringList operator()(bool KioskSettings::*f) const {
            settings.*f = IsTrue(text);
            return {};
        }
        // Left out or given no value, the field keeps its initial value.
        QStringList operator()(SettingReader reader) const {
            return text.isEmpty() ? QStringList() : reader.read(text, settings);
        }
    };
    return std::visit(Into{settings, text}, field);
}

} // namespace

std::span<const Setting> SettingsTable() {
    return Table;
}

const KioskSettings& SettingReading::Probe() {
    static const KioskSettings probe;
    return probe;
}

namespace {

struct FieldIn {
    const KioskSettings& settings;
    const void* operator()(SettingReader reader) const { return reader.field(settings); }
    template <typename T> const void* operator()(T KioskSettings::*f) const {
        return &(settings.*f);
    }
};

} // namespace

const void* SettingReading::FieldInProbe(const SettingField& field) {
    return std::visit(FieldIn{Probe()}, field);
}

QString SettingReading::KeyOfFieldInProbe(const void* field) {
    for (const Setting& setting : Table) {
        if (FieldInProbe(setting.field) == field)
            return QLatin1String(setting.key);
    }
    return {};
}

const QStringList& KnownSettingKeys() {
    static const QStringList keys = [] {
        QStringList names;
        for (const Setting& setting : Table)
            names << QLatin1String(setting.key);
        return names;
    }();
    return keys;
}

QList<std::pair<QString, QString>> WebWindowAddresses(const KioskSettings& settings) {
    QList<std::pair<QString, QString>> addresses;
    for (const Setting& setting : Table) {
        if (setting.role == SettingRole::WebWindowAddress)
            addresses.append({QLatin1String(setting.key),
                              settings.*std::get<QString KioskSettings::*>(setting.field)});
    }
    return addresses;
}

SettingsResult LoadKioskSettings(const QString& path) {
    SettingsReport report = CheckKioskSettings(path);
    if (!report.errors.isEmpty())
        return report.errors.first();
    return *report.settings;
}

namespace {

QStringList KeysOf(SettingRole role) {
    QStringList keys;
    for (const Setting& setting : Table) {
        if (setting.role == role)
            keys << QLatin1String(setting.key);
    }
    return keys;
}

// Whether the kiosk's own addresses can be judged by the allow-list after these errors: only
// once every value is good but the operator's codes and command lines, which have no part in
// what the web window loads.
bool AddressesJudged(const QList<SettingsError>& errors) {
    const QStringList apart = KeysOf(SettingRole::OperatorCode) + KeysOf(SettingRole::CommandLine);
    return std::all_of(errors.begin(), errors.end(),
                       [&apart](const SettingsError& e) { return apart.contains(e.key); });
}

// The walk: each value read as text, taken from its row's fallback when left out, checked on
// its own and put into its field. Every key is read first: what is missing is said before what
// is wrong.
KioskSettings ReadEachSetting(const QString& path, const QSettings& ini,
                              QList<SettingsError>& errors) {
    QStringList texts;
    for (const Setting& setting : Table) {
        const QString key = QLatin1String(setting.key);
        if (setting.fallback == Required) {
            texts << ReadText(ini, key);
            if (texts.last().isEmpty())
                errors << SettingsError{key, QStringLiteral("missing or empty")};
        } else {
            texts << (ini.contains(key) ? ReadText(ini, key) : QLatin1String(setting.fallback));
        }
    }
    KioskSettings s;
    // What a row's own reader may need: a file named relative to the settings file.
    s.SettingsFile = path;
    for (qsizetype i = 0; i < std::ssize(Table); ++i) {
        const Setting& setting = Table[i];
        QString& text = texts[i];
        if (setting.fallback == Required && text.isEmpty())
            continue;
        // The check first: it may put the text into the form its field takes.
        QStringList problems = setting.check(text);
        problems << Fill(s, setting.field, text);
        for (const QString& problem : problems)
            errors << SettingsError{QLatin1String(setting.key), problem};
    }
    return s;
}

// The checks that need more than one value, after the walk. `valueErrors` are the walk's;
// `misreadCommands` the command lines the INI reader would change.
QList<SettingsError> CheckAcrossSettings(const KioskSettings& s,
                                         const QList<SettingsError>& valueErrors,
                                         const QList<SettingsError>& misreadCommands) {
    QList<SettingsError> errors;
    const std::optional<QString> portalHost = LoadedHost(QUrl(s.PortalServerUrl));
    if (IsHttpAddressWithHost(s.PortalServerUrl) && !s.PortalServerFragment.isEmpty() &&
        (!portalHost ||
         portalHost != LoadedHost(QUrl(QStringLiteral("http://") + s.PortalServerFragment))))
        errors << SettingsError{SettingKey(&KioskSettings::PortalServerUrl),
                                QStringLiteral("must be on the host PortalServerFragment names")};

    // The rest-day scheduler shuts the PC down by its own clock; two schedules would fight.
    if (s.Hours && s.RestDayScheduler)
        errors << SettingsError{SettingKey(&KioskSettings::Hours),
                                QStringLiteral("cannot be used with RestDayScheduler=true (each "
                                               "switches the kiosk off by its own times); set "
                                               "RestDayScheduler=false")};
    // The restart would end a visitor's visit and blank the screen in the office's hours.
    if (s.Hours && s.Hours->ContainsTimeOfDay(s.MaintenanceTime))
        errors << SettingsError{
            SettingKey(&KioskSettings::MaintenanceTime),
            QStringLiteral("%1 lies inside OfficeHours; it must be outside the hours")
                .arg(s.MaintenanceTime.toString(QStringLiteral("HH:mm")))};

    // Every address the kiosk itself loads into the web window must pass its own policy.
    if (AddressesJudged(valueErrors + errors)) {
        const LinkPolicy policy(s);
        QList<std::pair<QString, QString>> addresses = WebWindowAddresses(s);
        addresses.append({SettingKey(&KioskSettings::ContentDir),
                          QUrl::fromLocalFile(s.BlankPage()).toString()});
        for (const auto& [key, address] : addresses) {
            if (!policy.AllowsNavigation(address))
                errors << SettingsError{
                    key, QStringLiteral("\"%1\" would be refused by the web window's allow-list")
                             .arg(address)};
        }
    }

    // A line already misread says so; the rest is judged as read, as the kiosk would split and
    // start it.
    for (const Setting& setting : Table) {
        if (setting.role != SettingRole::CommandLine)
            continue;
        const QString key = QLatin1String(setting.key);
        const QString& command = s.*std::get<QString KioskSettings::*>(setting.field);
        const bool misread = std::any_of(misreadCommands.cbegin(), misreadCommands.cend(),
                                         [&key](const SettingsError& e) { return e.key == key; });
        if (command.trimmed().isEmpty() || misread)
            continue;
        if (const std::optional<QString> problem = ShellSyntaxProblem(command))
            errors << SettingsError{key, *problem};
    }
    return errors;
}

// Every problem of the file at `path`, the one the operator edits.
SettingsReport CheckSettingsAt(const QString& path) {
    SettingsReport report;
    QList<SettingsError>& errors = report.errors;
    if (auto error = CheckSettingsFile(path)) {
        errors << *error;
        return report;
    }
    // The command lines as written: what QSettings makes of a ';' or of quotes inside them is
    // not the command the deployer wrote.
    QList<SettingsError> misreadCommands;
    {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = file.readAll();
            errors << CheckSettingsKeys(path, bytes, KnownSettingKeys());
            misreadCommands = CheckCommandValues(path, bytes, KeysOf(SettingRole::CommandLine));
        }
    }
    errors << misreadCommands;
    QSettings ini(path, QSettings::IniFormat);
    if (ini.status() != QSettings::NoError) {
        errors << SettingsError{QStringLiteral("(file)"),
                                QStringLiteral("settings file %1 cannot be read").arg(path)};
        return report;
    }

    QList<SettingsError> valueErrors;
    KioskSettings s = ReadEachSetting(path, ini, valueErrors);
    // A relative content directory is taken from the settings file's own directory, so a
    // deployment can be moved as one folder.
    s.ContentDir = QDir::cleanPath(QFileInfo(path).absoluteDir().absoluteFilePath(s.ContentDir));
    errors << valueErrors << CheckAcrossSettings(s, valueErrors, misreadCommands);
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
