#include "Unit3.h"

TForm3* Form3 = nullptr;

namespace Unit3 {
QString NavigateTarget;
} // namespace Unit3

TForm3::TForm3(Platform& platform)
    : KioskForm(platform, QStringLiteral("Form3"), Placement::Maximized, QSize(1024, 768),
                Visibility::Shown) {
    setupUi(this);
    CppWebBrowser1 = platform.browsers.Create(CppWebBrowser1Site);
}
