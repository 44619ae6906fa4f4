#pragma once

#include <QList>
#include <QPair>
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
    // When it started (in clock ticks since boot): with the id, which the system hands out
    // again, it names one process.
    qint64 started = 0;
};

QList<WebProcess> WebProcessesOf(qint64 owner);

// Puts a web process first in line for the kernel's OOM killer (oom_score_adj 1000, which any
// user may raise for its own processes): a page that takes all the memory the session may have
// loses its web process, never X or the kiosk, which reloads the page as after a crash. False
// (and a line in the log) where the system refuses.
bool FirstForTheOomKiller(qint64 pid);

// Looks at each web process the engine starts, once it runs: the first one found outside its
// sandbox is reported (once). Every start the engine announces is waited for, however many
// come close together, and a process id that the system gives again to a new process is
// looked at again.
class SandboxWatch {
public:
    // The web processes to look at: by default those below the kiosk.
    using Lister = std::function<QList<WebProcess>()>;
    explicit SandboxWatch(Lister lister = {});
    // The engine is about to start a web process.
    void ProcessStarting();
    void OnUnsandboxed(std::function<void()> handler) { unsandboxed_ = std::move(handler); }
    // Told of each web process found running inside its sandbox, once.
    void OnSandboxed(std::function<void(qint64 pid)> handler) { sandboxed_ = std::move(handler); }

    // One look, as the timer takes it.
    void Look();
    bool Watching() const { return timer_.isActive(); }

    // How often and for how long a web process is looked for after the engine said it starts
    // one.
    static constexpr int LookMs = 100;
    static constexpr int Looks = 300;

private:
    Lister lister_;
    std::function<void()> unsandboxed_;
    std::function<void(qint64)> sandboxed_;
    QTimer timer_;
    int looks_ = 0;
    int starting_ = 0;                  // announced starts not yet found running
    QSet<QPair<qint64, qint64>> known_; // id and start of each process looked at
};
