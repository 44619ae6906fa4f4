/*
 * Lays out the Form5 catalogue, then lets the base connect its buttons.
 */
#include "catalogue/DepartmentCatalogue.h"

TForm5* Form5 = nullptr;

TForm5::TForm5(Platform& platform)
    : CatalogueWindow(platform, QStringLiteral("Form5"), ContentFiles::DepartmentCatalogueEntries) {
    setupUi(this);
    BuildCatalogue(SpeedButton1, Image1);
}
