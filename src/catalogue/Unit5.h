#pragma once

#include "KioskForm.h"
#include "ui_Unit5.h"

// The department catalogue: the six departments of the office.
class TForm5 : public KioskForm, public Ui::TForm5 {
    Q_OBJECT
public:
    explicit TForm5(Platform& platform);
};

extern TForm5* Form5;
