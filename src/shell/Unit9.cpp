#include "Unit9.h"

#include "DisplayMode.h"
#include "Unitr1.h"

TForm9* Form9 = nullptr;

TForm9::TForm9(Platform& platform)
    : KioskForm(platform, QStringLiteral("Form9"), Placement::Centred, QSize(374, 157),
                Visibility::Hidden) {
    setupUi(this);
    setAttribute(Qt::WA_StyledBackground); // the silver ground of the style sheet
    connect(Button1, &QPushButton::clicked, this, &TForm9::Button1Click);
}

void TForm9::FormCreate() {
    SwitchDisplayMode();
}

void TForm9::Button1Click() {
    // "取消": the countdown ends for the rest of the run.
    Form1->Countdown = 110;
    Hide();
    Form1->Timer1->setInterval(60000);
}
