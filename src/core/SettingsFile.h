#pragma once

#include "KioskSettings.h"

#include <QByteArray>
#include <QString>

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
