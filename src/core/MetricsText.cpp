/*
 * Turns metric families into one text, encoded as UTF-8 at the end. Help texts and label values
 * pass through Escaped and sample values through Number, while family and label names are written
 * as they stand, so the caller must pass valid ones.
 */
#include "core/MetricsText.h"

#include <cmath>

namespace {

// One pass over the text, so a backslash added here is not escaped again. Quotes matter just in
// label values, which are written between quotes.
QString Escaped(const QString& text, bool quotes) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == QLatin1Char('\\'))
            out += QStringLiteral("\\\\");
        else if (c == QLatin1Char('\n'))
            out += QStringLiteral("\\n");
        else if (quotes && c == QLatin1Char('"'))
            out += QStringLiteral("\\\"");
        else
            out += c;
    }
    return out;
}

// Counts and whole seconds as integers; anything else with the digits a double holds.
QString Number(double value) {
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("+Inf") : QStringLiteral("-Inf");
    // The limit is 2 to the power 53, below which a whole double converts to qint64 exactly: 3.0
    // is written as 3.
    if (value == std::floor(value) && std::fabs(value) < 9.007199254740992e15)
        return QString::number(static_cast<qint64>(value));
    // Seventeen significant digits are enough to read the same double back.
    return QString::number(value, 'g', 17);
}

} // namespace

QByteArray RenderMetricsText(const QList<MetricFamily>& families) {
    QString out;
    for (const MetricFamily& family : families) {
        if (family.samples.isEmpty())
            continue;
        // The two-argument arg fills both places in one step, so a "%2" inside a help text stays
        // as written.
        out += QStringLiteral("# HELP %1 %2\n").arg(family.name, Escaped(family.help, false));
        out += QStringLiteral("# TYPE %1 %2\n")
                   .arg(family.name, family.type == MetricType::Counter ? QStringLiteral("counter")
                                                                        : QStringLiteral("gauge"));
        for (const MetricSample& sample : family.samples) {
            out += family.name;
            if (!sample.labels.isEmpty()) {
                QStringList labels;
                for (const auto& [name, value] : sample.labels)
                    labels << QStringLiteral("%1=\"%2\"").arg(name, Escaped(value, true));
                out += QLatin1Char('{') + labels.join(QLatin1Char(',')) + QLatin1Char('}');
            }
            out += QLatin1Char(' ') + Number(sample.value) + QLatin1Char('\n');
        }
    }
    return out.toUtf8();
}
