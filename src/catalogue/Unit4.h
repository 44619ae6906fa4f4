#pragma once

#include "KioskForm.h"
#include "ui_Unit4.h"

// The procedure catalogue: 21 administrative procedures.
class TForm4 : public KioskForm, public Ui::TForm4 {
    Q_OBJECT
public:
    explicit TForm4(Platform& platform);
};

extern TForm4* Form4;
