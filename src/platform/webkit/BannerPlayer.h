#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <functional>

class BannerScheme;

// The part of a browser control that plays a Flash movie the kiosk asked for (the main menu's
// banner) through the kiosk's own scheme. A movie that is missing, unreadable, empty or damaged
// is never handed to the player: the view shows its ground, and the operator log says why in one
// line. While the control shows the banner, its page may navigate nowhere and open nothing
// (the control asks Allows for each of the page's navigations).
class BannerPlayer : public QObject {
public:
    // `load` hands an address to the engine as the kiosk's own load.
    BannerPlayer(QObject* parent, BannerScheme& scheme, std::function<void(const QUrl&)> load);

    // Checks the movie at `path` and, when it can be played, loads its page once the engine is
    // done with the kiosk's other pages.
    void Play(const QString& path);
    // The control goes on to something else.
    void Stop();

    // Whether the view is given over to a banner (playing, waiting to start, or its ground).
    bool Active() const { return active_; }
    // Whether the navigation to `url` is the banner page's own load.
    bool Allows(const QUrl& url) const { return active_ && url == page_; }

private:
    void StartWhenQuiet();

    BannerScheme& scheme_;
    std::function<void(const QUrl&)> load_;
    bool active_ = false;
    QUrl page_;
    QTimer wait_;
    QElapsedTimer waited_;
};
