#pragma once

#include <QDateTime>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>

typedef struct _WebKitWebContext WebKitWebContext;
typedef struct _WebKitURISchemeRequest WebKitURISchemeRequest;
class BannerPlayer;

// A loop of a movie's frames as the player drew them, one after the other from the first
// captured, and the file they were drawn from as it was then.
struct BannerFrames {
    QString movie;
    qint64 size = 0;
    QDateTime modified;
    double framesPerSecond = 0;
    QList<QImage> pictures; // premultiplied, each the size of the player's canvas

    // Whether the file at `path` is still the one the frames were drawn from.
    bool Of(const QString& path) const;
};

// The kiosk's own address scheme, from which the banner's movie plays in the Flash player
// (Ruffle, a WebAssembly program) installed beside the kiosk. The engine loads neither the
// player's WebAssembly nor a movie from file: addresses; a scheme of the kiosk's own it does,
// and as one registered secure and display-isolated no other page can load, embed or frame
// anything of it. It answers three kinds of address and nothing else:
//   kiosk-banner://banner/movie/<n>/           the page that plays movie n
//   kiosk-banner://banner/movie/<n>/movie.swf  movie n, a file the kiosk itself asked to play
//   kiosk-banner://banner/movie/<n>/refused    nothing: where movie n's requests are sent
//   kiosk-banner://banner/movie/<n>/frames/<w>x<h>   (POST) movie n's frames, as drawn
//   kiosk-banner://banner/player/<file>        one of the player's own .js and .wasm files
//
// A movie reaches nothing outside the scheme, by any of its ways (loadMovie, loadVariables, XML,
// sounds, sockets, and the page's own fetches): the player is set to refuse the network, and
// the engine refuses the page everything but the kiosk's scheme (a Content-Security-Policy in
// the page's response and in the page itself), so that either holds should the other fail.
//
// A movie whose frames depend on nothing but its timeline costs the web process a player step
// and the engine a repaint of the view for every frame, all day. Its page captures each frame
// as the player draws it over two loops; when the second shows what the first did, it sends
// the loop back, and the kiosk plays it on by itself (BannerPlayer) while the page rests. A
// movie with any script, button or clip event plays in the player for as long as it is shown.
class BannerScheme {
public:
    static constexpr const char* Scheme = "kiosk-banner";

    // Who refuses the movie the network. The kiosk has both; each alone proves in the tests
    // that it holds by itself. With the page's alone a movie's requests reach the page's
    // policy, which notes them.
    enum class NetworkRefusal { PlayerAndPage, PlayerOnly, PageOnly };

    // How long one of a movie's scripts may run before the player stops it (the page then says
    // "hung" in its title): the web process does nothing else meanwhile.
    static constexpr double MaxScriptSeconds = 0.25;
    // The most a loop of captured frames may take (4 bytes a pixel): larger, the movie plays on
    // in the player.
    static constexpr qint64 MaxCapturedBytes = 64 * 1024 * 1024;

    // Registers the scheme on the context. The player's files are read from `playerDir`.
    BannerScheme(WebKitWebContext* context, QString playerDir);
    BannerScheme(const BannerScheme&) = delete;
    BannerScheme& operator=(const BannerScheme&) = delete;

    void SetPlayerDir(const QString& dir) { playerDir_ = dir; }
    QString PlayerDir() const { return playerDir_; }
    void SetNetworkRefusal(NetworkRefusal refusal) { refusal_ = refusal; }
    // How many of the movies' requests the scheme has refused so far (the player sends it what
    // a movie asks of the network, and a movie may ask for the scheme's other addresses).
    int NetworkAsks() const { return asks_; }

    // The address of the page that plays the movie file at `path`.
    QUrl PageFor(const QString& path);
    static bool IsBannerAddress(const QUrl& url);

    // Whether the engine is busy with the kiosk's other pages: the banner, whose player takes
    // seconds of the web process to start, waits until it is not.
    std::function<bool()> othersLoading;

    // `player` is told of each loop of frames a page of its sends back.
    void Listen(BannerPlayer* player);

private:
    void Answer(WebKitURISchemeRequest* request);
    // The frames of movie `n`, `width` x `height` each, in the request's body.
    void TakeFrames(WebKitURISchemeRequest* request, const QUrl& page, qsizetype n, int width,
                    int height);

    QString playerDir_;
    QStringList movies_;
    NetworkRefusal refusal_ = NetworkRefusal::PlayerAndPage;
    int asks_ = 0;
    QList<QPointer<BannerPlayer>> players_;
};
