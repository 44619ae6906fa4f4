#include "content/ProcedureWindow.h"

TForm3* Form3 = nullptr;

TForm3::TForm3(Platform& platform) : ContentWindow(platform, QStringLiteral("Form3")) {
    setupUi(this);
    // The window handles none of its browser's events.
    BuildContentWindow(
        CppWebBrowser1Site, nullptr,
        {SpeedButton1, SpeedButton2, SpeedButton3, SpeedButton4, SpeedButton5, SpeedButton8});
}
