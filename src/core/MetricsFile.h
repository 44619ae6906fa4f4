#pragma once

#include <QByteArray>
#include <QString>

// The default folder of Debian's prometheus-node-exporter textfile collector.
inline constexpr const char* DefaultMetricsDir = "/var/lib/prometheus/node-exporter";

enum class MetricsWrite { Written, NoFolder, Failed };

// Writes `text` as `folder/fileName` at once or not at all: into a temporary file in the same
// folder, then renamed over the old one, so that the collector never reads half a file. The
// folder is never created: without it (node exporter not installed) nothing is written.
MetricsWrite WriteMetricsFile(const QString& folder, const QString& fileName,
                              const QByteArray& text);
