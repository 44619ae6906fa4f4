#include "platform/webkit/WebKitBrowserFactory.h"

#include "core/KioskSettings.h"
#include "core/OperatorLog.h"
#include "core/UnreachableSite.h"
#include "platform/webkit/BannerScheme.h"
#include "platform/webkit/WebKitBrowserControl.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QTimer>

#include <utility>

#include <memory>

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace {

// Environment variables that would open GTK's inspector, the engine's remote inspector, put
// foreign code into the web processes or switch their sandbox off. The engine reads them when
// its first context is made; GTK reads GTK_DEBUG in gtk_init.
constexpr const char* DebuggingSwitches[] = {
    "GTK_DEBUG",
    "WEBKIT_INSPECTOR_SERVER",
    "WEBKIT_INSPECTOR_HTTP_SERVER",
    "WEBKIT_INJECTED_BUNDLE_PATH",
    "WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS",
};

void ClearDebuggingSwitches() {
    for (const char* name : DebuggingSwitches)
        qunsetenv(name);
}

// Memory and painting: the engine renders without compositing (the web process paints into
// shared memory that the view copies). On a machine with no GPU, compositing made the web
// process of the kiosk's views several times larger and its pages slower to show (the README's
// bench section has the figures).
constexpr WebKitHardwareAccelerationPolicy Acceleration = WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER;

WebKitSettings* KioskEngineSettings(const KioskSettings& kiosk) {
    WebKitSettings* s = webkit_settings_new();
    // No inspector, whatever a page or a key press asks for.
    webkit_settings_set_enable_developer_extras(s, FALSE);
    // window.open must reach the control (which never opens a window) without a gesture.
    webkit_settings_set_javascript_can_open_windows_automatically(s, TRUE);
    webkit_settings_set_javascript_can_access_clipboard(s, FALSE);
    webkit_settings_set_enable_fullscreen(s, FALSE);
    webkit_settings_set_enable_media_stream(s, FALSE);
    webkit_settings_set_enable_webrtc(s, FALSE);
    webkit_settings_set_enable_back_forward_navigation_gestures(s, FALSE);
    webkit_settings_set_enable_spatial_navigation(s, FALSE);
    webkit_settings_set_allow_file_access_from_file_urls(s, FALSE);
    webkit_settings_set_allow_universal_access_from_file_urls(s, FALSE);
    webkit_settings_set_hardware_acceleration_policy(s, Acceleration);
    // An office's older pages name no encoding; they were written in this one.
    webkit_settings_set_default_charset(s, kiosk.ContentEncoding.toLatin1().constData());
    return s;
}

// The office's proxy when the settings name one; otherwise the system's, which on Debian is
// the http_proxy, https_proxy and no_proxy variables of the environment (read by GLib's
// resolver), and no proxy without them.
void ApplyProxy(WebKitWebsiteDataManager* data, const KioskSettings& kiosk) {
    if (kiosk.ProxyUrl.isEmpty()) {
        webkit_website_data_manager_set_network_proxy_settings(
            data, WEBKIT_NETWORK_PROXY_MODE_DEFAULT, nullptr);
        return;
    }
    WebKitNetworkProxySettings* proxy =
        webkit_network_proxy_settings_new(kiosk.ProxyUrl.toUtf8().constData(), nullptr);
    webkit_website_data_manager_set_network_proxy_settings(data, WEBKIT_NETWORK_PROXY_MODE_CUSTOM,
                                                           proxy);
    webkit_network_proxy_settings_free(proxy);
}

constexpr int ClearTimeoutMs = 5000;

// The web process's memory ceiling. The engine sets none by default: a runaway page grows until
// the kernel's OOM killer chooses what dies, the kiosk or the X server as likely as the page. A
// kiosk PC has 4 GB, shared by X, the kiosk, the engine's network process, the one web process
// of the pages and the banner's own (their sizes are in the README's bench section): one beyond
// 1 GiB is ended, and its views come back as after a crash. The kiosk looks at each web process
// every second (WebProcessMemoryWatch), so that a page that allocates quickly is caught soon.
// The engine's own look reads the whole of /proc/self/smaps in the web process, tens of
// milliseconds of CPU each time: it looks every 30 s, a backstop with the same ceiling, and
// releases caches from a third of it on.
constexpr unsigned WebProcessMemoryLimitMiB = 1024;
constexpr double WebProcessKillAt = 1.0;
constexpr double WebProcessMemoryPollSeconds = 30.0;

// The engine's UI process would set up OpenGL through EGL when the context is made, to learn
// whether pages could be composited on the GPU: on a machine without one that loads Mesa's
// software driver and LLVM, a large part of the start. The kiosk never
// composites (hardware acceleration is off), so the UI process is shown no EGL driver while the
// context is made. The web process, started later, has the environment as it was: it needs EGL
// to start at all.
class NoEglDriverForTheUiProcess {
public:
    NoEglDriverForTheUiProcess() : had_(qEnvironmentVariableIsSet(Name)), value_(qgetenv(Name)) {
        qputenv(Name, "/nonexistent/egl_vendor.json");
    }
    ~NoEglDriverForTheUiProcess() {
        if (had_)
            qputenv(Name, value_);
        else
            qunsetenv(Name);
    }
    NoEglDriverForTheUiProcess(const NoEglDriverForTheUiProcess&) = delete;
    NoEglDriverForTheUiProcess& operator=(const NoEglDriverForTheUiProcess&) = delete;

private:
    static constexpr const char* Name = "__EGL_VENDOR_LIBRARY_FILENAMES";
    bool had_;
    QByteArray value_;
};

WebKitWebContext* NewEphemeralContext() {
    const NoEglDriverForTheUiProcess noEgl;
    WebKitMemoryPressureSettings* memory = webkit_memory_pressure_settings_new();
    webkit_memory_pressure_settings_set_memory_limit(memory, WebProcessMemoryLimitMiB);
    webkit_memory_pressure_settings_set_kill_threshold(memory, WebProcessKillAt);
    webkit_memory_pressure_settings_set_poll_interval(memory, WebProcessMemoryPollSeconds);
    WebKitWebsiteDataManager* data = webkit_website_data_manager_new_ephemeral();
    auto* context =
        WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", data,
                                        "memory-pressure-settings", memory, nullptr));
    g_object_unref(data);
    webkit_memory_pressure_settings_free(memory);
    return context;
}

