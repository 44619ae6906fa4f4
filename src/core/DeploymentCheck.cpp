/*
 * Looks at the file system and turns what it finds into findings: a setting, the thing checked and
 * a problem, which is empty when the check passed. The helpers ask stat what a path is and then
 * faccessat what the effective user may do with it, so a problem can name its cause.
 * LoadDeployment is the gate before the kiosk starts: it refuses root, reads the settings, then
 * walks the start-up findings and ends at the first failure. CheckLocalPages and
 * CheckOperatorPrograms report every finding and leave the judgement to their caller. Nothing is
 * changed on disk; the mends are only text.
 */
#include "core/DeploymentCheck.h"

#include "core/CommandLine.h"
#include "core/ContentFiles.h"
#include "core/EffectiveUser.h"
#include "core/SettingsTable.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Why `path` cannot be looked at by this user, or nothing (`info` then holds what it is). A
// directory on the way that the user may not pass through is named, with `mend` after it.
std::optional<QString> StatProblem(const QString& path, struct stat& info, const QString& mend) {
    // stat follows symbolic links, so a link whose target is gone counts as a path that does not
    // exist.
    if (::stat(QFile::encodeName(path).constData(), &info) == 0)
        return std::nullopt;
    // Kept at once, because the calls that build the message below may overwrite errno.
    const int error = errno;
    // ENOTDIR means that a part on the way is a file, as in /srv/a.txt/page: for the operator the
    // path is just as absent.
    if (error == ENOENT || error == ENOTDIR)
        return QStringLiteral("does not exist");
    // For stat, EACCES concerns a directory on the way and not `path` itself, which is why
    // BlockingDirectory is asked for the culprit.
    if (error == EACCES)
        return QStringLiteral("cannot be reached: user %1 may not pass through %2")
                   .arg(EffectiveUserName(), BlockingDirectory(path)) +
               mend;
    return QString::fromLocal8Bit(std::strerror(error));
}

// The mend is put together before stat is tried and goes unused when stat succeeds. If user kiosk
// may not pass /srv/data, it reads ": chmod o+x /srv/data (or chgrp kiosk /srv/data; chmod g+x
// /srv/data)".
std::optional<QString> DirectoryProblem(const QString& dir) {
    const QByteArray native = QFile::encodeName(dir);
    struct stat info {};
    if (const auto problem =
            StatProblem(dir, info,
                        QStringLiteral(": chmod o+x %2 (or chgrp %1 %2; chmod g+x %2)")
                            .arg(EffectiveUserName(), BlockingDirectory(dir))))
        return problem;
    if (!S_ISDIR(info.st_mode))
        return QStringLiteral("is not a directory");
    // R_OK is needed to list the names and X_OK to open what they stand for. AT_EACCESS makes the
    // test use the effective user; without it faccessat would answer for the real one.
    if (::faccessat(AT_FDCWD, native.constData(), R_OK | X_OK, AT_EACCESS) != 0)
        return QStringLiteral("no permission to read it (as user %1): %2")
            .arg(EffectiveUserName(), ReadPermissionMend(dir, true));
    return std::nullopt;
}

// The key is ContentDir for every file, since that is the setting that decides where all of them
// are looked for. FileProblem gets directory and name apart, because it may have to search the
// directory for a similar name.
DeploymentFinding ContentFile(const KioskSettings& settings, const QString& role,
                              const QString& name) {
    const QString path = settings.LocalPage(name);
    DeploymentFinding finding{
        SettingKey(&KioskSettings::ContentDir), role + QLatin1Char(' ') + path, {}};
    if (const auto problem = FileProblem(settings.ContentDir, name))
        finding.problem = *problem;
    return finding;
}

// Why `path` cannot be started by this user, or nothing.
std::optional<QString> ProgramProblem(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    struct stat info {};
    if (const auto problem = StatProblem(path, info, QString()))
        return problem;
    // Asked before X_OK: on a directory the execute bit means passage, so a directory would
    // otherwise pass as a program.
    if (S_ISDIR(info.st_mode))
        return QStringLiteral("is a directory, not a program");
    if (::faccessat(AT_FDCWD, native.constData(), X_OK, AT_EACCESS) != 0)
        return QStringLiteral("user %1 may not run it (not executable)").arg(EffectiveUserName());
    return std::nullopt;
}

