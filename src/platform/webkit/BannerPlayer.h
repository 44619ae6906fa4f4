#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <memory>

typedef struct _WebKitWebView WebKitWebView;
class BannerScheme;
struct BannerFrames;

// The part of a browser control that plays a Flash movie the kiosk asked for (the main menu's
// banner) through the kiosk's own scheme. A movie that is missing, unreadable, empty or damaged
// is never handed to the player: the view shows its ground, and the operator log says why in one
// line. While the control shows the banner, its page may navigate nowhere and open nothing
// (the control asks Allows for each of the page's navigations).
//
// A movie whose script ran too long (the player stops it), whose player failed or whose web
// process ended counts as trouble; at the MaxTroubles-th the movie is given up for the rest of
// the run: one line in the operator log, and from then on only the view's ground shows. A
// player that failed before that is started afresh a moment later (its failure may be of that
// start alone), with a line in the operator log.
//
// A movie whose page sends back a loop of its frames as the player drew them is played on from
// those (BannerScheme) in place of the view, and its page is let go; the loop is kept, in the
// kiosk's state folder too (BannerLoopFile), and the movie played from it again, in this run and
// the next, until its file changes.
class BannerPlayer : public QObject {
public:
    // `load` hands an address to the engine as the kiosk's own load; `showFrames` shows a loop
    // of frames in place of the view, or with none the view again.
    BannerPlayer(QObject* parent, BannerScheme& scheme, std::function<void(const QUrl&)> load,
                 std::function<void(std::shared_ptr<const BannerFrames>)> showFrames);

    // Checks the movie at `path` and, when it can be played, loads its page once the engine is
    // done with the kiosk's other pages.
    void Play(const QString& path);
    // The control goes on to something else.
    void Stop();
    // Hears what a view's page says in its title and of its web process's end. Connected after
    // the control's recovery: a movie given up stops what the recovery would bring back.
    void Connect(WebKitWebView* view);

    // The banner's page said `state` in its title ("playing", "hung", "failed").
    void PageSaid(const QString& state);
    // The movie being played is in trouble, for `reason` (its web process ended).
    void Trouble(const QString& reason);
    // The page at `page` sent back a loop of its movie's frames.
    void FramesCaptured(const QUrl& page, std::shared_ptr<const BannerFrames> frames);

    static constexpr int MaxTroubles = 3;
    // How long after its player failed a movie is played afresh.
    static constexpr int AfreshMs = 1000;

    // Whether the view is given over to a banner (playing, waiting to start, or its ground).
    bool Active() const { return active_; }
    // Whether the navigation to `url` is the banner page's own load.
    bool Allows(const QUrl& url) const { return active_ && url == page_; }
    // Whether the movie is being played from its captured frames.
    bool Replaying() const { return replaying_; }

private:
    struct Signals;
    void StartWhenQuiet();
    void PlayAfresh();
    void ShowGround();
    void Replay();
    void EndReplay();

    BannerScheme& scheme_;
    std::function<void(const QUrl&)> load_;
    std::function<void(std::shared_ptr<const BannerFrames>)> showFrames_;
    bool active_ = false;
    bool replaying_ = false;
    std::shared_ptr<const BannerFrames> frames_; // the last loop captured
    QUrl page_;
    QString path_;                 // of the movie being played
    QHash<QString, int> troubles_; // of each movie, for the run
    QString lastTrouble_;          // what the page said last, so each trouble counts once
    QTimer wait_;
    QTimer afresh_; // a failed player's page loaded again
    QElapsedTimer waited_;
};
