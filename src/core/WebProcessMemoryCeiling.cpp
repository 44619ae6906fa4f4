#include "core/WebProcessMemoryCeiling.h"

WebProcessMemoryCeiling::Verdict WebProcessMemoryCeiling::Look(qint64 pid, qint64 bytes, Time now) {
    if (bytes <= limit_ || ended_.contains(pid))
        return Verdict::Keep;
    ended_.insert(pid);
    pending_.append(now);
    return Verdict::End;
}

void WebProcessMemoryCeiling::Gone(qint64 pid) {
    ended_.remove(pid);
}

WebProcessEnd WebProcessMemoryCeiling::Reported(WebProcessEnd reported, Time now) {
    switch (reported) {
    case WebProcessEnd::Hung:
        // The kiosk ended a process that stopped answering: another process, whose end is told
        // with its own reason.
        return reported;
    case WebProcessEnd::Crashed:
    case WebProcessEnd::MemoryLimit:
        break;
    }
    // A crash is what the engine makes of the kiosk's end; the engine's own memory end of the
    // same process (both looked at once) is that end as well. Either way it is told once.
    // Ends the engine never reported (the process died otherwise first) are forgotten.
    pending_.removeIf([now](Time ended) { return now - ended > ReportedWithin; });
    if (pending_.isEmpty())
        return reported;
    pending_.removeFirst();
    return WebProcessEnd::MemoryLimit;
}