void CancelDownload(WebKitWebContext*, WebKitDownload* download, gpointer) {
    // Nothing is ever saved to the kiosk's disk.
    webkit_download_cancel(download);
}

} // namespace

bool StartWebKitPlatform() {
    ClearDebuggingSwitches();
    // Nothing of GTK's draws with OpenGL here (the views are painted without compositing), yet
    // GDK would set up OpenGL to choose its visuals, which makes gtk_init slow with software
    // OpenGL.
    qputenv("GDK_GL", "disable");
    // With no accessibility bus to talk to (a kiosk session has none), GTK's bridge is work for
    // nobody, at gtk_init.
    if (!qEnvironmentVariableIsSet("AT_SPI_BUS_ADDRESS") &&
        !qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"))
        qputenv("NO_AT_BRIDGE", "1");
    // Touches reach the views as X's pointer emulation makes them: the press, motion and
    // release of the left button, with the pointer moved to the finger. With XInput 2, GTK
    // would take touch sequences on the views' windows instead, and the engine would make of
    // them what a touch browser does (pinch zoom, long-press, selection handles) while the
    // pointer stays where it was. GDK reads this when it opens the display, in gtk_init; Qt's
    // own windows keep Qt's touch handling.
    qputenv("GDK_CORE_DEVICE_EVENTS", "1");
    // Qt draws on X11; GTK must use the same display, whatever else the session offers.
    gdk_set_allowed_backends("x11");
    const bool ok = gtk_init_check(nullptr, nullptr);
    // The rule is the kiosk's own: what it starts chooses for itself.
    qunsetenv("GDK_CORE_DEVICE_EVENTS");
    if (!ok)
        return false;
    // A middle click pastes nothing anywhere (the views swallow it as well): the X selection
    // holds what an earlier visitor selected.
    g_object_set(gtk_settings_get_default(), "gtk-enable-primary-paste", FALSE, nullptr);
    // GDK ends the process at the first X error it did not expect. With the views' windows
    // inside Qt's, Qt may destroy a window that GDK still has requests under way for (the
    // kiosk's windows at exit); like Qt, the kiosk goes on. A trap that is never popped takes
    // every error that no narrower trap of GDK's own takes.
    gdk_x11_display_error_trap_push(gdk_display_get_default());
    return true;
}

WebKitBrowserFactory::WebKitBrowserFactory(const KioskSettings& settings)
    : kiosk_(settings), memoryWatch_(qint64(WebProcessMemoryLimitMiB) * 1024 * 1024),
      unreachable_(std::make_shared<UnreachableSiteLog>()) {
    ClearDebuggingSwitches();
    // Nothing a visitor does is stored: cookies, cache and storage live in memory only.
    context_ = NewEphemeralContext();
    // A page that breaks out of the engine's renderer still meets a sandbox.
    webkit_web_context_set_sandbox_enabled(context_, TRUE);
    webkit_web_context_set_spell_checking_enabled(context_, FALSE);
    webkit_web_context_set_automation_allowed(context_, FALSE);
    WebKitWebsiteDataManager* data = webkit_web_context_get_website_data_manager(context_);
    // A visitor can do nothing about a bad certificate: the page is refused, never offered.
    webkit_website_data_manager_set_tls_errors_policy(data, WEBKIT_TLS_ERRORS_POLICY_FAIL);
    ApplyProxy(data, settings);
    g_signal_connect(context_, "download-started", G_CALLBACK(CancelDownload), nullptr);
    settings_ = KioskEngineSettings(settings);
    // The banner's movie plays from the kiosk's own scheme, with the Flash player installed
    // beside the kiosk.
    banners_ = std::make_unique<BannerScheme>(
        context_, QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("ruffle")));
    banners_->othersLoading = [this] {
        for (WebKitBrowserControl* control : std::as_const(live_))
            if (!control->BannerShown() && webkit_web_view_is_loading(control->View()))
                return true;
        return false;
    };

    // A page may make its web process take all the memory the session may have (a ceiling
    // looked at once a second is no bound): that process goes first, not X or the kiosk. From
    // now on the kiosk looks at its memory.
    sandboxWatch_.OnSandboxed([this](qint64 pid) {
        FirstForTheOomKiller(pid);
        memoryWatch_.Watch(pid);
    });
    memoryWatch_.ServeContext(context_);
    // Told just before the engine starts a web process; the process is looked at once it runs.
    g_signal_connect(context_, "initialize-web-extensions",
                     G_CALLBACK(+[](WebKitWebContext*, WebKitBrowserFactory* self) {
                         self->sandboxWatch_.ProcessStarting();
                     }),
                     this);

    // The web process starts now, while the kiosk builds its windows, instead of with the
    // first page: a view that shows nothing and that the first control's view is related to.
    first_ = WEBKIT_WEB_VIEW(g_object_ref_sink(g_object_new(
        WEBKIT_TYPE_WEB_VIEW, "web-context", context_, "settings", settings_, nullptr)));
    webkit_web_view_load_uri(first_, "about:blank");
}

