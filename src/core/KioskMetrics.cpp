/*
 * Keeps the kiosk's counts behind one mutex and turns a copy of them into metric families. Events
 * come in through the Count and Set methods, which change counts_ under the lock, release it and
 * then let Notable tell the listener; touches leave out that last step. A reader takes a Snapshot,
 * can add sampled state to its own copy and hands it to KioskMetricFamilies, which needs no lock
 * because it touches no shared data. Hosts of web sites go through Bounded before they become
 * labels, which limits the number of series.
 */
#include "core/KioskMetrics.h"

#include <QMutexLocker>

namespace {

// The texts of the Label functions are part of a series' identity: changing one ends the old
// series in Prometheus and starts another. The switches have no default, so a compiler can warn
// when an enumerator is added without a text.
QString Label(WebProcessEnd how) {
    switch (how) {
    case WebProcessEnd::Crashed:
        return QStringLiteral("crashed");
    case WebProcessEnd::Hung:
        return QStringLiteral("hung");
    case WebProcessEnd::MemoryLimit:
        return QStringLiteral("memory_limit");
    }
    return {};
}

QString Label(UnreachableReason reason) {
    switch (reason) {
    case UnreachableReason::NameNotFound:
        return QStringLiteral("name_not_found");
    case UnreachableReason::ConnectionRefused:
        return QStringLiteral("connection_refused");
    case UnreachableReason::TimedOut:
        return QStringLiteral("timed_out");
    case UnreachableReason::NoRoute:
        return QStringLiteral("no_route");
    case UnreachableReason::Certificate:
        return QStringLiteral("certificate");
    case UnreachableReason::Other:
        return QStringLiteral("other");
    }
    return {};
}

QString Label(Refusal refusal) {
    switch (refusal) {
    case Refusal::Navigation:
        return QStringLiteral("navigation");
    case Refusal::NewWindow:
        return QStringLiteral("new_window");
    }
    return {};
}

QString Label(OpenedPage kind) {
    switch (kind) {
    case OpenedPage::MenuButton:
        return QStringLiteral("menu");
    case OpenedPage::CatalogueEntry:
        return QStringLiteral("catalogue");
    case OpenedPage::Site:
        return QStringLiteral("site");
    }
    return {};
}

// A family with a single sample; the empty inner braces are its labels, of which it has none.
MetricFamily One(const char* name, const char* help, MetricType type, double value) {
    return {QLatin1String(name), QLatin1String(help), type, {{{}, value}}};
}

QString OtherHost() {
    return QStringLiteral("other");
}

} // namespace

