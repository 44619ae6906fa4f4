// TForm4, Form4: the procedure catalogue, 21 administrative procedures in two columns.
#pragma once

#include "catalogue/CatalogueWindow.h"
#include "ui_ProcedureCatalogue.h"

class TForm4 : public CatalogueWindow, public Ui::TForm4 {
    Q_OBJECT
public:
    explicit TForm4(Platform& platform);
};

extern TForm4* Form4;
