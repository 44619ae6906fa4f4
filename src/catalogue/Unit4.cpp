#include "Unit4.h"

TForm4* Form4 = nullptr;

TForm4::TForm4(Platform& platform)
    : KioskForm(platform, QStringLiteral("Form4"), Placement::Maximized, QSize(1024, 768),
                Visibility::Hidden) {
    setupUi(this);
}
