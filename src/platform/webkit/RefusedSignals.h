#pragma once

typedef struct _WebKitWebView WebKitWebView;

// What a page may ask of the machine and always gets no: a menu, files, devices, permissions,
// colours, passwords, the printer, the whole screen, the desktop's notifications, a tooltip
// over the kiosk's own buttons. Connected
// once to each new view.
void RefuseWhatPagesAsk(WebKitWebView* view);
