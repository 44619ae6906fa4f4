#include "DepartmentCatalogue.h"

TForm5* Form5 = nullptr;

namespace {
const CatalogueWindow::Entry DepartmentEntries[] = {
    {"SpeedButton4", "jzm1.htm"}, {"SpeedButton2", "jzm2.htm"}, {"SpeedButton3", "jzm3.htm"},
    {"SpeedButton5", "jzm4.htm"}, {"SpeedButton6", "jzm5.htm"}, {"SpeedButton7", "jzm6.htm"},
};
} // namespace

TForm5::TForm5(Platform& platform)
    : CatalogueWindow(platform, QStringLiteral("Form5"), DepartmentEntries) {
    setupUi(this);
    BuildCatalogue(SpeedButton1, Image1);
}
