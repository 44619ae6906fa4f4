/*
 * Plays a movie in a web view inside an offscreen GTK window and turns what the view reports into
 * one outcome with a line of text. Signal handlers note the page's title, a web process that stops
 * responding and one that ends, all in one local record. They run only while the wait loop turns
 * GLib's main context, and the loop reads that record to decide when to stop. The verdict is
 * chosen after the loop, and the GTK and WebKit objects are released last.
 */
#include "BannerTrial.h"

#include "platform/webkit/BannerPlayer.h"
#include "platform/webkit/BannerScheme.h"

#include <QElapsedTimer>
#include <QUrl>

// Built with QT_NO_KEYWORDS: GLib's headers use "signals" as a name.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace {

// The player takes the web process 4-5 s of CPU to start, longer on a loaded machine; then
// the movie plays this long.
constexpr int StartTimeoutMs = 60000;
// Keep this a whole number of seconds: the report divides by 1000 in integers, so 3500 would be
// told as 3 s.
constexpr int PlayMs = 3000;

// The state follows the latest title, while the two flags are only ever set, so a brief loss of
// response still counts after the process recovers.
struct Heard {
    QString state; // the page's title: "playing", "hung", "failed"
    bool unresponsive = false;
    bool ended = false;
};

} // namespace

// Blocks the caller until there is a verdict, about 63 s at worst: a start seen just before the 60
// s limit, then 3 s of play.
BannerTrial TryBanner(const QString& movie, const QString& playerDir) {
    BannerTrial trial;
    // gtk_init_check returns FALSE when no display opens, where gtk_init would end the program.
    // The outcome then stays at its default, NotPlayed.
    if (qEnvironmentVariableIsEmpty("DISPLAY") || !gtk_init_check(nullptr, nullptr)) {
        trial.text = QStringLiteral("not played: no X display to open (run it in the kiosk's "
                                    "session to play the movie off screen)");
        return trial;
    }
    WebKitWebContext* context = webkit_web_context_new_ephemeral();
    // WebKit wants this set before the context has started a web process, so it comes ahead of the
    // view.
    webkit_web_context_set_sandbox_enabled(context, TRUE);
    BannerScheme scheme(context, playerDir);
    WebKitSettings* settings = webkit_settings_new();
    webkit_settings_set_hardware_acceleration_policy(settings,
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    GtkWidget* window = gtk_offscreen_window_new();
    gtk_window_set_default_size(GTK_WINDOW(window), 217, 153);
    // The context can be given only at construction, hence g_object_new. The container takes over
    // the view's floating reference, so destroying the window lets go of the view too.
    auto* view = WEBKIT_WEB_VIEW(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "settings", settings, nullptr));
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    gtk_widget_show_all(window);

    Heard heard;
    // The handlers get a pointer to a local, so the view must be gone before this function
    // returns. They are connected before the load so that no early change is missed.
    g_signal_connect(view, "notify::title",
                     G_CALLBACK(+[](WebKitWebView* v, GParamSpec*, Heard* h) {
                         const char* title = webkit_web_view_get_title(v);
                         h->state = QString::fromUtf8(title ? title : "");
                     }),
                     &heard);
    g_signal_connect(view, "notify::is-web-process-responsive",
                     G_CALLBACK(+[](WebKitWebView* v, GParamSpec*, Heard* h) {
                         if (!webkit_web_view_get_is_web_process_responsive(v))
                             h->unresponsive = true;
                     }),
                     &heard);
    g_signal_connect(view, "web-process-terminated",
                     G_CALLBACK(+[](WebKitWebView*, WebKitWebProcessTerminationReason, Heard* h) {
                         h->ended = true;
                     }),
                     &heard);
    webkit_web_view_load_uri(view, scheme.PageFor(movie).toEncoded().constData());

    QElapsedTimer clock;
    clock.start();
    // -1 means not playing yet, since 0 is a possible clock reading.
    qint64 playingSince = -1;
    // Also records the first sight of "playing", from which the play time counts. Seen at 4500 ms,
    // the trial ends at 7500 ms; seen at 59000, it ends at 62000, as the start limit no longer
    // applies. Trouble is tested first and ends the wait at once.
    const auto done = [&] {
        if (heard.state == QLatin1String("hung") || heard.state == QLatin1String("failed") ||
            heard.unresponsive || heard.ended)
            return true;
        if (heard.state == QLatin1String("playing") && playingSince < 0)
            playingSince = clock.elapsed();
        return playingSince >= 0 ? clock.elapsed() - playingSince >= PlayMs
                                 : clock.elapsed() >= StartTimeoutMs;
    };
    // The iteration must not block: with no event due it could sleep past both time limits. The 10
    // ms pause keeps an idle wait from spinning.
    while (!done())
        if (!g_main_context_iteration(nullptr, FALSE))
            g_usleep(10000);

    const int asks = scheme.NetworkAsks();
    // The order settles mixed cases: a movie that asked for the network and then hung is told as
    // hanging, and requests count only if it played to the end.
    if (heard.state == QLatin1String("hung") || heard.unresponsive) {
        trial.outcome = BannerTrial::Outcome::Hangs;
        trial.text = QStringLiteral("hangs: a script of it runs on and on (the player stops it "
                                    "after %1 s; the kiosk gives the banner up after %2 plays)")
                         .arg(BannerScheme::MaxScriptSeconds)
                         .arg(BannerPlayer::MaxTroubles);
    } else if (heard.state == QLatin1String("failed") || heard.ended) {
        trial.outcome = BannerTrial::Outcome::Fails;
        trial.text = heard.ended ? QStringLiteral("fails: its web process ended")
                                 : QStringLiteral("fails: the player cannot play it");
    } else if (playingSince < 0) {
        trial.outcome = BannerTrial::Outcome::Fails;
        trial.text = QStringLiteral("did not start within %1 s").arg(StartTimeoutMs / 1000);
    } else if (asks > 0) {
        trial.outcome = BannerTrial::Outcome::AsksForNetwork;
        trial.text = QStringLiteral("asks for the network: %1 requests in %2 s, all refused "
                                    "(what it loads from there will be missing)")
                         .arg(asks)
                         .arg(PlayMs / 1000);
    } else {
        trial.outcome = BannerTrial::Outcome::Runs;
        trial.text = QStringLiteral("runs (played %1 s off screen)").arg(PlayMs / 1000);
    }
    gtk_widget_destroy(window);
    g_object_unref(settings);
    // Handles what the teardown queued while the context and the scheme still exist.
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    g_object_unref(context);
    return trial;
}