// Checks only the first word of the command line, never its arguments. A name with a slash has one
// possible place; a bare name is tried in each directory of `searchPath`. `consequence` is
// appended to a problem so that the operator reads what would fail later.
DeploymentFinding OperatorProgram(const QString& key, const QString& role,
                                  const QString& commandLine, const QString& contentDir,
                                  const QString& searchPath, const QString& consequence) {
    const QStringList parts = SplitCommandLine(commandLine);
    // first() may not be called on an empty list, which a blank command line could give.
    const QString program = parts.isEmpty() ? QString() : parts.first();
    DeploymentFinding finding{key, role + QStringLiteral("'s program ") + program, {}};
    if (program.contains(QLatin1Char('/'))) {
        // An absolute program stays as it is, while "./bin/off" with content in /srv/content
        // becomes /srv/content/bin/off.
        const QString path = QDir::cleanPath(QDir(contentDir).absoluteFilePath(program));
        finding.what = role + QStringLiteral("'s program ") + path;
        if (const auto problem = ProgramProblem(path))
            finding.problem = *problem + QStringLiteral(": ") + consequence;
        return finding;
    }
    // As execvp searches: the first directory that holds the name and lets this user run it.
    std::optional<QString> firstProblem;
    // Empty parts are kept because they stand for the current directory: ":/usr/bin" searches "."
    // and then /usr/bin.
    for (const QString& dir : searchPath.split(QLatin1Char(':'))) {
        const QString path = QDir(dir.isEmpty() ? QStringLiteral(".") : dir).filePath(program);
        // A directory this user cannot search holds nothing it could run.
        struct stat info {};
        if (::stat(QFile::encodeName(path).constData(), &info) != 0)
            continue;
        const auto problem = ProgramProblem(path);
        // A match that cannot be started does not end the search. With /usr/local/bin/off not
        // executable and /usr/bin/off executable, the finding passes and names the second.
        if (!problem) {
            finding.what = role + QStringLiteral("'s program ") + path;
            return finding;
        }
        // Only the first unusable match is remembered; it is reported if no later directory has a
        // usable one.
        if (!firstProblem) {
            finding.what = role + QStringLiteral("'s program ") + path;
            firstProblem = problem;
        }
    }
    finding.problem =
        firstProblem ? *firstProblem + QStringLiteral(": ") + consequence
                     : QStringLiteral("not found on PATH (%1): %2").arg(searchPath, consequence);
    return finding;
}

} // namespace

// Returns both findings in a fixed order, passed or not. Taking the key from the member keeps each
// finding tied to the setting whose value is checked.
QList<DeploymentFinding> CheckOperatorPrograms(const KioskSettings& settings,
                                               const QString& searchPath) {
    return {
        OperatorProgram(SettingKey(&KioskSettings::ShutdownCommand),
                        QStringLiteral("shutdown command"), settings.ShutdownCommand,
                        settings.ContentDir, searchPath,
                        QStringLiteral("the shutdown code would not shut the kiosk down")),
        OperatorProgram(SettingKey(&KioskSettings::ShellCommand), QStringLiteral("shell command"),
                        settings.ShellCommand, settings.ContentDir, searchPath,
                        QStringLiteral("the shell code would open no terminal")),
    };
}

// For failed findings only: a passed one would give a message that breaks off after the colon.
SettingsError FindingError(const DeploymentFinding& finding, const KioskSettings& settings) {
    return SettingsError{finding.key, finding.what + QLatin1String(": ") + finding.problem,
                         settings.SettingsFile};
}

