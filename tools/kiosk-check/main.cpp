// kiosk-check: runs every check the kiosk makes at start, without a display, and the checks of
// what the kiosk needs later: each local page, the banner, a CJK font for its texts, each portal
// address against the web window's allow-list. One line per check.

#include "BannerTrial.h"
#include "KioskTexts.h"
#include "core/BannerAddress.h"
#include "core/CheckVerdicts.h"
#include "core/DeploymentCheck.h"
#include "core/KioskSettings.h"
#include "core/LinkPolicy.h"
#include "core/MetricsFile.h"
#include "core/OfficeSchedule.h"
#include "core/SettingsFile.h"
#include "core/SettingsTable.h"
#include "core/SwfMovie.h"
#include "secrets/PublishedCodes.h"
#include "secrets/ShortCodes.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QProcess>
#include <QRawFont>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <optional>

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

namespace {

enum ExitStatus { AllPassed = 0, LaterCheckFailed = 1, StartWouldFail = 2, BadUsage = 3 };

void PrintUsage(std::FILE* to) {
    std::fputs(
        "Usage: kiosk-check [--user NAME] [--kiosk-dir DIR] [SETTINGS]\n"
        "\n"
        "Checks a kiosk deployment without a display and prints one line per check, \"ok\" or\n"
        "\"FAIL\" and what was checked:\n"
        "  - everything the kiosk checks at start: the settings file and every setting (every\n"
        "    mistake at once: unknown names, names given twice, bad values), the content\n"
        "    directory (ContentDir), its blank page and glyph bitmaps;\n"
        "  - that no operator code is still its published default, and that the shutdown and\n"
        "    shell codes have 4 digits or more (every shorter code is tried: seconds);\n"
        "  - each local page the windows open (main menu and both catalogues);\n"
        "  - that the programs of ShutdownCommand and ShellCommand are found on PATH and can\n"
        "    be run;\n"
        "  - the banner (beside SETTINGS, else beside the kiosk) is a Flash movie that can\n"
        "    play (header, stage size, frame rate, frames), its player is installed, and,\n"
        "    played a few seconds off screen (with an X display), it runs, rather than hangs,\n"
        "    fails or asks for the network;\n"
        "  - that an installed CJK font covers every character of the kiosk's texts;\n"
        "  - that the web engine's sandbox (bubblewrap) can start;\n"
        "  - each portal address against the web window's allow-list;\n"
        "  - with OfficeHours, the next times the kiosk goes off and on, and for\n"
        "    OffHours=power-off whether the PC's real-time clock can wake it.\n"
        "It writes its verdict per check as kiosk_check.prom into MetricsDir, beside the kiosk's\n"
        "metrics for Prometheus, and says in one line whether it could.\n"
        "\n"
        "SETTINGS is the settings file; without it, the one the kiosk reads: $KIOSK_SETTINGS,\n"
        "else kiosk.ini in the kiosk's directory (installed: /etc/kiosk/kiosk.ini).\n"
        "  --kiosk-dir DIR  the kiosk's directory (default: ../lib/kiosk from this program)\n"
        "  --user NAME      run as root, the checks run as this user, as the kiosk would\n"
        "                   (default: kiosk; as root when there is no such user)\n"
        "\n"
        "Exit status: 0 every check passed; 1 a check failed that does not stop the kiosk's\n"
        "start (a published default code, a short code, a page, a command's program, the\n"
        "banner, the font, the sandbox); 2 the kiosk would refuse to start; 3 bad arguments\n"
        "or the user cannot be taken.\n",
        to);
}

// Where the package's shutdown unit sets the PC's wake time (kiosk-wakealarm).
constexpr char WakeAlarm[] = "/sys/class/rtc/rtc0/wakealarm";

QString Local(const std::optional<QDateTime>& t) {
    return t ? t->toString(QStringLiteral("yyyy-MM-dd HH:mm t")) : QStringLiteral("never");
}

class Report {
public:
    void Line(bool passed, const QString& text, bool stopsStart) {
        std::printf("%s %s\n", passed ? "ok  " : "FAIL", text.toUtf8().constData());
        verdicts_.Add(passed);
        ++checks_;
        if (!passed) {
            ++failed_;
            status_ = std::max(status_, stopsStart ? StartWouldFail : LaterCheckFailed);
        }
    }
    void Finding(const DeploymentFinding& f, const KioskSettings& settings, bool stopsStart) {
        // A failure reads as the kiosk's own message would, naming the setting.
        Line(f.Passed(), f.Passed() ? f.what : FindingError(f, settings).Text(), stopsStart);
    }
    void Note(const QString& text) { std::printf("     %s\n", text.toUtf8().constData()); }
    // The lines that follow are of this check, in the verdicts for the IT desk.
    void Check(const char* name) { verdicts_.Check(QLatin1String(name)); }
    // The verdicts so far, as kiosk_check.prom in `folder`; the line that says what came of it.
    QString WriteVerdicts(const QString& folder, const QString& user) const {
        if (folder.isEmpty())
            return QStringLiteral("metrics: off (MetricsDir is empty)");
        const double now = double(QDateTime::currentSecsSinceEpoch());
        switch (WriteMetricsFile(folder, QLatin1String(CheckVerdicts::FileName),
                                 RenderMetricsText(verdicts_.Families(status_, now)))) {
        case MetricsWrite::Written:
            return QStringLiteral("metrics: %1 written in %2, beside the kiosk's kiosk.prom")
                .arg(QLatin1String(CheckVerdicts::FileName), folder);
        case MetricsWrite::NoFolder:
            return QStringLiteral("metrics: no folder %1 (install prometheus-node-exporter to "
                                  "watch this kiosk from Prometheus); none written")
                .arg(folder);
        case MetricsWrite::Failed:
            return QStringLiteral("metrics: %1 cannot be written by this user: neither can the "
                                  "kiosk's metrics (grant it: setfacl -m u:%2:rwx %1)")
                .arg(folder, user);
        }
        return {};
    }
    int Finish() const {
        std::printf("kiosk-check: %d checks, %d failed%s\n", checks_, failed_,
                    status_ == StartWouldFail ? "; the kiosk would not start" : "");
        return status_;
    }

private:
    int checks_ = 0;
    int failed_ = 0;
    ExitStatus status_ = AllPassed;
    CheckVerdicts verdicts_;
};

QString OfficeHoursText(const OfficeHours& hours) {
    QStringList ranges;
    for (const OfficeHours::Range& r : hours.Ranges())
        ranges << r.open.toString(QStringLiteral("HH:mm")) + QLatin1Char('-') +
                      r.close.toString(QStringLiteral("HH:mm"));
    return ranges.join(QLatin1Char(','));
}

// The schedule the kiosk would keep from now, and whether a PC it shuts down can wake.
void CheckOfficeHours(Report& report, const KioskSettings& settings, const QDateTime& now) {
    if (!settings.Hours) {
        report.Line(true, QStringLiteral("office hours: none (OfficeHours is not set): always on"),
                    false);
        return;
    }
    const OfficeSchedule schedule(*settings.Hours, settings.Calendar);
    const bool open = schedule.IsOpen(now);
    const std::optional<QDateTime> on = schedule.NextOpening(now);
    const std::optional<QDateTime> off =
        open ? schedule.NextChange(now) : (on ? schedule.NextChange(*on) : std::nullopt);
    const bool powerOff = settings.OffHours == OffHoursAction::PowerOff;
    const QString how =
        powerOff
            ? QStringLiteral("the PC shuts down")
            : QStringLiteral("screen off; a touch lights it for %1 min").arg(settings.WakeMinutes);
    const QString when = open ? QStringLiteral("on now; off at %1 (%2), on again at %3")
                                    .arg(Local(off), how, Local(on))
                              : QStringLiteral("off now (%1); on at %2, off again at %3")
                                    .arg(how, Local(on), Local(off));
    report.Line(true,
                QStringLiteral("office hours %1: %2; nightly restart at %3")
                    .arg(OfficeHoursText(*settings.Hours), when,
                         settings.MaintenanceTime.toString(QStringLiteral("HH:mm"))),
                false);
    if (!powerOff)
        return;
    // kiosk-wakealarm sets it as root at shutdown: the file must be there and root's to write.
    const QFileInfo alarm(QString::fromLatin1(WakeAlarm));
    const bool settable =
        alarm.exists() && alarm.ownerId() == 0 && alarm.permission(QFileDevice::WriteOwner);
    report.Line(settable,
                settable ? QStringLiteral("real-time clock: %1 can be set by kiosk-wakealarm "
                                          "(root, at shutdown): the PC wakes at the opening")
                               .arg(alarm.filePath())
                         : QStringLiteral("real-time clock: %1 %2: a PC shut down at the end of "
                                          "the hours will not start by itself (set its wake "
                                          "time in the firmware, or use OffHours=screen-off)")
                               .arg(alarm.filePath(),
                                    alarm.exists() ? QStringLiteral("cannot be written by root")
                                                   : QStringLiteral("is missing")),
                false);
}

// As root, becomes `name` for good: what the kiosk's own user can read is what counts, and root
// reads everything. Returns the text of the line to print, or nothing when `name` cannot be
// taken.
std::optional<QString> TakeUser(const QString& name) {
    if (geteuid() != 0) {
        const passwd* self = getpwuid(geteuid());
        const QString who =
            self ? QString::fromLocal8Bit(self->pw_name) : QString::number(geteuid());
        return QStringLiteral("checks run as user %1 (run as root to check as user %2)")
            .arg(who, name);
    }
    const QByteArray native = name.toLocal8Bit();
    const passwd* entry = getpwnam(native.constData());
    if (!entry)
        return QStringLiteral("checks run as root: there is no user %1 (root reads every file)")
            .arg(name);
    const uid_t uid = entry->pw_uid;
    const gid_t gid = entry->pw_gid;
    const QByteArray home = entry->pw_dir;
    if (initgroups(native.constData(), gid) != 0 || setgid(gid) != 0 || setuid(uid) != 0)
        return std::nullopt;
    // Font caches and the like belong to that user's home, not root's.
    qputenv("HOME", home);
    qunsetenv("XDG_CACHE_HOME");
    qunsetenv("XDG_RUNTIME_DIR");
    return QStringLiteral("checks run as user %1, as the kiosk runs").arg(name);
}

// The installed CJK font that covers the most of the kiosk's characters, and what it lacks.
void CheckFont(Report& report) {
    const QString texts = QString::fromUtf8(KioskTextCharacters);
    QList<char32_t> characters;
    for (const char32_t c : texts.toUcs4())
        characters << c;
    QString best;
    QString bestMissing = texts;
    // Simplified Chinese faces first: where several cover everything, name the one for it.
    QStringList families = QFontDatabase::families(QFontDatabase::SimplifiedChinese);
    std::stable_partition(families.begin(), families.end(), [](const QString& family) {
        return family.endsWith(QLatin1String(" SC"));
    });
    for (const QString& family : families) {
        const QRawFont raw = QRawFont::fromFont(QFont(family), QFontDatabase::SimplifiedChinese);
        if (!raw.isValid())
            continue;
        QString missing;
        for (const char32_t c : characters) {
            if (!raw.supportsCharacter(c))
                missing += QString::fromUcs4(&c, 1);
        }
        if (best.isEmpty() || missing.size() < bestMissing.size()) {
            best = family;
            bestMissing = missing;
        }
        if (missing.isEmpty())
            break;
    }
    if (best.isEmpty()) {
        report.Line(false,
                    QStringLiteral("CJK font: none installed; the kiosk's %1 Chinese characters "
                                   "would show as boxes (install fonts-noto-cjk)")
                        .arg(characters.size()),
                    false);
        return;
    }
    if (bestMissing.isEmpty()) {
        report.Line(true,
                    QStringLiteral("CJK font %1 covers all %2 characters of the kiosk's texts")
                        .arg(best)
                        .arg(characters.size()),
                    false);
        return;
    }
    report.Line(false,
                QStringLiteral("CJK font %1 lacks %2 of the kiosk's %3 characters: %4")
                    .arg(best)
                    .arg(bestMissing.size())
                    .arg(characters.size())
                    .arg(bestMissing.left(20)),
                false);
}

// The web engine runs each page's process inside bubblewrap, which needs user namespaces that
// an unprivileged user may create. Where the kernel forbids them, no page loads.
void CheckEngineSandbox(Report& report) {
    QProcess bwrap;
    bwrap.setProcessChannelMode(QProcess::MergedChannels);
    bwrap.start(QStringLiteral("bwrap"),
                {QStringLiteral("--unshare-all"), QStringLiteral("--die-with-parent"),
                 QStringLiteral("--ro-bind"), QStringLiteral("/"), QStringLiteral("/"),
                 QStringLiteral("true")});
    if (!bwrap.waitForStarted(10000)) {
        report.Line(false,
                    QStringLiteral("web engine sandbox: bubblewrap (bwrap) cannot be run: %1")
                        .arg(bwrap.errorString()),
                    false);
        return;
    }
    const bool ended = bwrap.waitForFinished(10000);
    const QString said = QString::fromLocal8Bit(bwrap.readAll()).trimmed().section('\n', 0, 0);
    if (ended && bwrap.exitStatus() == QProcess::NormalExit && bwrap.exitCode() == 0) {
        report.Line(true, QStringLiteral("web engine sandbox: bubblewrap starts one"), false);
        return;
    }
    if (!ended)
        bwrap.kill();
    report.Line(false,
                QStringLiteral("web engine sandbox: bubblewrap cannot start one (%1): no page "
                               "would load; the kernel must let users create namespaces")
                    .arg(said.isEmpty() ? QStringLiteral("no answer") : said),
                false);
}

} // namespace

