#pragma once

#include "KioskForm.h"
#include "ui_Unit4.h"

// The procedure catalogue: 21 administrative procedures, each opening its page in the procedure
// window in front of this one.
class TForm4 : public KioskForm, public Ui::TForm4 {
    Q_OBJECT
public:
    explicit TForm4(Platform& platform);

    // Return control: hides this window and uncovers the main menu.
    void SpeedButton1Click();
    void Image1Click();

    // Entries, each opening its page in Form3.
    void SpeedButton8Click();
    void SpeedButton14Click();
    void SpeedButton9Click();
    void SpeedButton13Click();
    void SpeedButton7Click();
    void SpeedButton2Click();
    void SpeedButton4Click();
    void SpeedButton15Click();
    void SpeedButton12Click();
    void SpeedButton3Click();
    void SpeedButton20Click();
    void SpeedButton19Click();
    void SpeedButton21Click();
    void SpeedButton23Click();
    void SpeedButton22Click();
    void SpeedButton24Click();
    void SpeedButton26Click();
    void SpeedButton25Click();
    void SpeedButton10Click();
    void SpeedButton17Click();
    void SpeedButton5Click();
};

extern TForm4* Form4;
