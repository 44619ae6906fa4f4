/*
 * A notice window that inherits its widgets from the generated form.
 */
#pragma once

#include "KioskForm.h"
#include "ui_Unit27.h"

// The wrong-code notice.
class TForm27 : public KioskForm, public Ui::TForm27 {
    Q_OBJECT
public:
    explicit TForm27(Platform& platform);
};

extern TForm27* Form27;