void WebKitBrowserFactory::SetFlashPlayerDir(const QString& dir) {
    banners_->SetPlayerDir(dir);
}

void WebKitBrowserFactory::OnUnsandboxedWebProcess(std::function<void()> handler) {
    sandboxWatch_.OnUnsandboxed(std::move(handler));
}

WebKitBrowserFactory::~WebKitBrowserFactory() {
    g_signal_handlers_disconnect_by_data(context_, this);
    memoryWatch_.LeaveContext(context_);
    gtk_widget_destroy(GTK_WIDGET(first_));
    g_clear_object(&first_);
    g_clear_object(&settings_);
    g_clear_object(&context_);
}

std::unique_ptr<BrowserControl> WebKitBrowserFactory::Create(QWidget* site, BrowserEvents* events) {
    auto control = std::make_unique<WebKitBrowserControl>(
        [this](WebKitUserContentManager* content, WebKitBrowserControl::ViewProcess process) {
            return NewView(content, process);
        },
        kiosk_, unreachable_, site, events, banners_.get());
    WebKitBrowserControl* made = control.get();
    live_.append(made);
    QObject::connect(made, &QObject::destroyed, &hearing_, [this, made] { live_.removeAll(made); });
    return control;
}

WebKitWebView* WebKitBrowserFactory::NewView(WebKitUserContentManager* content,
                                             WebKitBrowserControl::ViewProcess process) {
    // A view related to none has a web process of its own.
    if (process == WebKitBrowserControl::ViewProcess::Own)
        return WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_,
                                            "settings", settings_, "user-content-manager", content,
                                            nullptr));
    // Related to a live view, a new view shares its web process: one process for the kiosk's
    // windows instead of one each.
    WebKitWebView* related = first_;
    for (WebKitBrowserControl* control : std::as_const(live_))
        if (control->Process() == WebKitBrowserControl::ViewProcess::Shared) {
            related = control->View();
            break;
        }
    return WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", related, "settings",
                                        settings_, "user-content-manager", content, nullptr));
}

void WebKitBrowserFactory::ClearBrowsingData() {
    // Ephemeral as the context is, it keeps everything for as long as the kiosk runs. The
    // engine clears in its other processes; the next page waits until it has (briefly, and
    // with no touch taken meanwhile). A page's box holds the web process until it is
    // answered, and so would hold the clearing: the pages are let go first.
    for (WebKitBrowserControl* control : std::as_const(live_))
        control->ReleasePage();
    auto cleared = std::make_shared<bool>(false);
    webkit_website_data_manager_clear(
        webkit_web_context_get_website_data_manager(context_), WEBKIT_WEBSITE_DATA_ALL, 0, nullptr,
        +[](GObject* manager, GAsyncResult* result, gpointer data) {
            const std::unique_ptr<std::shared_ptr<bool>> flag(
                static_cast<std::shared_ptr<bool>*>(data));
            if (!webkit_website_data_manager_clear_finish(WEBKIT_WEBSITE_DATA_MANAGER(manager),
                                                          result, nullptr))
                WriteOperatorLog(QStringLiteral("the engine could not clear its site data"));
            **flag = true;
        },
        new std::shared_ptr<bool>(cleared));
    QDeadlineTimer deadline(ClearTimeoutMs);
    while (!*cleared && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 50);
    if (!*cleared)
        WriteOperatorLog(QStringLiteral("the engine did not finish clearing its site data"));
    for (WebKitBrowserControl* control : std::as_const(live_))
        control->StartAfresh();
}
