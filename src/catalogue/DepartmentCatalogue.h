// TForm5, Form5: the department catalogue, the six departments of the office in one column.
#pragma once

#include "catalogue/CatalogueWindow.h"
#include "ui_DepartmentCatalogue.h"

class TForm5 : public CatalogueWindow, public Ui::TForm5 {
    Q_OBJECT
public:
    explicit TForm5(Platform& platform);
};

extern TForm5* Form5;
