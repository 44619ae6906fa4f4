// TForm6, Form6: the information content window, the introduction and the department functions.
#pragma once

#include "content/ContentWindow.h"
#include "ui_InformationWindow.h"

#include <QString>

class TForm6 : public ContentWindow, public Ui::TForm6 {
    Q_OBJECT
public:
    explicit TForm6(Platform& platform);
};

namespace Unit6 {
// The address of the window's latest own navigation.
extern QString NavigateTarget;
} // namespace Unit6

extern TForm6* Form6;
