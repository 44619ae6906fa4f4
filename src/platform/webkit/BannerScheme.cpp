#include "platform/webkit/BannerScheme.h"

#include "core/SwfMovie.h"
#include "platform/webkit/BannerPlayer.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <webkit2/webkit2.h>

namespace {

constexpr const char* Host = "banner";

// The player, set up so that nothing of it is there for a visitor to touch or to be sent
// anywhere by: no splash, menu, overlay or error links; the movie may open no address, reach
// no script, and load nothing from the network. The player's own "none" for networking is not
// implemented (0.6.0: it acts as "internal", which lets a movie load movies, variables, XML and
// sounds from anywhere): every address of a movie's that is not the kiosk's scheme is
// rewritten to the page's "refused", which the scheme answers with nothing (and counts).
// Sockets have no proxy to go by. A script that runs longer than MaxScriptSeconds is stopped
// (the player's own limit is 15 s, all that time the web process's). The canvas renderer: WebGL
// costs twice the web process's CPU and memory on a machine without a GPU. A hidden page pauses the
// movie.
QByteArray PlayerConfig(BannerScheme::NetworkRefusal refusal, const QByteArray& refused) {
    const QByteArray rewrite = refusal == BannerScheme::NetworkRefusal::PageOnly
                                   ? QByteArray()
                                   : "urlRewriteRules: [[/^(?!" + QByteArray(BannerScheme::Scheme) +
                                         ":)[\\s\\S]*$/, \"" + refused + "\"]],\n  ";
    return QByteArrayLiteral(R"({
  autoplay: "on", unmuteOverlay: "hidden", splashScreen: false, contextMenu: "off",
  menu: false, letterbox: "on", scale: "showAll", quality: "high", preferredRenderer: "canvas",
  allowScriptAccess: false, openUrlMode: "deny", allowNetworking: "internal", socketProxy: [],
  maxExecutionDuration: )") +
           QByteArray::number(BannerScheme::MaxScriptSeconds) + ",\n  " + rewrite +
           QByteArrayLiteral(
               R"(allowFullscreen: false, polyfills: false, warnOnUnsupportedContent: false,
  showSwfDownload: false, backgroundExecutionMode: "none", autoplayOnAudioContext: false,
  backgroundColor: null, logLevel: "error"
})");
}

