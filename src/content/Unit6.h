#pragma once

#include "KioskForm.h"
#include "ui_Unit6.h"

#include <QString>

#include <memory>

// The information content window: the introduction and the department functions.
class TForm6 : public KioskForm, public Ui::TForm6 {
    Q_OBJECT
public:
    explicit TForm6(Platform& platform);

    std::unique_ptr<BrowserControl> CppWebBrowser1;
};

namespace Unit6 {
// The address of the window's latest own navigation.
extern QString NavigateTarget;
} // namespace Unit6

extern TForm6* Form6;
