#include "platform/webkit/WebProcessMemoryWatch.h"

#include "core/OperatorLog.h"

#include <QByteArray>

#include <webkit2/webkit2.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
// Debian 12's C library (2.36) declares these functions without C linkage for C++.
extern "C" {
#include <sys/pidfd.h>
}

namespace {

// One field of /proc/PID/status, in bytes ("RssAnon:\t  123456 kB").
std::optional<qint64> StatusField(const QByteArray& status, const char* name) {
    const QByteArray key = QByteArray("\n") + name + ':';
    const qsizetype at = status.indexOf(key);
    if (at < 0)
        return std::nullopt;
    const qsizetype end = status.indexOf('\n', at + key.size());
    bool ok = false;
    const QByteArray value = status.mid(at + key.size(), end < 0 ? -1 : end - at - key.size());
    const qint64 kib = value.trimmed().chopped(3).trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(kib * 1024) : std::nullopt;
}

// What a page's scripts, pictures and WebAssembly take, resident or swapped out. The kernel
// keeps both counts per process: reading them walks none of its memory, unlike smaps.
std::optional<qint64> AnonymousMemory(qint64 pid) {
    const QByteArray path = QByteArray("/proc/") + QByteArray::number(pid) + "/status";
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    char buffer[4096];
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    if (got <= 0)
        return std::nullopt;
    const QByteArray status = QByteArray::fromRawData(buffer, got);
    const std::optional<qint64> resident = StatusField(status, "RssAnon");
    const std::optional<qint64> swapped = StatusField(status, "VmSwap");
    if (!resident)
        return std::nullopt;
    return *resident + swapped.value_or(0);
}

// Whether the process the pidfd holds has ended.
bool Ended(int pidfd) {
    pollfd ended{pidfd, POLLIN, 0};
    int got = 0;
    do
        got = ::poll(&ended, 1, 0);
    while (got < 0 && errno == EINTR);
    return got > 0;
}

constexpr const char* WatchKey = "kiosk-memory-watch";

} // namespace

WebProcessMemoryWatch::WebProcessMemoryWatch(qint64 limitBytes) : ceiling_(limitBytes) {
    timer_.setInterval(LookMs);
    // A second either way is of no matter; the system may then wake the kiosk once for several
    // timers.
    timer_.setTimerType(Qt::CoarseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Look(); });
}

WebProcessMemoryWatch::~WebProcessMemoryWatch() {
    for (const int pidfd : std::as_const(processes_))
        ::close(pidfd);
}

void WebProcessMemoryWatch::Watch(qint64 pid) {
    const int pidfd = ::pidfd_open(pid_t(pid), 0);
    if (pidfd < 0) {
        // A process that ended meanwhile needs nothing.
        if (errno != ESRCH)
            WriteOperatorLog(QStringLiteral("warning: the memory of web process %1 cannot be "
                                            "watched: %2")
                                 .arg(pid)
                                 .arg(QString::fromLocal8Bit(std::strerror(errno))));
        return;
    }
    Forget(pid);
    processes_.insert(pid, pidfd);
    if (!timer_.isActive())
        timer_.start();
}

void WebProcessMemoryWatch::Forget(qint64 pid) {
    const auto it = processes_.constFind(pid);
    if (it == processes_.constEnd())
        return;
    ::close(*it);
    processes_.erase(it);
    ceiling_.Gone(pid);
}

void WebProcessMemoryWatch::Look() {
    const auto now = WebProcessMemoryCeiling::Time::clock::now();
    for (const qint64 pid : processes_.keys()) {
        const int pidfd = processes_.value(pid);
        const std::optional<qint64> bytes = Ended(pidfd) ? std::nullopt : AnonymousMemory(pid);
        // Read while the process was still running, the figure is its own: its id cannot have
        // been given to another process before it ended.
        if (Ended(pidfd)) {
            Forget(pid);
            continue;
        }
        // Not read this time (an interrupted read): the next look tries again.
        if (!bytes)
            continue;
        switch (ceiling_.Look(pid, *bytes, now)) {
        case WebProcessMemoryCeiling::Verdict::Keep:
            break;
        case WebProcessMemoryCeiling::Verdict::End:
            // The engine tells the process's views of its end, which bring their pages back.
            if (::pidfd_send_signal(pidfd, SIGKILL, nullptr, 0) != 0 && errno != ESRCH)
                WriteOperatorLog(QStringLiteral("warning: web process %1 is above its memory "
                                                "limit and cannot be ended: %2")
                                     .arg(pid)
                                     .arg(QString::fromLocal8Bit(std::strerror(errno))));
            break;
        }
    }
    if (processes_.isEmpty())
        timer_.stop();
}

void WebProcessMemoryWatch::ServeContext(WebKitWebContext* context) {
    g_object_set_data(G_OBJECT(context), WatchKey, this);
}

void WebProcessMemoryWatch::LeaveContext(WebKitWebContext* context) {
    if (g_object_get_data(G_OBJECT(context), WatchKey) == this)
        g_object_set_data(G_OBJECT(context), WatchKey, nullptr);
}

WebProcessEnd WebProcessMemoryWatch::Reported(WebKitWebContext* context, WebProcessEnd reported) {
    auto* watch =
        static_cast<WebProcessMemoryWatch*>(g_object_get_data(G_OBJECT(context), WatchKey));
    if (!watch)
        return reported;
    return watch->ceiling_.Reported(reported, WebProcessMemoryCeiling::Time::clock::now());
}
