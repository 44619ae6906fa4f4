#pragma once

#include "core/MetricsText.h"

#include <QList>
#include <QPair>
#include <QString>

// kiosk-check's verdicts, for the IT desk's Prometheus: one per check (a check passes when each
// of its lines does), written as kiosk_check.prom beside the kiosk's own metrics file.
class CheckVerdicts {
public:
    static constexpr const char* FileName = "kiosk_check.prom";

    // The lines that follow belong to this check (a name of a fixed set: "settings", "banner").
    void Check(const QString& name);
    // One line's verdict, for the check named last.
    void Add(bool passed);

    // Every check with its verdict, kiosk-check's exit status and when it ran (seconds since
    // the epoch).
    QList<MetricFamily> Families(int exitStatus, double ranAt) const;

private:
    QString current_ = QStringLiteral("other");
    QList<QPair<QString, bool>> checks_; // in the order first seen
};
