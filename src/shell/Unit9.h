#pragma once

#include "KioskForm.h"
#include "ui_Unit9.h"

// The rest-day notice: counts down to the shutdown on a weekend, unless cancelled.
class TForm9 : public KioskForm, public Ui::TForm9 {
    Q_OBJECT
public:
    explicit TForm9(Platform& platform);
    void FormCreate() override;

    void Button1Click();
};

extern TForm9* Form9;
