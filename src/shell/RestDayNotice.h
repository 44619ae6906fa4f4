// TForm9, Form9: the rest-day notice. Counts down to the shutdown on a weekend, unless
// cancelled; its creation switches the display to the size the layouts are drawn for.
#pragma once

#include "ui/KioskForm.h"
#include "ui_RestDayNotice.h"

class TForm9 : public KioskForm, public Ui::TForm9 {
    Q_OBJECT
public:
    explicit TForm9(Platform& platform);
    void FormCreate() override;

    void Button1Click();
};

extern TForm9* Form9;
