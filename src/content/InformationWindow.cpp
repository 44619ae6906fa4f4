#include "content/InformationWindow.h"

#include "core/ContentFiles.h"
#include "core/KioskSettings.h"
#include "platform/BrowserControl.h"

TForm6* Form6 = nullptr;

TForm6::TForm6(Platform& platform) : ContentWindow(platform, QStringLiteral("Form6")) {
    setupUi(this);
    // The window handles none of its browser's events.
    BuildContentWindow(
        CppWebBrowser1Site, nullptr,
        {SpeedButton1, SpeedButton2, SpeedButton3, SpeedButton4, SpeedButton5, SpeedButton8});

    // The introduction is loaded before the window first comes to the front.
    NavigateTarget =
        platform_.settings.LocalPage(QString::fromUtf8(ContentFiles::IntroductionPage));
    CppWebBrowser1->Navigate(NavigateTarget);
}
