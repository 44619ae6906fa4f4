/*
 * Counts log lines by kind in a hash of windows that Add opens and that Add or Flush closes. Add
 * returns what to write at once; Flush, due at the time NextFlush gives, reports a burst that no
 * later line of its kind follows.
 */
#include "core/LogCoalescer.h"

QString LogCoalescer::Summary(const QString& kind, int heldBack) {
    return QStringLiteral("%1: %2 more").arg(kind).arg(heldBack);
}

QStringList LogCoalescer::Add(const QString& kind, const QString& line, Time now) {
    QStringList out;
    auto it = windows_.find(kind);
    if (it != windows_.end() && now - it->start >= Window) {
        if (it->heldBack > 0)
            out << Summary(kind, it->heldBack);
        windows_.erase(it);
        it = windows_.end();
    }
    if (it == windows_.end())
        it = windows_.insert(kind, WindowState{now, 0, 0});
    if (it->written < LinesPerWindow) {
        ++it->written;
        out << line;
    } else {
        // Of eight lines of one kind within a second, five are written and three counted here,
        // which later gives "kind: 3 more".
        ++it->heldBack;
    }
    return out;
}

QStringList LogCoalescer::Flush(Time now) {
    QStringList out;
    for (auto it = windows_.begin(); it != windows_.end();) {
        if (now - it->start < Window) {
            ++it;
            continue;
        }
        if (it->heldBack > 0)
            out << Summary(it.key(), it->heldBack);
        it = windows_.erase(it);
    }
    out.sort(); // one order whatever the hash's
    return out;
}

std::optional<LogCoalescer::Time> LogCoalescer::NextFlush() const {
    std::optional<Time> next;
    for (const WindowState& window : windows_) {
        // A window that held nothing back owes no summary, so it asks for no flush.
        if (window.heldBack > 0 && (!next || window.start + Window < *next))
            next = window.start + Window;
    }
    return next;
}
