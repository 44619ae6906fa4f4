/*
 * Gathers the kiosk's state into one snapshot and writes it out as a metrics file, on two paths.
 * The regular timer looks at the screen and then writes; a notable event starts a short
 * single-shot timer that writes without a new look, so its file repeats the screen result of the
 * last tick. Both end in the same write, which does nothing when no metrics folder is set. The
 * last write's result is remembered, so that the operator log hears of a failure only when the
 * result changes.
 */
#include "app/MetricsWriter.h"

#include "core/KioskSettings.h"
#include "core/OperatorLog.h"
#include "operator/ExitKeypad.h"
#include "ui/KioskForm.h"

#include <QDateTime>

#include <cmath>

namespace {

// The windows by their role, as the IT desk reads them; the object names are the layouts'.
constexpr std::pair<const char*, const char*> WindowRoles[] = {
    {"Form1", "main_menu"},
    {"Form4", "procedure_catalogue"},
    {"Form26", "exit_keypad"},
    {"Form27", "wrong_code_notice"},
    {"Form5", "department_catalogue"},
    {"Form9", "rest_day_notice"},
    {"Form2", "web_window"},
    {"Form3", "procedure_page"},
    {"Form6", "information_page"},
};

// Empty both when no window is in front and when the front window is not in the table.
QString RoleOf(const KioskForm* form) {
    if (!form)
        return {};
    for (const auto& [name, role] : WindowRoles) {
        if (form->objectName() == QLatin1String(name))
            return QLatin1String(role);
    }
    return {};
}

double Now() {
    return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
}

} // namespace

MetricsWriter::MetricsWriter(Platform& platform, QString version, QString engine, QObject* parent)
    : QObject(parent), platform_(platform), version_(std::move(version)),
      engine_(std::move(engine)), startTime_(std::floor(Now())) {
    timer_.setInterval(Interval);
    connect(&timer_, &QTimer::timeout, this, &MetricsWriter::Tick);
    eventTimer_.setSingleShot(true);
    eventTimer_.setInterval(EventDelay);
    connect(&eventTimer_, &QTimer::timeout, this, &MetricsWriter::Write);
    // Registered even without a metrics folder; an event then still starts the short timer, and
    // Write returns at the empty folder.
    KioskMetrics::Instance().OnNotableEvent(this);
    if (platform_.settings.MetricsDir.isEmpty())
        return;
    timer_.start();
    // The first file as soon as the loop runs: the IT desk sees the start at once.
    QTimer::singleShot(0, this, &MetricsWriter::Tick);
}

MetricsWriter::~MetricsWriter() {
    // The metrics object is shared by the process, so it must not keep a pointer to this writer.
    KioskMetrics::Instance().OnNotableEvent(nullptr);
}

void MetricsWriter::NotableEvent() {
    // Queued because a QTimer may only be started from its own thread, while an event may be
    // counted on another.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // A running timer is not restarted, or a steady stream of events would put the write
            // off for ever. Events at 0, 100 and 200 ms share the write at 250 ms.
            if (!eventTimer_.isActive())
                eventTimer_.start();
        },
        Qt::QueuedConnection);
}

void MetricsWriter::LookAtScreen() {
    // No count, or a single colour, leaves the painted time at the last good look, so its age
    // shows how long the screen has been blank.
    screenColours_ = platform_.desktop.CountScreenColours();
    // One colour over the whole grid: nothing drawn, or a screen gone dark.
    if (screenColours_ && *screenColours_ > 1)
        screenPaintedTime_ = std::floor(Now());
}

KioskMetricsSnapshot MetricsWriter::Snapshot() const {
    KioskMetricsSnapshot s = KioskMetrics::Instance().Snapshot();
    s.version = version_;
    s.engine = engine_;
    s.startTime = startTime_;
    for (const auto& [name, role] : WindowRoles)
        s.windows << QLatin1String(role);
    s.frontWindow = RoleOf(KioskForm::FrontWindow());
    if (const std::optional<DisplayMode> mode = platform_.desktop.ReadDisplayMode())
        s.displayMode = mode->size;
    s.screenPaintedTime = screenPaintedTime_;
    s.screenColours = screenColours_;
    // The keypad window may not exist, which counts as not delaying.
    s.keypadDelaying = Form26 && Form26->ThrottleDelaying();
    return s;
}

void MetricsWriter::Tick() {
    LookAtScreen();
    Write();
}

void MetricsWriter::Write() {
    const QString& folder = platform_.settings.MetricsDir;
    if (folder.isEmpty())
        return;
    const MetricsWrite result = WriteMetricsFile(
        folder, QLatin1String(FileName), RenderMetricsText(KioskMetricFamilies(Snapshot())));
    // Said once when writing stops working, not every 15 s.
    if (result != lastWrite_) {
        // Results of Written, NoFolder, NoFolder, Failed, Written give two lines, one for each new
        // kind of failure; the recovery is silent.
        switch (result) {
        case MetricsWrite::Written:
            break;
        case MetricsWrite::NoFolder:
            WriteOperatorLog(QStringLiteral("metrics: no folder %1 (is prometheus-node-exporter "
                                            "installed?); no metrics written")
                                 .arg(folder));
            break;
        case MetricsWrite::Failed:
            WriteOperatorLog(QStringLiteral("metrics: %1 cannot be written in %2")
                                 .arg(QLatin1String(FileName), folder));
            break;
        }
    }
    lastWrite_ = result;
}
