#pragma once

#include "KioskForm.h"
#include "ui_Unit26.h"

// The exit keypad: the operator leaves the kiosk by code.
class TForm26 : public KioskForm, public Ui::TForm26 {
    Q_OBJECT
public:
    explicit TForm26(Platform& platform);
};

extern TForm26* Form26;
