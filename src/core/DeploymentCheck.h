#pragma once

#include "core/KioskSettings.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// What a deployment must hold besides valid settings. The kiosk runs the start-up part before
// its first window; kiosk-check runs all of it and prints one line per finding.

struct DeploymentFinding {
    QString key;     // the setting the check depends on ("ContentDir")
    QString what;    // what was checked, as the operator should read it
    QString problem; // empty when the check passed
    bool Passed() const { return problem.isEmpty(); }
};

// A failed finding as the kiosk's message gives it: the setting, what was checked and why it
// failed, and the settings file.
SettingsError FindingError(const DeploymentFinding& finding, const KioskSettings& settings);

// ContentDir is a directory this user can read, and holds the blank page and the two glyph
// bitmaps of the side panels. Without them the content windows show the engine's error page
// and buttons without pictures.
QList<DeploymentFinding> CheckStartupFiles(const KioskSettings& settings);

// The local pages the windows open, by file name: the two of the main menu, the 21 of the
// procedure catalogue and the 6 of the department catalogue.
const QStringList& LocalPageFiles();
QList<DeploymentFinding> CheckLocalPages(const KioskSettings& settings);

// The program of ShutdownCommand and of ShellCommand can be started by this user: found on
// `searchPath` (the PATH the kiosk runs with) when its name has no slash, else taken from
// ContentDir (the kiosk's working directory), and executable. The kiosk starts without them;
// the code would then do nothing but say so.
QList<DeploymentFinding> CheckOperatorPrograms(const KioskSettings& settings,
                                               const QString& searchPath);

// Why a file named `name` in `dir` cannot be used, or nothing. Names are case-sensitive here,
// unlike on the desktops where deployments are often prepared: a file that differs only in case
// is named in the problem.
std::optional<QString> FileProblem(const QString& dir, const QString& name);

// The kiosk refuses to run as root: the account that shows pages from the web must not own the
// machine. KIOSK_ALLOW_ROOT=1 (development and tests) lets it.
std::optional<SettingsError> RootRefusal(bool runningAsRoot, const QByteArray& allowRoot);

// Everything the kiosk checks before its first window, stopping at the first failure: the user,
// the settings file and its values, the start-up files.
SettingsResult LoadDeployment(const QString& settingsPath);
