// TForm6, Form6: the information content window, the introduction and the department functions.
#pragma once

#include "content/ContentWindow.h"
#include "ui_InformationWindow.h"

class TForm6 : public ContentWindow, public Ui::TForm6 {
    Q_OBJECT
public:
    explicit TForm6(Platform& platform);
};

extern TForm6* Form6;