// Reads nothing but the snapshot, so the same snapshot gives the same families in the same order.
QList<MetricFamily> KioskMetricFamilies(const KioskMetricsSnapshot& s) {
    using enum MetricType;
    QList<MetricFamily> out;
    out << One("kiosk_start_time_seconds", "When the kiosk started, in seconds since the epoch.",
               Gauge, s.startTime);
    out << MetricFamily{
        QStringLiteral("kiosk_build_info"),
        QStringLiteral("The kiosk's version and its web engine; always 1."),
        Gauge,
        {{{{QStringLiteral("version"), s.version}, {QStringLiteral("engine"), s.engine}}, 1}}};
    MetricFamily front{QStringLiteral("kiosk_window_in_front"),
                       QStringLiteral("1 for the kiosk window in front, 0 for the others."),
                       Gauge,
                       {}};
    // Every window gets a sample, so a change of window moves the 1 and no series disappears. With
    // no window in front, frontWindow is empty and all are 0.
    for (const QString& window : s.windows)
        front.samples << MetricSample{{{QStringLiteral("window"), window}},
                                      window == s.frontWindow ? 1.0 : 0.0};
    out << front;
    // A reading that was not taken is left out altogether, here and for the colours below; a 0
    // would look like a measurement.
    if (s.displayMode) {
        out << One("kiosk_display_width_pixels", "Width of the primary output's mode.", Gauge,
                   s.displayMode->width());
        out << One("kiosk_display_height_pixels", "Height of the primary output's mode.", Gauge,
                   s.displayMode->height());
    }
    out << One("kiosk_screen_painted_timestamp_seconds",
               "When the kiosk last read its screen back and found it painted, not blank; 0: "
               "never.",
               Gauge, s.screenPaintedTime);
    if (s.screenColours)
        out << One("kiosk_screen_sample_colours",
                   "Distinct colours in the last sample read back from the screen.", Gauge,
                   *s.screenColours);
    out << One("kiosk_screen_should_be_on", "1 while the screen is meant to be on.", Gauge,
               s.screenShouldBeOn ? 1 : 0);
    out << One("kiosk_office_closes_timestamp_seconds",
               "When the office's hours next turn the screen off or shut the PC down; 0 while "
               "they keep it off, and without hours.",
               Gauge, s.officeCloses);
    out << One("kiosk_office_opens_timestamp_seconds",
               "When the office's hours next turn the screen on after that; 0 without hours.",
               Gauge, s.officeOpens);
    out << One("kiosk_watchdog_enabled", "1 once the kiosk knows that systemd's watchdog is on.",
               Gauge, s.watchdogEnabled ? 1 : 0);
    out << One("kiosk_keypad_throttle_delaying",
               "1 while the exit keypad ignores confirmations after wrong ones.", Gauge,
               s.keypadDelaying ? 1 : 0);
    out << One("kiosk_keypad_wrong_confirmations_total",
               "Confirmations on the exit keypad that matched no code.", Counter, s.keypadWrong);

    out << One("kiosk_web_process_starts_total", "Web processes the engine started.", Counter,
               s.webProcessStarts);
    MetricFamily ends{QStringLiteral("kiosk_web_process_ends_total"),
                      QStringLiteral("Web processes that crashed, were ended as hung or were "
                                     "ended beyond their memory limit."),
                      Counter,
                      {}};
    // Goes through the reasons and not through the map, since the map lacks those that have not
    // happened; value() gives 0 for them. A new enumerator must be added to this list too, or its
    // count is never written. The refusals below work the same way.
    for (WebProcessEnd how :
         {WebProcessEnd::Crashed, WebProcessEnd::Hung, WebProcessEnd::MemoryLimit})
        ends.samples << MetricSample{{{QStringLiteral("reason"), Label(how)}},
                                     double(s.webProcessEnds.value(how))};
    out << ends;

    MetricFamily unreachable{QStringLiteral("kiosk_site_unreachable_total"),
                             QStringLiteral("Loads of a web site that could not be reached."),
                             Counter,
                             {}};
    // Gathers each host once, whatever the reasons. A host with 2 time-outs and 1 missing route
    // gives two samples in the total but a single one in the gauge that follows.
    QSet<QString> everUnreachable;
    for (auto it = s.unreachable.cbegin(); it != s.unreachable.cend(); ++it) {
        everUnreachable.insert(it.key().first);
        unreachable.samples << MetricSample{{{QStringLiteral("host"), it.key().first},
                                             {QStringLiteral("reason"), Label(it.key().second)}},
                                            double(it.value())};
    }
    out << unreachable;
    MetricFamily now{QStringLiteral("kiosk_site_unreachable"),
                     QStringLiteral("1 while the last load of a web site's host failed."),
                     Gauge,
                     {}};
    QStringList hosts(everUnreachable.cbegin(), everUnreachable.cend());
    // A QSet has no fixed order; sorting keeps the output steady from one write to the next. The
    // maps are already ordered by their keys.
    hosts.sort();
    // A host that has recovered stays listed with 0, so an alert on it can see the change.
    for (const QString& host : hosts)
        now.samples << MetricSample{{{QStringLiteral("host"), host}},
                                    s.unreachableNow.contains(host) ? 1.0 : 0.0};
    out << now;

    MetricFamily refused{QStringLiteral("kiosk_refused_total"),
                         QStringLiteral("Navigations and new windows the kiosk refused."),
                         Counter,
                         {}};
    for (Refusal refusal : {Refusal::Navigation, Refusal::NewWindow})
        refused.samples << MetricSample{{{QStringLiteral("request"), Label(refusal)}},
                                        double(s.refusals.value(refusal))};
    out << refused;
    out << One("kiosk_idle_resets_total",
               "Returns to the main menu after no touch for IdleResetSeconds.", Counter,
               s.idleResets);
    out << One("kiosk_touches_total", "Presses on the kiosk's windows and pages.", Counter,
               s.touches);
    MetricFamily opened{QStringLiteral("kiosk_pages_opened_total"),
                        QStringLiteral("Pages opened: main-menu buttons by caption, catalogue "
                                       "entries by name, web sites by host."),
                        Counter,
                        {}};
    // Destinations are known only once they have been opened, so this family starts without
    // samples.
    for (auto it = s.pagesOpened.cbegin(); it != s.pagesOpened.cend(); ++it)
        opened.samples << MetricSample{{{QStringLiteral("kind"), Label(it.key().first)},
                                        {QStringLiteral("destination"), it.key().second}},
                                       double(it.value())};
    out << opened;
    return out;
}

// Created at the first call; C++ guarantees that threads arriving together get one and the same
// object.
KioskMetrics& KioskMetrics::Instance() {
    static KioskMetrics metrics;
    return metrics;
}

// The caller must hold mutex_, as `seen` is one of the shared sets. A host already seen keeps its
// name when the set is full; with 64 known, a 65th becomes "other". The callers insert that label
// as well, so a set can reach 65 entries and no more.
QString KioskMetrics::Bounded(const QSet<QString>& seen, const QString& host) const {
    if (seen.contains(host) || seen.size() < MaxHosts)
        return host;
    return OtherHost();
}

