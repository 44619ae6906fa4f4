#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

// Prometheus' text exposition format (version 0.0.4), the format node exporter's textfile
// collector reads: a family's HELP and TYPE lines, then one line per sample.

enum class MetricType { Counter, Gauge };

struct MetricSample {
    // Label names and their values, in the order written.
    QList<QPair<QString, QString>> labels;
    double value = 0;
};

struct MetricFamily {
    QString name;
    QString help;
    MetricType type = MetricType::Gauge;
    QList<MetricSample> samples;
};

// The families one after the other; a family without samples is left out (a HELP with no
// sample tells the collector nothing). Label values are escaped (backslash, double quote, line
// break) so that whatever a value holds, each sample stays one line.
QByteArray RenderMetricsText(const QList<MetricFamily>& families);
