#pragma once

#include <QString>

// The name of the user the kiosk runs as (its effective user), or the user's number when the
// system has no entry for it: what a permission problem is reported against.
QString EffectiveUserName();

// The mend for a file or directory that the effective user cannot read: who should own it and
// with which mode, as commands the operator can type ("chown root:kiosk FILE; chmod 0640 FILE").
QString ReadPermissionMend(const QString& path, bool directory);

// The first directory on the way to `path` that the effective user may not pass through, or an
// empty string when there is none.
QString BlockingDirectory(const QString& path);
