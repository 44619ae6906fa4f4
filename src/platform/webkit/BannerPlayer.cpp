#include "platform/webkit/BannerPlayer.h"

#include "core/OperatorLog.h"
#include "core/SwfMovie.h"
#include "platform/webkit/BannerLoopFile.h"
#include "platform/webkit/BannerScheme.h"

#include <webkit2/webkit2.h>

#include <utility>

namespace {
// How often, and at most how long, the banner waits for the kiosk's other pages: the player's
// start costs the shared web process seconds of CPU (compiling its WebAssembly), which would
// otherwise come out of the first pages' loading time.
constexpr int QuietPollMs = 250;
constexpr int MaxWaitMs = 15000;
} // namespace

// What the view's page and its web process tell the banner while it is shown.
struct BannerPlayer::Signals {
    // The banner's page says how its movie plays in its title.
    static void TitleChanged(WebKitWebView* view, GParamSpec*, BannerPlayer* self) {
        if (!self->Active())
            return;
        const char* title = webkit_web_view_get_title(view);
        self->PageSaid(QString::fromUtf8(title ? title : ""));
    }

    static void ProcessEnded(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                             BannerPlayer* self) {
        if (!self->Active())
            return;
        switch (reason) {
        case WEBKIT_WEB_PROCESS_CRASHED:
            return self->Trouble(QStringLiteral("its web process crashed"));
        case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT:
            return self->Trouble(QStringLiteral("its web process exceeded its memory"));
        case WEBKIT_WEB_PROCESS_TERMINATED_BY_API:
            return self->Trouble(QStringLiteral("its web process stopped responding"));
        }
    }
};

BannerPlayer::BannerPlayer(QObject* parent, BannerScheme& scheme,
                           std::function<void(const QUrl&)> load,
                           std::function<void(std::shared_ptr<const BannerFrames>)> showFrames)
    : QObject(parent), scheme_(scheme), load_(std::move(load)), showFrames_(std::move(showFrames)) {
    scheme_.Listen(this);
    wait_.setInterval(QuietPollMs);
    connect(&wait_, &QTimer::timeout, this, &BannerPlayer::StartWhenQuiet);
    afresh_.setSingleShot(true);
    afresh_.setInterval(AfreshMs);
    connect(&afresh_, &QTimer::timeout, this, [this] {
        if (active_ && !replaying_ && page_.scheme() == QLatin1String(BannerScheme::Scheme))
            load_(page_);
    });
}

void BannerPlayer::Connect(WebKitWebView* view) {
    g_signal_connect(view, "notify::title", G_CALLBACK(Signals::TitleChanged), this);
    g_signal_connect(view, "web-process-terminated", G_CALLBACK(Signals::ProcessEnded), this);
}

void BannerPlayer::Play(const QString& path) {
    Stop();
    active_ = true;
    path_ = path;
    if (troubles_.value(path) >= MaxTroubles)
        return ShowGround();
    const SwfMovie movie = InspectSwfFile(path);
    if (!movie.playable) {
        WriteOperatorLog(QStringLiteral("banner %1 cannot be played: %2").arg(path, movie.problem));
        return ShowGround();
    }
    if (!frames_ || !frames_->Of(path))
        frames_ = BannerLoopFile::Load(path, scheme_.PlayerDir());
    if (frames_)
        return Replay();
    page_ = scheme_.PageFor(path);
    // Looked at first once the loop has run a while: at start the banner is asked for before the
    // other windows exist and ask for their pages.
    waited_.start();
    wait_.start();
}

void BannerPlayer::Stop() {
    EndReplay();
    wait_.stop();
    afresh_.stop();
    active_ = false;
    page_.clear();
    path_.clear();
    lastTrouble_.clear();
}

void BannerPlayer::ShowGround() {
    // Whatever the view showed before goes; only its ground is left.
    EndReplay();
    wait_.stop();
    afresh_.stop();
    page_ = QUrl(QStringLiteral("about:blank"));
    load_(page_);
}

void BannerPlayer::PageSaid(const QString& state) {
    if (state == lastTrouble_)
        return;
    if (state == QLatin1String("hung")) {
        lastTrouble_ = state;
        Trouble(QStringLiteral("a script ran past %1 s and was stopped")
                    .arg(BannerScheme::MaxScriptSeconds));
    } else if (state == QLatin1String("failed")) {
        lastTrouble_ = state;
        Trouble(QStringLiteral("the player failed"));
        PlayAfresh();
    } else {
        lastTrouble_.clear(); // a page afresh
    }
}

void BannerPlayer::Trouble(const QString& reason) {
    if (path_.isEmpty() || page_.scheme() != QLatin1String(BannerScheme::Scheme))
        return;
    const int times = ++troubles_[path_];
    if (times < MaxTroubles)
        return;
    WriteOperatorLog(QStringLiteral("banner %1 given up: %2 times in trouble, the last: %3")
                         .arg(path_)
                         .arg(times)
                         .arg(reason));
    ShowGround();
}

void BannerPlayer::PlayAfresh() {
    if (page_.scheme() != QLatin1String(BannerScheme::Scheme))
        return; // given up
    WriteOperatorLog(QStringLiteral("banner %1: its player failed; playing it afresh in %2 s")
                         .arg(path_)
                         .arg(AfreshMs / 1000));
    afresh_.start();
}

void BannerPlayer::FramesCaptured(const QUrl& page, std::shared_ptr<const BannerFrames> frames) {
    if (!active_ || replaying_ || page != page_ || !frames->Of(path_))
        return;
    frames_ = std::move(frames);
    if (!BannerLoopFile::Save(*frames_, scheme_.PlayerDir()))
        WriteOperatorLog(QStringLiteral("banner %1: its frames could not be kept in %2 for the "
                                        "next start")
                             .arg(path_, BannerLoopFile::Path()));
    Replay();
}

void BannerPlayer::Replay() {
    wait_.stop();
    replaying_ = true;
    // The player's page has done its part: nothing of the view's is the banner's any more.
    page_ = QUrl(QStringLiteral("about:blank"));
    showFrames_(frames_);
}

void BannerPlayer::EndReplay() {
    if (!replaying_)
        return;
    replaying_ = false;
    showFrames_(nullptr);
}

void BannerPlayer::StartWhenQuiet() {
    if (scheme_.othersLoading && scheme_.othersLoading() && waited_.elapsed() < MaxWaitMs) {
        wait_.start();
        return;
    }
    wait_.stop();
    load_(page_);
}
