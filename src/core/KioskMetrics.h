#pragma once

#include "core/MetricsText.h"
#include "core/OperatorLog.h"

#include <QMap>
#include <QMutex>
#include <QPair>
#include <QSet>
#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>

// What the IT desk reads of a kiosk through Prometheus: counts of what happened since the start
// and the state now. Never anything a visitor typed, and labels only from bounded sets: window
// roles, the main menu's captions, the catalogues' entries, the hosts the web window's
// allow-list admits (capped).

enum class WebProcessEnd { Crashed, Hung, MemoryLimit };
enum class UnreachableReason {
    NameNotFound,
    ConnectionRefused,
    TimedOut,
    NoRoute,
    Certificate,
    Other
};
enum class OpenedPage { MenuButton, CatalogueEntry, Site };

// Everything the metrics file says, at one moment.
struct KioskMetricsSnapshot {
    QString version;
    QString engine;
    double startTime = 0; // seconds since the epoch
    QStringList windows;  // the role of every window, in front or not
    QString frontWindow;  // the role of the window in front; empty: none shown
    std::optional<QSize> displayMode;
    // When the kiosk last read its screen back and found it painted (not one colour); 0: never.
    double screenPaintedTime = 0;
    std::optional<int> screenColours; // distinct colours in the last sample
    bool screenShouldBeOn = true;
    // The office's hours, seconds since the epoch: when they next turn the screen off or shut
    // the PC down (0 while they keep it off, and without hours), and when they next turn it on
    // after that (0 without hours). Known ahead, so that a PC shut down by them is expected to
    // be silent whenever its last scrape was.
    double officeCloses = 0;
    double officeOpens = 0;
    bool watchdogEnabled = false;
    bool keypadDelaying = false;

    quint64 webProcessStarts = 0;
    QMap<WebProcessEnd, quint64> webProcessEnds;
    QMap<QPair<QString, UnreachableReason>, quint64> unreachable; // host, reason
    QSet<QString> unreachableNow;                                 // hosts whose last load failed
    QMap<Refusal, quint64> refusals;
    quint64 idleResets = 0;
    quint64 touches = 0;
    QMap<QPair<OpenedPage, QString>, quint64> pagesOpened;
    quint64 keypadWrong = 0;
};

// The families of the kiosk's metrics file, every counter with each of its known label values
// (0 until it happens, so that rates and alerts see the series from the start).
QList<MetricFamily> KioskMetricFamilies(const KioskMetricsSnapshot& snapshot);

// The counts of the running kiosk, one for the process. Each call is one line where the event is
// already handled; safe from any thread. A notable event (everything but a touch) asks for the
// file to be written at once through the callback given to OnNotableEvent.
class KioskMetrics {
public:
    static KioskMetrics& Instance();

    // Told of each count that the IT desk should see soon rather than at the next timed write
    // (the metrics writer); called on the thread that counted it.
    class NotableEventListener {
    public:
        virtual void NotableEvent() = 0;

    protected:
        ~NotableEventListener() = default;
    };

    // At most this many hosts are told apart, in each of the sets that has hosts; the rest is
    // counted under "other".
    static constexpr qsizetype MaxHosts = 64;

    void CountWebProcessStart();
    void CountWebProcessEnd(WebProcessEnd how);
    // A site of the web window could not be reached; it counts as unreachable now until a page
    // of its host loads.
    void CountUnreachable(const QString& host, UnreachableReason reason);
    // A page of a web site loaded: counted by its host alone.
    void CountSiteLoaded(const QString& host);
    void CountRefusal(Refusal refusal);
    void CountIdleReset();
    void CountTouch();
    // The kiosk itself is about to inject a left click (OpenPage's click on the page it shows):
    // the next touch counted is that click, not a visitor's.
    void InjectingClick();
    // A main-menu button by its caption, a catalogue entry by its name.
    void CountOpened(OpenedPage kind, const QString& destination);
    void CountKeypadWrong();
    // Set once the kiosk knows that systemd watches it (sd_watchdog_enabled).
    void SetWatchdogEnabled(bool enabled);
    // Whether the screen is meant to be on now (a working calendar's hours); on until told.
    void SetScreenShouldBeOn(bool on);
    // The office's next closing and the opening after it (see the snapshot).
    void SetOfficeHours(double closes, double opens);

    // The counts; the sampled state (screen, windows, display) is the writer's to add.
    KioskMetricsSnapshot Snapshot() const;
    // From now on `listener` (null: nobody) is told of notable counts.
    void OnNotableEvent(NotableEventListener* listener);
    // Starts every count afresh (tests).
    void Reset();

private:
    QString Bounded(const QSet<QString>& seen, const QString& host) const;
    void Notable();
    mutable QMutex mutex_;
    KioskMetricsSnapshot counts_;
    QSet<QString> unreachableHosts_;
    QSet<QString> siteHosts_;
    NotableEventListener* notable_ = nullptr;
    int injected_ = 0;
};
