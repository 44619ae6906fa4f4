#pragma once

#include "core/SettingsError.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The settings file as a file, before QSettings reads it. QSettings reads a UTF-16 file, binary
// data or an empty file as "no keys", and reports a syntax error without a line: each of those
// would surface as the first required key being "missing". This says what is really wrong.

// Not found, a directory, not readable by this user, empty, not UTF-8, or a line that QSettings
// would misread. The error's key is "(file)"; the message names the file and, where there is
// one, the line.
std::optional<SettingsError> CheckSettingsFile(const QString& path);

// The same checks on the file's bytes (for tests and for files already read).
std::optional<SettingsError> CheckSettingsText(const QString& path, const QByteArray& bytes);

// The settings in the file whose names are not in `known`, each as an error naming the setting,
// its line and the nearest known name: a misspelt name would otherwise leave its setting at the
// default without a word. And each known setting given on more than one line, naming the lines:
// QSettings would take the last one without a word.
QList<SettingsError> CheckSettingsKeys(const QString& path, const QByteArray& bytes,
                                       const QStringList& known);

// The values of `keys` (the command lines) as written, before QSettings reads them: a ';' outside
// double quotes ends the value there (a comment starts), and double quotes inside the value are
// taken away with the blanks after them. Either way the command would not be the one written.
// Each as an error naming the setting and its line.
QList<SettingsError> CheckCommandValues(const QString& path, const QByteArray& bytes,
                                        const QStringList& keys);

// The known name nearest to `key` (fewest letters to change, letter case aside).
QString NearestKey(const QString& key, const QStringList& known);

// The file the operator edits: the target of a symbolic link (the packaged kiosk.ini beside the
// kiosk points to /etc/kiosk/kiosk.ini), else `path` itself.
QString SettingsFileItself(const QString& path);
