#pragma once

#include "KioskForm.h"
#include "ui_Unit3.h"

#include <QString>
#include <QTimer>

#include <memory>

// The procedure content window: the pages of the catalogue entries.
class TForm3 : public KioskForm, public Ui::TForm3 {
    Q_OBJECT
public:
    explicit TForm3(Platform& platform);

    std::unique_ptr<BrowserControl> CppWebBrowser1;
    QTimer* Timer1; // gives SpeedButton8 its resting glyph back
    QTimer* Timer2; // repeats Page Up while SpeedButton2 is held
    QTimer* Timer3; // repeats Page Down while SpeedButton3 is held

    // Side panel.
    void SpeedButton1Click(); // home
    void SpeedButton2MouseDown();
    void SpeedButton2MouseUp();
    void Timer2Timer();
    void SpeedButton3MouseDown();
    void SpeedButton3MouseUp();
    void Timer3Timer();
    void SpeedButton4Click(); // line up
    void SpeedButton5Click(); // line down
    void SpeedButton8Click(); // auto-scroll
    void Timer1Timer();
};

namespace Unit3 {
// The address of the window's latest own navigation.
extern QString NavigateTarget;
} // namespace Unit3

extern TForm3* Form3;
