/*
 * Builds the web window and handles the three buttons it has beyond the shared panel. The shared
 * buttons are handed to BuildContentWindow, while the other three are connected here, after
 * setupUi has created them.
 */
#include "content/WebWindow.h"

#include "core/KioskSettings.h"
#include "operator/ExitKeypad.h"
#include "platform/BrowserControl.h"
#include "ui/HandlerBoundary.h"
#include "ui/SpeedButton.h"

TForm2* Form2 = nullptr;

TForm2::TForm2(Platform& platform) : ContentWindow(platform, QStringLiteral("Form2")) {
    setupUi(this);
    // The window hears its browser's events (WebWindowNavigation.cpp).
    BuildContentWindow(
        CppWebBrowser1Site, this,
        {SpeedButton1, SpeedButton2, SpeedButton3, SpeedButton4, SpeedButton5, SpeedButton8});
    ConnectHandler(SpeedButton6, &SpeedButton::Click, this, &TForm2::SpeedButton6Click);
    ConnectHandler(SpeedButton9, &SpeedButton::Click, this, &TForm2::SpeedButton9Click);
    ConnectHandler(SpeedButton12, &SpeedButton::Click, this, &TForm2::SpeedButton12Click);
}

void TForm2::SpeedButton6Click() {
    CppWebBrowser1->GoBack();
}

// Form26 is used without a check, so it must be set before this button can be touched.
void TForm2::SpeedButton9Click() {
    Form26->OpenEmpty();
}

void TForm2::SpeedButton12Click() {
    // The window is in front already: nothing to show, nothing to click.
    NavigateTarget = platform_.settings.NewsPortalUrl;
    // This load passes through CppWebBrowser1BeforeNavigate2 too, so the link policy can cancel
    // it.
    CppWebBrowser1->Navigate(NavigateTarget);
}