// The page's first script. Under the kiosk's session (LANG=C.UTF-8) the engine names the
// language "C", which Intl rejects, and the player never starts: only the names Intl takes are
// passed on. What the page's policy refuses is noted (the first few addresses).
QByteArray HeadScript(BannerScheme::NetworkRefusal refusal, const QByteArray& refused,
                      int replayFrames) {
    return "var replayFrames = " + QByteArray::number(replayFrames) +
           ", maxCapturedBytes = " + QByteArray::number(BannerScheme::MaxCapturedBytes) + ";\n" +
           QByteArrayLiteral(R"(
// What the kiosk hears of the banner: its state in the title, "playing", or for good "hung"
// or "failed".
var bannerState = "";
function say(state) {
  if (bannerState === "hung" || bannerState === "failed") return;
  bannerState = state;
  document.title = state;
}
// The player says it stopped a script that ran too long in its log alone. It says that it
// panicked there as well, where its own error screen does not always show: a panic in a later
// step of its start leaves it drawing nothing, for good.
["error", "warn", "info", "log"].forEach(function (level) {
  var write = console[level];
  console[level] = function () {
    for (var i = 0; i < arguments.length; i++) {
      var said = String(arguments[i]);
      if (/taken too long to execute/.test(said)) say("hung");
      else if (/^panicked at /.test(said)) say("failed");
    }
    return write.apply(console, arguments);
  };
});
var refusedAddresses = [];
document.addEventListener("securitypolicyviolation", function (e) {
  if (refusedAddresses.length < 20) refusedAddresses.push(e.blockedURI);
});
(function () {
  var names = [];
  (navigator.languages || []).forEach(function (name) {
    try { names.push(Intl.getCanonicalLocales(name)[0]); } catch (e) {}
  });
  if (!names.length) names = ["zh-CN"];
  Object.defineProperty(Navigator.prototype, "languages", { get: function () { return names.slice(); } });
  Object.defineProperty(Navigator.prototype, "language", { get: function () { return names[0]; } });
})();
// The player draws a frame only when one of the movie's is due, yet asks for every refresh
// of the display (60 a second), and each wakes the web process, steps the player and has the
// engine tell the kiosk's process of it. Once the movie's frame rate is known, the player is
// woken only when its next frame is due, with the time of that frame: it then sees whole frames
// pass and draws one each time it is woken (a time of the moment it is woken, a little late or
// early against the player's own count, would make it draw two in one wake and none in the
// next). Callbacks asked for before a frame is due share its time, as they would share a
// refresh; a hidden page wakes nobody, as the display does not refresh it. When a frame's
// first callback is due, the frame before is drawn in full: frameDrawn hears of it.
var frameDrawn = null;
var paceFrames = (function () {
  var nativeFrame = window.requestAnimationFrame.bind(window);
  var nativeCancel = window.cancelAnimationFrame.bind(window);
  var frameMs = 0, base = 0, frame = -1, last = 0, timers = {}, parked = [], ran = -1;
  document.addEventListener("visibilitychange", function () {
    if (document.visibilityState !== "visible") return;
    var waiting = parked;
    parked = [];
    waiting.forEach(function (callback) { window.requestAnimationFrame(callback); });
  });
  window.requestAnimationFrame = function (callback) {
    if (!frameMs) return nativeFrame(callback);
    var now = performance.now();
    if (frame < 0) {
      base = now;
      frame = 0;
    } else if (base + frame * frameMs <= now) {
      frame = Math.max(frame + 1, Math.ceil((now - base) / frameMs));
    }
    // A hair more than a frame each, so that rounding never leaves the player short of one.
    var stamp = base + frame * frameMs * (1 + 1e-9);
    var id = --last, due = frame;
    timers[id] = setTimeout(function () {
      delete timers[id];
      if (document.visibilityState !== "visible") return parked.push(callback);
      if (due !== ran) {
        if (ran >= 0 && frameDrawn) frameDrawn(ran);
        ran = due;
      }
      callback(stamp);
    }, Math.max(0, base + frame * frameMs - now));
    return id;
  };
  window.cancelAnimationFrame = function (id) {
    if (id >= 0) return nativeCancel(id);
    clearTimeout(timers[id]);
    delete timers[id];
  };
  return function (fps) {
    if (fps > 0 && fps < 60) frameMs = 1000 / fps;
  };
})();
window.RufflePlayer = { config: )") +
           PlayerConfig(refusal, refused) + QByteArrayLiteral(" };\n");
}

// The player stays invisible until the movie's first frame is about to show, and goes for good
// if the player ends in its own error screen (which holds links): then only the view's ground
// shows. It starts only once the page is in sight (the player's start takes seconds of CPU),
// and pauses while the page is hidden.
//
// A movie whose frames depend on its timeline alone (the kiosk says how many it has) is
// captured as the player draws it, frame by frame over two loops. A loop drawn alike twice is
// sent to the kiosk, which plays it on; a second loop unlike the first starts the capture again,
// a few times at most, and then the player plays on.
constexpr const char* BodyScript = R"(
(function () {
  var player = null;
  function alike(a, b) {
    if (a.length !== b.length) return false;
    var x = new Uint32Array(a.buffer), y = new Uint32Array(b.buffer);
    for (var i = 0; i < x.length; i++) if (x[i] !== y[i]) return false;
    return true;
  }
  function capture() {
    var canvas = player.shadowRoot && player.shadowRoot.querySelector("canvas");
    var context = replayFrames > 0 && canvas && canvas.getContext("2d");
    if (!context) return;
    // The player's time is the frames' count at the movie's rate (paceFrames): the n-th frame of
    // the page shows the movie's frame n + c, whatever frames a busy machine skipped.
    var pictures, checked, drawnTwice, size, tries = 3;
    function afresh() {
      pictures = [];
      checked = [];
      drawnTwice = 0;
      size = canvas.width + "x" + canvas.height;
    }
    afresh();
    frameDrawn = function (frame) {
      var w = canvas.width, h = canvas.height, at = frame % replayFrames;
      if (!w || !h || w * h * 4 * replayFrames > maxCapturedBytes) return (frameDrawn = null);
      if (w + "x" + h !== size) afresh();
      var picture;
      try { picture = context.getImageData(0, 0, w, h).data; } catch (e) { return (frameDrawn = null); }
      if (!pictures[at]) {
        pictures[at] = picture;
      } else if (!checked[at]) {
        if (!alike(picture, pictures[at])) return --tries > 0 ? afresh() : (frameDrawn = null);
        checked[at] = true;
        if (++drawnTwice < replayFrames) return;
        frameDrawn = null;
        // One buffer: the engine's UI process cannot read a body made of a Blob's parts.
        var loop = new Uint8Array(pictures[0].length * replayFrames);
        pictures.forEach(function (p, i) { loop.set(p, i * p.length); });
        fetch("frames/" + size, { method: "POST", body: loop }).catch(function () {});
      }
    };
  }
  function start() {
    if (!window.RufflePlayer || !window.RufflePlayer.newest) return fail();
    player = window.RufflePlayer.newest().createPlayer();
    document.body.appendChild(player);
    // Shown once the player has drawn a frame or two, then said to be playing once that is
    // painted.
    function afterFrames(n, then) {
      requestAnimationFrame(function () { n > 1 ? afterFrames(n - 1, then) : then(); });
    }
    player.addEventListener("loadedmetadata", function () {
      paceFrames(player.ruffle().metadata.frameRate);
      afterFrames(2, function () {
        if (!player) return;
        player.style.visibility = "visible";
        afterFrames(2, function () {
          if (!player) return;
          say("playing");
          capture();
        });
      });
    });
    new MutationObserver(function () {
      if (player && player.shadowRoot && player.shadowRoot.querySelector("#panic, #message-overlay"))
        fail();
    }).observe(player.shadowRoot || player, { childList: true, subtree: true });
    player.ruffle().load({ url: "movie.swf" }).catch(fail);
  }
  if (document.visibilityState === "visible") { start(); return; }
  document.addEventListener("visibilitychange", function wait() {
    if (document.visibilityState !== "visible") return;
    document.removeEventListener("visibilitychange", wait);
    start();
  });
})();
)";

