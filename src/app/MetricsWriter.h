#pragma once

#include "core/KioskMetrics.h"
#include "core/MetricsFile.h"
#include "platform/Platform.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <chrono>

// Writes the kiosk's metrics file (kiosk.prom) into MetricsDir for node exporter's textfile
// collector: every 15 s, and soon after a notable event (a burst of them is one write). Each
// timed write also reads the screen back (a few rows of points, nothing kept) to tell whether
// it shows anything.
class MetricsWriter : public QObject, private KioskMetrics::NotableEventListener {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds Interval{15};
    // A notable event is written this soon, at most once in this time.
    static constexpr std::chrono::milliseconds EventDelay{250};
    static constexpr const char* FileName = "kiosk.prom";

    MetricsWriter(Platform& platform, QString version, QString engine, QObject* parent = nullptr);
    ~MetricsWriter() override;

    // The state now: the counts, the window in front, the display, the keypad's throttle and
    // the last look at the screen.
    KioskMetricsSnapshot Snapshot() const;
    // A look at the screen, then a write (the timer's tick).
    void Tick();
    // A write of what is known, with no look at the screen.
    void Write();

private:
    // A write soon after a notable count, from any thread: made on this object's, from the
    // event loop.
    void NotableEvent() override;
    void LookAtScreen();
    Platform& platform_;
    QString version_;
    QString engine_;
    double startTime_;
    QTimer timer_;
    QTimer eventTimer_;
    double screenPaintedTime_ = 0;
    std::optional<int> screenColours_;
    MetricsWrite lastWrite_ = MetricsWrite::Written;
};