std::optional<QString> FileProblem(const QString& dir, const QString& name) {
    const QString path = QDir(dir).filePath(name);
    const QByteArray native = QFile::encodeName(path);
    struct stat info {};
    if (::stat(native.constData(), &info) != 0) {
        const int error = errno;
        // Only a file that is not there leads to the search for a similar name; other errors, such
        // as a closed directory, are told in the system's words.
        if (error != ENOENT && error != ENOTDIR)
            return QString::fromLocal8Bit(std::strerror(error));
        // Hidden and System widen the list beyond plain files and directories. A directory that
        // does not exist gives an empty list, and the answer is then simply "missing".
        const QStringList entries =
            QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System);
        for (const QString& other : entries) {
            // Asked for "Intro.html" where the disk holds "intro.html", this names the latter.
            if (other.compare(name, Qt::CaseInsensitive) == 0)
                return QStringLiteral("missing (there is %1: file names are case-sensitive)")
                    .arg(other);
        }
        return QStringLiteral("missing");
    }
    if (S_ISDIR(info.st_mode))
        return QStringLiteral("is a directory, not a file");
    if (::faccessat(AT_FDCWD, native.constData(), R_OK, AT_EACCESS) != 0)
        return QStringLiteral("no permission to read it (as user %1): %2")
            .arg(EffectiveUserName(), ReadPermissionMend(path, false));
    return std::nullopt;
}

// The directory comes first and, when it fails, is the only finding, since each file in it would
// fail for the same cause.
QList<DeploymentFinding> CheckStartupFiles(const KioskSettings& settings) {
    QList<DeploymentFinding> findings;
    DeploymentFinding dir{SettingKey(&KioskSettings::ContentDir),
                          QStringLiteral("content directory ") + settings.ContentDir,
                          {}};
    if (const auto problem = DirectoryProblem(settings.ContentDir))
        dir.problem = *problem;
    // The list takes a copy, so the problem has to be set before this line.
    findings << dir;
    if (!dir.Passed())
        return findings;
    findings << ContentFile(settings, QStringLiteral("blank page"),
                            QString::fromLatin1(ContentFiles::BlankPage))
             << ContentFile(settings, QStringLiteral("glyph bitmap"),
                            QString::fromLatin1(ContentFiles::RestingGlyph))
             << ContentFile(settings, QStringLiteral("glyph bitmap"),
                            QString::fromLatin1(ContentFiles::TouchedGlyph));
    return findings;
}

// Built once, at the first call, and kept for the life of the process, so the returned reference
// stays valid. A page added to either catalogue is included without a change here.
const QStringList& LocalPageFiles() {
    static const QStringList files = [] {
        QStringList names{QString::fromUtf8(ContentFiles::IntroductionPage),
                          QString::fromUtf8(ContentFiles::DepartmentDutiesPage)};
        for (const auto& entry : ContentFiles::ProcedureCatalogueEntries)
            names << QString::fromUtf8(entry.pageFile);
        for (const auto& entry : ContentFiles::DepartmentCatalogueEntries)
            names << QString::fromUtf8(entry.pageFile);
        return names;
    }();
    return files;
}

// Does not test ContentDir first: when that is absent, every page is reported as missing.
QList<DeploymentFinding> CheckLocalPages(const KioskSettings& settings) {
    QList<DeploymentFinding> findings;
    for (const QString& name : LocalPageFiles())
        findings << ContentFile(settings, QStringLiteral("page"), name);
    return findings;
}

// Both facts come in as arguments, so the rule can be tried without being root. Only the exact
// value "1" lifts the refusal; "true" or an unset variable does not. The key is empty because no
// setting is at fault.
std::optional<SettingsError> RootRefusal(bool runningAsRoot, const QByteArray& allowRoot) {
    if (!runningAsRoot || allowRoot == "1")
        return std::nullopt;
    return SettingsError{QString(),
                         QStringLiteral("refusing to run as root: the kiosk runs as its own "
                                        "unprivileged user (kiosk.service runs it as user "
                                        "kiosk); KIOSK_ALLOW_ROOT=1 allows root for development "
                                        "and tests only")};
}

// Root is refused before the settings file is even opened.
SettingsResult LoadDeployment(const QString& settingsPath) {
    if (auto refusal = RootRefusal(geteuid() == 0, qgetenv("KIOSK_ALLOW_ROOT")))
        return *refusal;
    SettingsResult loaded = LoadKioskSettings(settingsPath);
    // When loading failed, the result holds no settings, the checks are skipped and the loader's
    // own error is returned unchanged.
    if (const auto* settings = std::get_if<KioskSettings>(&loaded)) {
        for (const DeploymentFinding& finding : CheckStartupFiles(*settings)) {
            if (!finding.Passed())
                return FindingError(finding, *settings);
        }
    }
    return loaded;
}
