#pragma once

#include <QList>
#include <QString>

// The engine's web processes below one process (the kiosk), read from /proc, and whether each
// runs inside its sandbox: a file system of its own making (another mount namespace than the
// kiosk's) and no way to gain privileges. The engine can fall back to starting them without
// one (it believes itself inside a sandboxing container when /.flatpak-info exists, say)
// without saying so.
struct WebProcess {
    qint64 pid = 0;
    bool sandboxed = false;
};

QList<WebProcess> WebProcessesOf(qint64 owner);