QByteArray ScriptHash(const QByteArray& script) {
    return "'sha256-" + QCryptographicHash::hash(script, QCryptographicHash::Sha256).toBase64() +
           "'";
}

// What the engine lets the banner's page load: its own two scripts and the player's files
// from the kiosk's scheme, the player's WebAssembly compiled, its styles, and what the player
// makes in memory (blob: and data: pictures and sounds); no other address by any way (fetch,
// XMLHttpRequest, WebSocket, a picture, a frame, a form, a worker).
QByteArray PagePolicy(const QByteArray& headScript, const QByteArray& bodyScript) {
    const QByteArray scheme = QByteArray(BannerScheme::Scheme) + ':';
    return "default-src 'none'; script-src " + scheme + " 'wasm-unsafe-eval' " +
           ScriptHash(headScript) + ' ' + ScriptHash(bodyScript) + "; connect-src " + scheme +
           "; style-src 'unsafe-inline'; img-src blob: data:; media-src blob: data:; "
           "font-src data:; frame-src 'none'; object-src 'none'; base-uri 'none'; "
           "form-action 'none'";
}

struct WrapperPage {
    QByteArray html;
    QByteArray policy; // the page's Content-Security-Policy, "" for none
};

// The page of the banner, and its policy (sent with it, and in the page as well).
// `refused` is where the player sends what the movie asks of the network.
// `replayFrames`: the frames of a movie whose page captures them, 0 for none.
WrapperPage BannerPage(BannerScheme::NetworkRefusal refusal, const QByteArray& refused,
                       int replayFrames) {
    const QByteArray head = HeadScript(refusal, refused, replayFrames);
    const QByteArray body(BodyScript);
    const QByteArray policy =
        refusal == BannerScheme::NetworkRefusal::PlayerOnly ? QByteArray() : PagePolicy(head, body);
    const QByteArray meta =
        policy.isEmpty()
            ? QByteArray()
            : "<meta http-equiv=\"Content-Security-Policy\" content=\"" + policy + "\">\n";
    return {QByteArrayLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">\n") + meta +
                QByteArrayLiteral(R"(<style>
html, body { margin: 0; width: 100%; height: 100%; overflow: hidden; background: transparent; }
ruffle-player { display: block; width: 100%; height: 100%; visibility: hidden; pointer-events: none; }
</style>
<script>)") + head +
                QByteArrayLiteral(R"(</script>
<script src="/player/ruffle.js"></script>
</head><body><script>)") +
                body + QByteArrayLiteral("</script></body></html>\n"),
            policy};
}

