#pragma once

#include "KioskForm.h"
#include "ui_Unit2.h"

#include <QString>

#include <memory>

// The web content window: the government sites, filtered by the link policy.
class TForm2 : public KioskForm, public Ui::TForm2 {
    Q_OBJECT
public:
    explicit TForm2(Platform& platform);

    std::unique_ptr<BrowserControl> CppWebBrowser1;
};

namespace Unit2 {
// The address of the window's latest own navigation.
extern QString NavigateTarget;
} // namespace Unit2

extern TForm2* Form2;
