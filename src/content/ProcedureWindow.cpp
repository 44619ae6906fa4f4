#include "content/ProcedureWindow.h"

TForm3* Form3 = nullptr;

namespace Unit3 {
QString NavigateTarget;
} // namespace Unit3

TForm3::TForm3(Platform& platform)
    : ContentWindow(platform, QStringLiteral("Form3"), Unit3::NavigateTarget) {
    setupUi(this);
    BuildContentWindow(CppWebBrowser1Site, {SpeedButton1, SpeedButton2, SpeedButton3, SpeedButton4,
                                            SpeedButton5, SpeedButton8});
}
