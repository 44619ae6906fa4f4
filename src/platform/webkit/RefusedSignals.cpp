#include "platform/webkit/RefusedSignals.h"

#include <webkit2/webkit2.h>

namespace {

gboolean Refuse(WebKitWebView*, gpointer) {
    return TRUE;
}

gboolean RefuseWithArgument(WebKitWebView*, gpointer, gpointer) {
    return TRUE;
}

gboolean NoContextMenu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*,
                       gpointer) {
    // Right click and touch long-press alike: no menu (back, reload, save, inspect...).
    return TRUE;
}

gboolean NoFile(WebKitWebView*, WebKitFileChooserRequest* request, gpointer) {
    // The kiosk's disk is not the visitor's: an upload field gets no file.
    webkit_file_chooser_request_cancel(request);
    return TRUE;
}

gboolean NoPermission(WebKitWebView*, WebKitPermissionRequest* request, gpointer) {
    // Location, camera, microphone, notifications, pointer lock, clipboard, storage access:
    // asked anew each time and never granted.
    webkit_permission_request_deny(request);
    return TRUE;
}

gboolean PermissionDenied(WebKitWebView*, WebKitPermissionStateQuery* query, gpointer) {
    webkit_permission_state_query_finish(query, WEBKIT_PERMISSION_STATE_DENIED);
    return TRUE;
}

gboolean NoColourChooser(WebKitWebView*, WebKitColorChooserRequest* request, gpointer) {
    webkit_color_chooser_request_cancel(request);
    return TRUE;
}

gboolean NoPassword(WebKitWebView*, WebKitAuthenticationRequest* request, gpointer) {
    // No keyboard and a public screen: a page behind a password stays closed.
    webkit_authentication_request_cancel(request);
    return TRUE;
}

gboolean NoTooltip(GtkWidget* view, gint, gint, gboolean, GtkTooltip*, gpointer) {
    // A page's title text as a tooltip is a window of its own that can cover the kiosk's own
    // buttons (a title of sixty lines does): none is shown. The view's own handler runs after
    // this one, so the emission ends here.
    g_signal_stop_emission_by_name(view, "query-tooltip");
    return FALSE;
}

struct RefusedSignal {
    const char* name;
    GCallback handler;
};

const RefusedSignal Refused[] = {
    {"context-menu", G_CALLBACK(NoContextMenu)},
    {"run-file-chooser", G_CALLBACK(NoFile)},
    {"permission-request", G_CALLBACK(NoPermission)},
    {"query-permission-state", G_CALLBACK(PermissionDenied)},
    {"run-color-chooser", G_CALLBACK(NoColourChooser)},
    {"authenticate", G_CALLBACK(NoPassword)},
    // window.print() and full screen: nothing opens, nothing covers the kiosk.
    {"print", G_CALLBACK(RefuseWithArgument)},
    {"enter-fullscreen", G_CALLBACK(Refuse)},
    {"show-notification", G_CALLBACK(RefuseWithArgument)},
    {"query-tooltip", G_CALLBACK(NoTooltip)},
};

} // namespace

void RefuseWhatPagesAsk(WebKitWebView* view) {
    for (const RefusedSignal& signal : Refused)
        g_signal_connect(view, signal.name, signal.handler, nullptr);
}
