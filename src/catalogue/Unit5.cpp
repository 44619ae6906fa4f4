#include "Unit5.h"

TForm5* Form5 = nullptr;

TForm5::TForm5(Platform& platform)
    : KioskForm(platform, QStringLiteral("Form5"), Placement::Maximized, QSize(1024, 768),
                Visibility::Hidden) {
    setupUi(this);
}
