#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

typedef struct _WebKitWebContext WebKitWebContext;
typedef struct _WebKitURISchemeRequest WebKitURISchemeRequest;

// The kiosk's own address scheme, from which the banner's movie plays in the Flash player
// (Ruffle, a WebAssembly program) installed beside the kiosk. The engine loads neither the
// player's WebAssembly nor a movie from file: addresses; a scheme of the kiosk's own it does,
// and as one registered secure and display-isolated no other page can load, embed or frame
// anything of it. It answers three kinds of address and nothing else:
//   kiosk-banner://banner/movie/<n>/           the page that plays movie n
//   kiosk-banner://banner/movie/<n>/movie.swf  movie n, a file the kiosk itself asked to play
//   kiosk-banner://banner/movie/<n>/refused    nothing: where movie n's requests are sent
//   kiosk-banner://banner/player/<file>        one of the player's own .js and .wasm files
//
// A movie reaches nothing outside the scheme, by any of its ways (loadMovie, loadVariables, XML,
// sounds, sockets, and the page's own fetches): the player is set to refuse the network, and
// the engine refuses the page everything but the kiosk's scheme (a Content-Security-Policy in
// the page's response and in the page itself), so that either holds should the other fail.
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

private:
    void Answer(WebKitURISchemeRequest* request);

    QString playerDir_;
    QStringList movies_;
    NetworkRefusal refusal_ = NetworkRefusal::PlayerAndPage;
    int asks_ = 0;
};
