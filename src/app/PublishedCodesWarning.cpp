#include "app/PublishedCodesWarning.h"

#include "core/OperatorLog.h"
#include "secrets/PublishedCodes.h"

#include <mutex>
#include <thread>

#include <sys/resource.h>
#include <unistd.h>

namespace {

// On Linux a thread's nice value is its own.
constexpr int CheckNiceValue = 10;

} // namespace

// Shared by the kiosk and the thread, which keeps it alive after the kiosk has let go.
struct PublishedCodesWarning::Check {
    std::mutex mutex;
    bool leftBehind = false;
};

PublishedCodesWarning::PublishedCodesWarning(const KioskSettings& settings)
    : check_(std::make_shared<Check>()) {
    std::thread([check = check_, settings] {
        ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), CheckNiceValue);
        const QList<SettingsError> inForce = PublishedCodesInForce(settings);
        const std::lock_guard lock(check->mutex);
        if (check->leftBehind)
            return;
        for (const SettingsError& error : inForce)
            WriteOperatorLog(QStringLiteral("warning: ") + error.Text());
    }).detach();
}

PublishedCodesWarning::~PublishedCodesWarning() {
    const std::lock_guard lock(check_->mutex);
    check_->leftBehind = true;
}