// The inner block ends the lock before Notable, which takes the same mutex again: QMutex is not
// recursive, and calling it with the lock held would deadlock. The other methods with such a block
// rely on this too.
void KioskMetrics::CountWebProcessStart() {
    {
        QMutexLocker lock(&mutex_);
        ++counts_.webProcessStarts;
    }
    Notable();
}

void KioskMetrics::CountWebProcessEnd(WebProcessEnd how) {
    {
        QMutexLocker lock(&mutex_);
        // operator[] creates the entry with 0 at the first event, and the increment makes it 1.
        ++counts_.webProcessEnds[how];
    }
    Notable();
}

void KioskMetrics::CountUnreachable(const QString& host, UnreachableReason reason) {
    {
        QMutexLocker lock(&mutex_);
        const QString label = Bounded(unreachableHosts_, host);
        unreachableHosts_.insert(label);
        ++counts_.unreachable[{label, reason}];
        // The label and not the host is stored, so that the gauge finds it under the name used as
        // key in `unreachable`.
        counts_.unreachableNow.insert(label);
    }
    Notable();
}

void KioskMetrics::CountSiteLoaded(const QString& host) {
    {
        QMutexLocker lock(&mutex_);
        // Has a set of its own, so hosts that fail to load use up no places among those that load.
        const QString label = Bounded(siteHosts_, host);
        siteHosts_.insert(label);
        ++counts_.pagesOpened[{OpenedPage::Site, label}];
        counts_.unreachableNow.remove(host);
    }
    Notable();
}

void KioskMetrics::CountRefusal(Refusal refusal) {
    {
        QMutexLocker lock(&mutex_);
        ++counts_.refusals[refusal];
    }
    Notable();
}

void KioskMetrics::CountIdleReset() {
    {
        QMutexLocker lock(&mutex_);
        ++counts_.idleResets;
    }
    Notable();
}

void KioskMetrics::CountTouch() {
    // Touches come many a minute; the next timed write tells them.
    QMutexLocker lock(&mutex_);
    // Each announced click swallows one touch, whichever arrives next: after two announcements,
    // three touches count as one.
    if (injected_ > 0) {
        --injected_;
        return;
    }
    ++counts_.touches;
}

// Has to be called before the click is injected; otherwise the click could be counted before
// injected_ is raised, and a visitor's touch would be dropped in its place.
void KioskMetrics::InjectingClick() {
    QMutexLocker lock(&mutex_);
    ++injected_;
}

void KioskMetrics::CountOpened(OpenedPage kind, const QString& destination) {
    {
        QMutexLocker lock(&mutex_);
        ++counts_.pagesOpened[{kind, destination}];
    }
    Notable();
}

void KioskMetrics::CountKeypadWrong() {
    {
        QMutexLocker lock(&mutex_);
        ++counts_.keypadWrong;
    }
    Notable();
}

void KioskMetrics::SetWatchdogEnabled(bool enabled) {
    {
        QMutexLocker lock(&mutex_);
        counts_.watchdogEnabled = enabled;
    }
    Notable();
}

void KioskMetrics::SetScreenShouldBeOn(bool on) {
    {
        QMutexLocker lock(&mutex_);
        counts_.screenShouldBeOn = on;
    }
    Notable();
}

// Both times change under one lock, so a snapshot cannot pair a new closing with an old opening.
void KioskMetrics::SetOfficeHours(double closes, double opens) {
    {
        QMutexLocker lock(&mutex_);
        counts_.officeCloses = closes;
        counts_.officeOpens = opens;
    }
    Notable();
}

// The copy is made under the lock and belongs to the caller. Qt's containers share their data
// until one side changes, so this holds the counting threads up only briefly.
KioskMetricsSnapshot KioskMetrics::Snapshot() const {
    QMutexLocker lock(&mutex_);
    return counts_;
}

// The listener is not owned. Notable calls it outside the lock, so a call already under way may
// still reach the former listener after this returns; it has to outlive such a call.
void KioskMetrics::OnNotableEvent(NotableEventListener* listener) {
    QMutexLocker lock(&mutex_);
    notable_ = listener;
}

// The host sets are emptied along with the counts, or earlier hosts would go on using up the
// places under MaxHosts. The listener stays registered.
void KioskMetrics::Reset() {
    QMutexLocker lock(&mutex_);
    counts_ = KioskMetricsSnapshot();
    unreachableHosts_.clear();
    siteHosts_.clear();
    injected_ = 0;
}

// Only the pointer is read under the lock. The call comes after it, so the listener may take a
// Snapshot itself without waiting for a mutex its own thread holds.
void KioskMetrics::Notable() {
    NotableEventListener* notable = nullptr;
    {
        QMutexLocker lock(&mutex_);
        notable = notable_;
    }
    if (notable)
        notable->NotableEvent();
}
