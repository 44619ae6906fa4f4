/*
 * Lays out the Form4 catalogue, then lets the base connect its buttons.
 */
#include "catalogue/ProcedureCatalogue.h"

TForm4* Form4 = nullptr;

TForm4::TForm4(Platform& platform)
    : CatalogueWindow(platform, QStringLiteral("Form4"), ContentFiles::ProcedureCatalogueEntries) {
    setupUi(this);
    BuildCatalogue(SpeedButton1, Image1);
}
