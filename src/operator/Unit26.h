#pragma once

#include "KioskForm.h"
#include "ui_Unit26.h"

#include <QString>

// The exit keypad: the operator leaves the kiosk by code.
class TForm26 : public KioskForm, public Ui::TForm26 {
    Q_OBJECT
public:
    explicit TForm26(Platform& platform);

    // The digits entered since the keypad was last opened.
    QString EnteredCode;
};

extern TForm26* Form26;