int main(int argc, char** argv) {
    QString user = QStringLiteral("kiosk");
    QString kioskDir;
    QString settingsPath;
    for (int i = 1; i < argc; ++i) {
        const QString argument = QString::fromLocal8Bit(argv[i]);
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            PrintUsage(stdout);
            return AllPassed;
        }
        if ((argument == QLatin1String("--user") || argument == QLatin1String("--kiosk-dir")) &&
            i + 1 < argc) {
            (argument == QLatin1String("--user") ? user : kioskDir) =
                QString::fromLocal8Bit(argv[++i]);
            continue;
        }
        if (argument.startsWith(QLatin1Char('-')) || !settingsPath.isEmpty()) {
            PrintUsage(stderr);
            return BadUsage;
        }
        settingsPath = argument;
    }

    // Before anything reads a file: a failed switch must not leave half of the checks as root.
    const std::optional<QString> asUser = TakeUser(user);
    if (!asUser) {
        std::fprintf(stderr, "kiosk-check: cannot become user %s\n", user.toLocal8Bit().data());
        return BadUsage;
    }

    // Fonts are read through the offscreen platform: no display is needed.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt wants a runtime directory of this user's; from sudo or su there is none.
    QTemporaryDir runtimeDir;
    if (!qEnvironmentVariableIsSet("XDG_RUNTIME_DIR") && runtimeDir.isValid())
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtimeDir.path()));
    int qtArgc = 1;
    QGuiApplication app(qtArgc, argv);

    if (kioskDir.isEmpty())
        kioskDir = QDir(QCoreApplication::applicationDirPath())
                       .absoluteFilePath(QStringLiteral("../lib/kiosk"));
    kioskDir = QDir(kioskDir).absolutePath();
    if (settingsPath.isEmpty())
        settingsPath = SettingsFilePath(kioskDir);
    settingsPath = QFileInfo(settingsPath).absoluteFilePath();

    Report report;
    report.Note(*asUser);

    // What the kiosk checks before its first window.
    report.Check("settings");
    const SettingsReport loaded = CheckKioskSettings(settingsPath);
    const KioskSettings* settings = loaded.settings ? &*loaded.settings : nullptr;
    const QString realPath = SettingsFileItself(settingsPath);
    const QString shownPath = realPath == settingsPath
                                  ? settingsPath
                                  : QStringLiteral("%1 (%2)").arg(settingsPath, realPath);
    if (settings)
        report.Line(true, QStringLiteral("settings file %1 and its values").arg(shownPath), true);
    // Every mistake in the file at once, so that one edit can mend them all.
    for (const SettingsError& error : loaded.errors)
        report.Line(false, error.Text(), true);
    report.Check("operator_codes");
    if (settings) {
        const QList<SettingsError> published = PublishedCodesInForce(*settings);
        for (const SettingsError& error : published)
            report.Line(false, error.Text(), false);
        if (published.isEmpty())
            report.Line(true,
                        QStringLiteral("ShutdownCode, ServiceExitCode and ShellCode are not the "
                                       "published defaults"),
                        false);
        // Every shorter code against each hash, at the hash's own cost: seconds, told.
        QElapsedTimer took;
        took.start();
        const QList<SettingsError> shortCodes = ShortCodesInForce(*settings);
        const QString tried = QStringLiteral("%1 shorter codes tried against each in %2 s")
                                  .arg(ShorterCodeCount)
                                  .arg(double(took.elapsed()) / 1000, 0, 'f', 1);
        for (const SettingsError& error : shortCodes)
            report.Line(false, error.Text(), false);
        if (shortCodes.isEmpty())
            report.Line(true,
                        QStringLiteral("ShutdownCode and ShellCode have %1 digits or more (%2)")
                            .arg(ShortestAdvisedCodeLength)
                            .arg(tried),
                        false);
        else
            report.Note(tried);
    }
    report.Check("content");
    bool contentUsable = false;
    if (settings) {
        const QList<DeploymentFinding> startup = CheckStartupFiles(*settings);
        for (const DeploymentFinding& f : startup)
            report.Finding(f, *settings, true);
        contentUsable = startup.first().Passed();
    }

    // What it needs once running.
    report.Check("pages");
    if (contentUsable) {
        for (const DeploymentFinding& f : CheckLocalPages(*settings))
            report.Finding(f, *settings, false);
    }
    // The programs the shutdown and shell codes start, found as the kiosk would find them:
    // this program's PATH stands for the kiosk's, as for bubblewrap below (under sudo or a root
    // login it holds the service's /usr/sbin:/usr/bin and more).
    report.Check("commands");
    if (settings) {
        for (const DeploymentFinding& f :
             CheckOperatorPrograms(*settings, qEnvironmentVariable("PATH", "/bin:/usr/bin")))
            report.Finding(f, *settings, false);
    }
    report.Check("office_hours");
    if (settings)
        CheckOfficeHours(report, *settings, QDateTime::currentDateTime());
    // The banner the main menu plays (the operator's beside the settings file, else the
    // package's beside the kiosk): one that would not play shows the visitor nothing.
    report.Check("banner");
    const QString banner =
        BannerToPlay(QDir(kioskDir).filePath(QStringLiteral("kiosk")), settingsPath);
    const SwfMovie movie = InspectSwfFile(banner);
    QString bannerLine = QStringLiteral("banner %1: ").arg(banner);
    if (!movie.playable)
        bannerLine += QStringLiteral("cannot be played: ") + movie.problem;
    else if (!movie.tagsChecked)
        bannerLine += QStringLiteral("SWF %1, LZMA-compressed (stage and frames not checked)")
                          .arg(movie.version);
    else
        bannerLine += movie.Summary();
    // The player the kiosk plays it with, beside the kiosk.
    const QString player = QDir(kioskDir).filePath(QStringLiteral("ruffle/ruffle.js"));
    const auto playerProblem =
        FileProblem(QFileInfo(player).absolutePath(), QFileInfo(player).fileName());
    if (movie.playable && playerProblem)
        bannerLine += QStringLiteral("; its player %1: %2").arg(player, *playerProblem);
    // How it plays: a few seconds off screen, as the kiosk would play it.
    bool plays = movie.playable && !playerProblem;
    if (plays) {
        const BannerTrial trial = TryBanner(banner, QFileInfo(player).absolutePath());
        bannerLine += QStringLiteral("; ") + trial.text;
        plays = trial.outcome == BannerTrial::Outcome::Runs ||
                trial.outcome == BannerTrial::Outcome::NotPlayed;
    }
    report.Line(plays, bannerLine, false);
    report.Check("font");
    CheckFont(report);
    report.Check("sandbox");
    CheckEngineSandbox(report);
    report.Check("portal_addresses");
    if (settings) {
        const LinkPolicy policy(*settings);
        for (const auto& [key, address] : WebWindowAddresses(*settings)) {
            const bool allowed = policy.AllowsNavigation(address);
            report.Line(
                allowed,
                QStringLiteral("%1 %2 %3 the web window's allow-list")
                    .arg(key, address,
                         allowed ? QStringLiteral("passes") : QStringLiteral("is refused by")),
                true);
        }
    } else {
        report.Note(QStringLiteral("content, pages and portal addresses are checked once the "
                                   "settings load"));
    }
    // The verdicts for the IT desk, where the kiosk writes its own metrics.
    report.Note(report.WriteVerdicts(
        settings ? settings->MetricsDir : QString::fromLatin1(DefaultMetricsDir), user));
    return report.Finish();
}
