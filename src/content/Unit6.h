#pragma once

#include "KioskForm.h"
#include "ui_Unit6.h"

#include <QString>
#include <QTimer>

#include <memory>

// The information content window: the introduction and the department functions.
class TForm6 : public KioskForm, public Ui::TForm6 {
    Q_OBJECT
public:
    explicit TForm6(Platform& platform);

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

namespace Unit6 {
// The address of the window's latest own navigation.
extern QString NavigateTarget;
} // namespace Unit6

extern TForm6* Form6;
