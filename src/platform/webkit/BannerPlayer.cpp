#include "BannerPlayer.h"

#include "BannerScheme.h"
#include "OperatorLog.h"
#include "SwfMovie.h"

#include <utility>

namespace {
// How often, and at most how long, the banner waits for the kiosk's other pages: the player's
// start costs the shared web process 4-5 s of CPU (compiling its WebAssembly), which would
// otherwise come out of the first pages' loading time.
constexpr int QuietPollMs = 250;
constexpr int MaxWaitMs = 15000;
} // namespace

BannerPlayer::BannerPlayer(QObject* parent, BannerScheme& scheme,
                           std::function<void(const QUrl&)> load)
    : QObject(parent), scheme_(scheme), load_(std::move(load)) {
    wait_.setInterval(QuietPollMs);
    connect(&wait_, &QTimer::timeout, this, &BannerPlayer::StartWhenQuiet);
}

void BannerPlayer::Play(const QString& path) {
    Stop();
    active_ = true;
    const SwfMovie movie = InspectSwfFile(path);
    if (!movie.playable) {
        WriteOperatorLog(QStringLiteral("banner %1 cannot be played: %2").arg(path, movie.problem));
        // Whatever the view showed before goes; only its ground is left.
        page_ = QUrl(QStringLiteral("about:blank"));
        load_(page_);
        return;
    }
    page_ = scheme_.PageFor(path);
    // Looked at first once the loop has run a while: at start the banner is asked for before the
    // other windows exist and ask for their pages.
    waited_.start();
    wait_.start();
}

void BannerPlayer::Stop() {
    wait_.stop();
    active_ = false;
    page_.clear();
}

void BannerPlayer::StartWhenQuiet() {
    if (scheme_.othersLoading && scheme_.othersLoading() && waited_.elapsed() < MaxWaitMs) {
        wait_.start();
        return;
    }
    wait_.stop();
    load_(page_);
}
