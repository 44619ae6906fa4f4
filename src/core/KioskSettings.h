#pragma once

#include "core/ContentFiles.h"
#include "core/DefaultCodeHashes.h"
#include "core/MetricsFile.h"
#include "core/OfficeHours.h"
#include "core/SettingsError.h"
#include "core/WorkingCalendar.h"

#include <QString>
#include <QStringList>
#include <QTime>

#include <optional>
#include <variant>

// The text encoding of pages that declare none, unless the settings name another.
inline constexpr const char* DefaultContentEncoding = "GBK";

// Everything that depends on the deployment, read once at start from one INI file and never
// changed while the kiosk runs. Which key of the file fills which field, and how it is checked:
// SettingsTable.
struct KioskSettings {
    // Directory of the local pages, the blank page and the glyph bitmaps; made the working
    // directory at start.
    QString ContentDir;

    // Web addresses.
    QString CityPortalUrl;
    QString DistrictPortalUrl;
    QString NewsPortalUrl;
    QString PortalServerUrl; // scheme + PortalServerFragment, no trailing slash

    // Allow-list fragments of the web window.
    QStringList RegionFragments; // exactly three, each "." + a lower-case label
    QString GovSuffix;
    QString CityDomainFragment;
    QString PortalServerFragment;
    QString WeatherPathFragment;
    // The weather page's host, as the engine loads it; empty: the weather fragment in the path
    // of any web site is enough.
    QString WeatherHost;

    // Telephone texts shown to visitors.
    QString SupportPhone;
    QString SupportPhone2;

    // Operator codes, as Argon2id hash strings; an empty string matches nothing.
    QString ExitCode;
    QString ShutdownCode;
    QString ServiceExitCode;
    QString ShellCode;

    // Command lines started (without a shell) by the shutdown and shell codes.
    QString ShutdownCommand;
    QString ShellCommand;

    // Off unless a deployment asks for it: the weekend countdown of the main menu.
    bool RestDayScheduler = false;

    // The web proxy of the office ("http://host:port"); empty: the proxy variables of the
    // environment (http_proxy, https_proxy, no_proxy), else none.
    QString ProxyUrl;
    // The text encoding of pages that declare none: an office's older pages were written for
    // a Chinese browser and carry no charset.
    QString ContentEncoding = QString::fromLatin1(DefaultContentEncoding);
    // After this many seconds without a touch the kiosk goes back to the main menu and forgets
    // the visit (pages, history, cookies, storage); 0 leaves it as it is.
    int IdleResetSeconds = 0;
    // The folder of node exporter's textfile collector the kiosk writes its metrics file into;
    // empty, or a folder that does not exist: no metrics written.
    QString MetricsDir = QString::fromLatin1(DefaultMetricsDir);

    // The office's hours; none: the kiosk is on at all times and keeps no schedule.
    std::optional<OfficeHours> Hours;
    // The holidays and working weekend days (the file WorkingCalendar names, beside the settings
    // file); without it, Monday to Friday are the working days.
    WorkingCalendar Calendar;
    OffHoursAction OffHours = OffHoursAction::ScreenOff;
    // How long a touch outside the hours keeps the screen on.
    int WakeMinutes = 10;
    // When, outside the hours, the kiosk starts afresh as a new process.
    QTime MaintenanceTime = QTime(3, 0);

    // The file these were read from, as the operator edits it (the target of a link): what
    // the messages about them name.
    QString SettingsFile;

    // A local page: ContentDir joined with its file name.
    QString LocalPage(const QString& fileName) const;
    // The kiosk's blank page.
    QString BlankPage() const { return LocalPage(QString::fromLatin1(ContentFiles::BlankPage)); }
    // Whether a file: address names a file inside ContentDir, as the engine reads it: whatever
    // its host, after its dot segments.
    bool HoldsLocalPage(const QString& fileAddress) const;
};

// The settings, or why they cannot be used (LoadKioskSettings, in SettingsTable).
using SettingsResult = std::variant<KioskSettings, SettingsError>;

// Where the settings file is: $KIOSK_SETTINGS, else kiosk.ini beside the executable.
QString SettingsFilePath(const QString& executableDir);
