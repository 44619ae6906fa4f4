#pragma once

#include <QImage>

// Pictures of the catalogue windows and the operator keypad.

enum class Catalogue { Procedures, Departments };
QImage drawCatalogueBanner(Catalogue catalogue);
QImage drawCatalogueBackground();
QImage drawReturnIcon();
QImage drawKeypadLogo();