struct Served {
    QString file;     // a file to send, or
    QByteArray bytes; // bytes to send
    const char* type = nullptr;
    QByteArray policy; // a Content-Security-Policy to send with it
};

const char* PlayerFileType(const QString& name) {
    return name.endsWith(QLatin1String(".wasm")) ? "application/wasm" : "text/javascript";
}

void Finish(WebKitURISchemeRequest* request, const Served& served) {
    GInputStream* stream = nullptr;
    gint64 length = -1;
    if (!served.file.isEmpty()) {
        GFile* file = g_file_new_for_path(QFile::encodeName(served.file).constData());
        GError* error = nullptr;
        GFileInputStream* in = g_file_read(file, nullptr, &error);
        g_object_unref(file);
        if (!in) {
            webkit_uri_scheme_request_finish_error(request, error);
            g_error_free(error);
            return;
        }
        stream = G_INPUT_STREAM(in);
        length = QFileInfo(served.file).size();
    } else {
        GBytes* bytes = g_bytes_new(served.bytes.constData(), gsize(served.bytes.size()));
        stream = g_memory_input_stream_new_from_bytes(bytes);
        g_bytes_unref(bytes);
        length = served.bytes.size();
    }
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, length);
    webkit_uri_scheme_response_set_content_type(response, served.type);
    // Without the type the engine's streaming compilation of the player falls back to a slower
    // path; and nothing of the scheme is kept or sniffed as something else.
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Type", served.type);
    soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
    soup_message_headers_append(headers, "Cache-Control", "no-store");
    if (!served.policy.isEmpty())
        soup_message_headers_append(headers, "Content-Security-Policy", served.policy.constData());
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
}

QUrl PageOf(qsizetype n) {
    return QUrl(QStringLiteral("%1://%2/movie/%3/")
                    .arg(QLatin1String(BannerScheme::Scheme), QLatin1String(Host))
                    .arg(n));
}

void NotFound(WebKitURISchemeRequest* request) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
}

} // namespace

BannerScheme::BannerScheme(WebKitWebContext* context, QString playerDir)
    : playerDir_(std::move(playerDir)) {
    webkit_web_context_register_uri_scheme(
        context, Scheme,
        +[](WebKitURISchemeRequest* request, gpointer self) {
            static_cast<BannerScheme*>(self)->Answer(request);
        },
        this, nullptr);
    // Secure, so the player's page is a secure context like a local one; display-isolated, so
    // that no page of any other scheme can load, frame or show anything of it. Not local: that
    // keeps the page from its own player (cross-origin).
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, Scheme);
    webkit_security_manager_register_uri_scheme_as_display_isolated(security, Scheme);
}

bool BannerFrames::Of(const QString& path) const {
    const QFileInfo file(path);
    return !pictures.isEmpty() && file.absoluteFilePath() == movie && file.size() == size &&
           file.lastModified() == modified;
}

void BannerScheme::Listen(BannerPlayer* player) {
    players_ << player;
}

