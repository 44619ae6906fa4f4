#include "Unit6.h"

#include "KioskSettings.h"

TForm6* Form6 = nullptr;

namespace Unit6 {
QString NavigateTarget;
} // namespace Unit6

TForm6::TForm6(Platform& platform)
    : KioskForm(platform, QStringLiteral("Form6"), Placement::Maximized, QSize(1024, 768),
                Visibility::Shown) {
    setupUi(this);
    CppWebBrowser1 = platform.browsers.Create(CppWebBrowser1Site);

    // The introduction is loaded before the window first comes to the front.
    Unit6::NavigateTarget = platform_.settings.LocalPage(QStringLiteral("单位简介.htm"));
    CppWebBrowser1->Navigate(Unit6::NavigateTarget);
}
