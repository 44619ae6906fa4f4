#pragma once

#include "KioskForm.h"
#include "ui_Unit3.h"

#include <QString>

#include <memory>

// The procedure content window: the pages of the catalogue entries.
class TForm3 : public KioskForm, public Ui::TForm3 {
    Q_OBJECT
public:
    explicit TForm3(Platform& platform);

    std::unique_ptr<BrowserControl> CppWebBrowser1;
};

namespace Unit3 {
// The address of the window's latest own navigation.
extern QString NavigateTarget;
} // namespace Unit3

extern TForm3* Form3;