void BannerScheme::TakeFrames(WebKitURISchemeRequest* request, const QUrl& page, qsizetype n,
                              int width, int height) {
    const QString path = movies_[n];
    const QFileInfo file(path);
    const SwfMovie movie = InspectSwfFile(path);
    const qint64 frameBytes = qint64(width) * height * 4;
    if (!movie.timelineOnly || width > SwfMaxStagePixels || height > SwfMaxStagePixels ||
        frameBytes * movie.frames > MaxCapturedBytes)
        return NotFound(request);
    // The body is the page's, in the engine's memory: read whole, and never more than a loop.
    const qint64 expected = frameBytes * movie.frames;
    QByteArray body(expected + 1, Qt::Uninitialized);
    gsize got = 0;
    GInputStream* in = webkit_uri_scheme_request_get_http_body(request);
    const bool read =
        in && g_input_stream_read_all(in, body.data(), gsize(body.size()), &got, nullptr, nullptr);
    if (in)
        g_object_unref(in);
    if (!read || qint64(got) != expected)
        return NotFound(request);

    auto frames = std::make_shared<BannerFrames>();
    frames->movie = file.absoluteFilePath();
    frames->size = file.size();
    frames->modified = file.lastModified();
    frames->framesPerSecond = movie.framesPerSecond;
    for (int f = 0; f < movie.frames; ++f) {
        // The canvas's pixels, not premultiplied; painted premultiplied.
        const QImage picture(reinterpret_cast<const uchar*>(body.constData()) + f * frameBytes,
                             width, height, width * 4, QImage::Format_RGBA8888);
        frames->pictures << picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    Finish(request, {{}, QByteArray(), "text/plain", {}});
    const std::shared_ptr<const BannerFrames> loop = std::move(frames);
    for (const QPointer<BannerPlayer>& player : std::as_const(players_))
        if (player)
            player->FramesCaptured(page, loop);
}

QUrl BannerScheme::PageFor(const QString& path) {
    const QString file = QFileInfo(path).absoluteFilePath();
    qsizetype n = movies_.indexOf(file);
    if (n < 0) {
        movies_ << file;
        n = movies_.size() - 1;
    }
    return PageOf(n);
}

bool BannerScheme::IsBannerAddress(const QUrl& url) {
    return url.scheme() == QLatin1String(Scheme);
}

void BannerScheme::Answer(WebKitURISchemeRequest* request) {
    const QUrl url(QString::fromUtf8(webkit_uri_scheme_request_get_uri(request)));
    if (url.host() != QLatin1String(Host) || url.hasQuery()) {
        ++asks_; // only a movie's request can be anything but the kiosk's own
        return NotFound(request);
    }
    const QString path = url.path(QUrl::FullyDecoded);

    static const QRegularExpression framesOf(
        QStringLiteral("^/movie/(\\d{1,6})/frames/([1-9]\\d{0,3})x([1-9]\\d{0,3})$"));
    if (const QRegularExpressionMatch m = framesOf.match(path); m.hasMatch()) {
        const qsizetype n = m.captured(1).toLongLong();
        if (n >= movies_.size() ||
            qstrcmp(webkit_uri_scheme_request_get_http_method(request), "POST") != 0)
            return NotFound(request);
        return TakeFrames(request, PageOf(n), n, m.captured(2).toInt(), m.captured(3).toInt());
    }

    static const QRegularExpression moviePage(
        QStringLiteral("^/movie/(\\d{1,6})/(movie\\.swf|refused)?$"));
    if (const QRegularExpressionMatch m = moviePage.match(path); m.hasMatch()) {
        const qsizetype n = m.captured(1).toLongLong();
        if (n >= movies_.size())
            return NotFound(request);
        if (m.captured(2) == QLatin1String("refused")) {
            ++asks_;
            return NotFound(request);
        }
        if (m.captured(2).isEmpty()) {
            const QUrl refused = url.resolved(QUrl(QStringLiteral("refused")));
            const SwfMovie movie = InspectSwfFile(movies_[n]);
            const WrapperPage page =
                BannerPage(refusal_, refused.toEncoded(), movie.timelineOnly ? movie.frames : 0);
            return Finish(request, {{}, page.html, "text/html; charset=utf-8", page.policy});
        }
        return Finish(request, {movies_[n], {}, "application/x-shockwave-flash", {}});
    }
    // The player's own files only: a plain name, no directory, no other kind of file.
    static const QRegularExpression playerFile(
        QStringLiteral("^/player/([A-Za-z0-9][A-Za-z0-9._-]*\\.(js|wasm))$"));
    if (const QRegularExpressionMatch m = playerFile.match(path); m.hasMatch()) {
        const QString file = QDir(playerDir_).filePath(m.captured(1));
        if (!QFileInfo(file).isFile())
            return NotFound(request);
        return Finish(request, {file, {}, PlayerFileType(file), {}});
    }
    NotFound(request);
}
