#pragma once

#include "KioskForm.h"
#include "ui_Unit5.h"

// The department catalogue: the six departments of the office, each opening its page in the
// procedure window in front of this one.
class TForm5 : public KioskForm, public Ui::TForm5 {
    Q_OBJECT
public:
    explicit TForm5(Platform& platform);

    // Return control: hides this window and uncovers the main menu.
    void SpeedButton1Click();
    void Image1Click();

    // Entries, each opening its page in Form3.
    void SpeedButton4Click();
    void SpeedButton2Click();
    void SpeedButton3Click();
    void SpeedButton5Click();
    void SpeedButton6Click();
    void SpeedButton7Click();
};

extern TForm5* Form5;
