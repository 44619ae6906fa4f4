#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QTimer>

#include <functional>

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

// Looks at each web process the engine starts, once it runs: the first one found outside its
// sandbox is reported (once).
class SandboxWatch {
public:
    SandboxWatch();
    // The engine is about to start a web process.
    void ProcessStarting();
    void OnUnsandboxed(std::function<void()> handler) { unsandboxed_ = std::move(handler); }

private:
    void Look();

    std::function<void()> unsandboxed_;
    QTimer timer_;
    int looks_ = 0;
    QSet<qint64> known_;
};
