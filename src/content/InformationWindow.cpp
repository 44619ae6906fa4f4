#include "content/InformationWindow.h"

#include "core/ContentFiles.h"
#include "core/KioskSettings.h"
#include "platform/BrowserControl.h"

TForm6* Form6 = nullptr;

namespace Unit6 {
QString NavigateTarget;
} // namespace Unit6

TForm6::TForm6(Platform& platform)
    : ContentWindow(platform, QStringLiteral("Form6"), Unit6::NavigateTarget) {
    setupUi(this);
    BuildContentWindow(CppWebBrowser1Site, {SpeedButton1, SpeedButton2, SpeedButton3, SpeedButton4,
                                            SpeedButton5, SpeedButton8});

    // The introduction is loaded before the window first comes to the front.
    Unit6::NavigateTarget =
        platform_.settings.LocalPage(QString::fromUtf8(ContentFiles::IntroductionPage));
    CppWebBrowser1->Navigate(Unit6::NavigateTarget);
}
