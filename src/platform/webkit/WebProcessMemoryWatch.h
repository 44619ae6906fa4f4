#pragma once

#include "core/KioskMetrics.h"
#include "core/WebProcessMemoryCeiling.h"

#include <QHash>
#include <QTimer>

typedef struct _WebKitWebContext WebKitWebContext;

// Looks at the memory of each of the engine's web processes once a second, from
// /proc/PID/status (a few microseconds: the kernel keeps the counts), and ends one above the
// kiosk's ceiling (WebProcessMemoryCeiling). Each process is held by a pidfd from the moment it
// is found running, so that the look and the end reach that process and no other that the
// system gave its id since.
class WebProcessMemoryWatch {
public:
    explicit WebProcessMemoryWatch(qint64 limitBytes);
    ~WebProcessMemoryWatch();
    WebProcessMemoryWatch(const WebProcessMemoryWatch&) = delete;
    WebProcessMemoryWatch& operator=(const WebProcessMemoryWatch&) = delete;

    // Watches the web process `pid` (found running in its sandbox) until it is gone.
    void Watch(qint64 pid);

    // The watch whose processes are the web processes of `context`, for the reports of their
    // ends; none: the engine's reasons are taken as they are.
    void ServeContext(WebKitWebContext* context);
    void LeaveContext(WebKitWebContext* context);
    // The end of a web process of `context` that the engine reports as `reported`: what it is.
    static WebProcessEnd Reported(WebKitWebContext* context, WebProcessEnd reported);

    static constexpr int LookMs = 1000;

private:
    // One look at every process, as the timer takes it.
    void Look();
    void Forget(qint64 pid);

    WebProcessMemoryCeiling ceiling_;
    QHash<qint64, int> processes_; // the pidfd of each process watched
    QTimer timer_;
};
