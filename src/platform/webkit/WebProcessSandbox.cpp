#include "WebProcessSandbox.h"

#include "OperatorLog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>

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
        parents.insert(pid, text.mid(close + 2).split(' ').value(1).toLongLong());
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
        found << WebProcess{pid, own != ownNamespace && *noNewPrivileges};
    }
    return found;
}

namespace {

// How often and for how long a web process is looked for after the engine said it starts one.
constexpr int WebProcessLookMs = 100;
constexpr int WebProcessLooks = 300;

} // namespace

SandboxWatch::SandboxWatch() {
    timer_.setInterval(WebProcessLookMs);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Look(); });
}

void SandboxWatch::ProcessStarting() {
    looks_ = 0;
    timer_.start();
}

void SandboxWatch::Look() {
    bool found = false;
    for (const WebProcess& process : WebProcessesOf(QCoreApplication::applicationPid())) {
        if (known_.contains(process.pid))
            continue;
        known_.insert(process.pid);
        found = true;
        if (!process.sandboxed && unsandboxed_) {
            WriteOperatorLog(QStringLiteral("error: the web engine started its web process %1 "
                                            "without its sandbox")
                                 .arg(process.pid));
            timer_.stop();
            std::exchange(unsandboxed_, nullptr)();
            return;
        }
    }
    if (found || ++looks_ >= WebProcessLooks)
        timer_.stop();
}
