#include "Unit2.h"

#include "Unit26.h"

TForm2* Form2 = nullptr;

namespace Unit2 {
QString NavigateTarget;
} // namespace Unit2

TForm2::TForm2(Platform& platform)
    : KioskForm(platform, QStringLiteral("Form2"), Placement::Maximized, QSize(1024, 768),
                Visibility::Shown) {
    setupUi(this);
    CppWebBrowser1 = platform.browsers.Create(CppWebBrowser1Site);
    ConnectBrowserEvents();
}

void TForm2::SpeedButton9Click() {
    Form26->EnteredCode.clear();
    Form26->Label1->setText(QString());
    Form26->ShowInFront();
}
