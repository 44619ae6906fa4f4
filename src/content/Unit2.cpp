#include "Unit2.h"

TForm2* Form2 = nullptr;

namespace Unit2 {
QString NavigateTarget;
} // namespace Unit2

TForm2::TForm2(Platform& platform)
    : KioskForm(platform, QStringLiteral("Form2"), Placement::Maximized, QSize(1024, 768),
                Visibility::Shown) {
    setupUi(this);
    CppWebBrowser1 = platform.browsers.Create(CppWebBrowser1Site);
}
