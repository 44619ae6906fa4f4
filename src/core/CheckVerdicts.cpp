/*
 * Folds the verdicts of single lines into one per check name and turns them into metric families.
 * Check selects the name, and Add then applies to it until the next Check; lines added before any
 * Check count under "other".
 */
#include "core/CheckVerdicts.h"

void CheckVerdicts::Check(const QString& name) {
    current_ = name;
}

void CheckVerdicts::Add(bool passed) {
    for (auto& [name, verdict] : checks_) {
        if (name == current_) {
            // A failure sticks: true, false, true ends as false, even when the name is selected
            // again later.
            verdict = verdict && passed;
            return;
        }
    }
    checks_ << qMakePair(current_, passed);
}

QList<MetricFamily> CheckVerdicts::Families(int exitStatus, double ranAt) const {
    MetricFamily passed{QStringLiteral("kiosk_check_passed"),
                        QStringLiteral("1 when every line of a kiosk-check check passed."),
                        MetricType::Gauge,
                        {}};
    // Only Add creates entries, so a check that was named but got no line yields no sample.
    for (const auto& [name, verdict] : checks_)
        passed.samples << MetricSample{{{QStringLiteral("check"), name}}, verdict ? 1.0 : 0.0};
    return {
        passed,
        {QStringLiteral("kiosk_check_exit_status"),
         QStringLiteral("kiosk-check's exit status: 0 all passed, 1 something to mend, 2 the "
                        "kiosk would not start."),
         MetricType::Gauge,
         {{{}, double(exitStatus)}}},
        {QStringLiteral("kiosk_check_run_timestamp_seconds"),
         QStringLiteral("When kiosk-check last ran, in seconds since the epoch."),
         MetricType::Gauge,
         {{{}, ranAt}}},
    };
}
