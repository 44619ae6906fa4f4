// TForm27, Form27: the wrong-code notice. Nothing in the kiosk shows it; touching it hides it.
#pragma once

#include "ui/KioskForm.h"
#include "ui_OperatorNotice.h"

class TForm27 : public KioskForm, public Ui::TForm27 {
    Q_OBJECT
public:
    explicit TForm27(Platform& platform);

    void Panel1Click();
};

extern TForm27* Form27;
