#include "WebKitBrowserFactory.h"

#include "KioskSettings.h"
#include "TCppWebBrowser.h"

#include <QByteArray>

// Built with QT_NO_KEYWORDS: GLib's headers use "signals" as a name.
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

// Memory and painting: the engine renders without compositing (each web process paints into
// shared memory that the view copies). With no GPU, compositing gains nothing and costs about
// half of a web process's memory (measured: 160 -> 79 MiB for one page).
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

void CancelDownload(WebKitWebContext*, WebKitDownload* download, gpointer) {
    // Nothing is ever saved to the kiosk's disk.
    webkit_download_cancel(download);
}

} // namespace

bool StartWebKitPlatform() {
    ClearDebuggingSwitches();
    // Qt draws on X11; GTK must use the same display, whatever else the session offers.
    gdk_set_allowed_backends("x11");
    if (!gtk_init_check(nullptr, nullptr))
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

WebKitBrowserFactory::WebKitBrowserFactory(const KioskSettings& settings) {
    ClearDebuggingSwitches();
    // Nothing a visitor does is stored: cookies, cache and storage live in memory only.
    context_ = webkit_web_context_new_ephemeral();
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
}

WebKitBrowserFactory::~WebKitBrowserFactory() {
    g_clear_object(&settings_);
    g_clear_object(&context_);
}

std::unique_ptr<BrowserControl> WebKitBrowserFactory::Create(QWidget* site) {
    return std::make_unique<TCppWebBrowser>(this, site);
}

WebKitWebView* WebKitBrowserFactory::NewView(WebKitUserContentManager* content) {
    // Related to a live view, a new view shares its web process: one process for the kiosk's
    // windows instead of one each.
    WebKitWebView* related = live_.isEmpty() ? nullptr : live_.first()->View();
    gpointer view = related
                        ? g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", related, "settings",
                                       settings_, "user-content-manager", content, nullptr)
                        : g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_, "settings",
                                       settings_, "user-content-manager", content, nullptr);
    return WEBKIT_WEB_VIEW(view);
}

void WebKitBrowserFactory::ClearBrowsingData() {
    WebKitWebsiteDataManager* data = webkit_web_context_get_website_data_manager(context_);
    webkit_website_data_manager_clear(data, WEBKIT_WEBSITE_DATA_ALL, 0, nullptr, nullptr, nullptr);
    for (TCppWebBrowser* control : std::as_const(live_))
        control->ForgetHistory();
}

void WebKitBrowserFactory::Adopt(TCppWebBrowser* control) {
    live_.append(control);
}

void WebKitBrowserFactory::Forget(TCppWebBrowser* control) {
    live_.removeAll(control);
}
