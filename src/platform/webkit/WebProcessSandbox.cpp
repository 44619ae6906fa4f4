#include "platform/webkit/WebProcessSandbox.h"

#include "core/KioskMetrics.h"
#include "core/OperatorLog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>

#include <algorithm>
#include <optional>
#include <utility>

namespace {

QString MountNamespace(qint64 pid) {
    return QFile::symLinkTarget(QStringLiteral("/proc/%1/ns/mnt").arg(pid));
}

// Nothing when the process is gone.
std::optional<bool> NoNewPrivileges(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray text = status.readAll();
    if (text.isEmpty())
        return std::nullopt;
    return text.contains("\nNoNewPrivs:\t1");
}

} // namespace

QList<WebProcess> WebProcessesOf(qint64 owner) {
    QHash<qint64, qint64> parents;
    QHash<qint64, qint64> starts;
    QList<qint64> webProcesses;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString& entry : entries) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ppid ...": the name may hold blanks and parentheses.
        const QByteArray text = stat.readAll();
        const qsizetype open = text.indexOf('(');
        const qsizetype close = text.lastIndexOf(')');
        if (open < 0 || close < open)
            continue;
        // From the state on: the parent is the second field, the start the twentieth.
        const QList<QByteArray> fields = text.mid(close + 2).split(' ');
        parents.insert(pid, fields.value(1).toLongLong());
        starts.insert(pid, fields.value(19).toLongLong());
        // The kernel keeps 15 characters of the name.
        if (text.mid(open + 1, close - open - 1) == "WebKitWebProces")
            webProcesses << pid;
    }
    const QString ownNamespace = MountNamespace(owner);
    QList<WebProcess> found;
    if (ownNamespace.isEmpty())
        return found;
    for (const qint64 pid : std::as_const(webProcesses)) {
        int depth = 0;
        qint64 p = parents.value(pid);
        while (p > 1 && p != owner && ++depth < 64)
            p = parents.value(p);
        if (p != owner)
            continue;
        // A process that ended meanwhile is left out, not taken for an unsandboxed one.
        const QString own = MountNamespace(pid);
        const std::optional<bool> noNewPrivileges = NoNewPrivileges(pid);
        if (own.isEmpty() || !noNewPrivileges)
            continue;
        found << WebProcess{pid, own != ownNamespace && *noNewPrivileges, starts.value(pid)};
    }
    return found;
}

bool FirstForTheOomKiller(qint64 pid) {
    QFile adjustment(QStringLiteral("/proc/%1/oom_score_adj").arg(pid));
    if (adjustment.open(QIODevice::WriteOnly) && adjustment.write("1000\n") == 5 &&
        adjustment.flush())
        return true;
    // A process that ended meanwhile needs nothing.
    if (QFile::exists(QStringLiteral("/proc/%1").arg(pid)))
        WriteOperatorLog(QStringLiteral("warning: the web process %1 could not be put first in "
                                        "line for the OOM killer: %2")
                             .arg(pid)
                             .arg(adjustment.errorString()));
    return false;
}

SandboxWatch::SandboxWatch(Lister lister) : lister_(std::move(lister)) {
    if (!lister_)
        lister_ = [] { return WebProcessesOf(QCoreApplication::applicationPid()); };
    timer_.setInterval(LookMs);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Look(); });
}

void SandboxWatch::ProcessStarting() {
    ++starting_;
    looks_ = 0;
    timer_.start();
}

void SandboxWatch::Look() {
    const QList<WebProcess> processes = lister_();
    // A process is known by its id and its start, and only while it runs: the system hands
    // an id out again, to a process that has not been looked at.
    QSet<QPair<qint64, qint64>> running;
    for (const WebProcess& process : processes)
        running.insert({process.pid, process.started});
    known_.intersect(running);
    for (const WebProcess& process : processes) {
        if (known_.contains({process.pid, process.started}))
            continue;
        known_.insert({process.pid, process.started});
        KioskMetrics::Instance().CountWebProcessStart();
        starting_ = std::max(starting_ - 1, 0);
        if (!process.sandboxed && unsandboxed_) {
            WriteOperatorLog(QStringLiteral("error: the web engine started its web process %1 "
                                            "without its sandbox")
                                 .arg(process.pid));
            timer_.stop();
            std::exchange(unsandboxed_, nullptr)();
            return;
        }
        if (process.sandboxed && sandboxed_)
            sandboxed_(process.pid);
    }
    // Every process in a tick is looked at; the watch goes on until each start announced has
    // been found running.
    if (starting_ == 0 || ++looks_ >= Looks) {
        starting_ = 0;
        timer_.stop();
    }
}
