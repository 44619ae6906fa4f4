// TForm3, Form3: the procedure content window, the pages of the catalogue entries.
#pragma once

#include "content/ContentWindow.h"
#include "ui_ProcedureWindow.h"

class TForm3 : public ContentWindow, public Ui::TForm3 {
    Q_OBJECT
public:
    explicit TForm3(Platform& platform);
};

extern TForm3* Form3;
