#include "shell/RestDayNotice.h"

#include "shell/MainMenuWindow.h"
#include "ui/HandlerBoundary.h"

TForm9* Form9 = nullptr;

TForm9::TForm9(Platform& platform)
    : KioskForm(platform, QStringLiteral("Form9"), Placement::Centred, QSize(374, 157),
                Visibility::Hidden) {
    setupUi(this);
    setAttribute(Qt::WA_StyledBackground); // the silver ground of the style sheet
    ConnectHandler(Button1, &QPushButton::clicked, this, &TForm9::Button1Click);
    // The main menu, created first, runs the scheduler that writes and shows this notice.
    if (Form1) {
        connect(Form1, &TForm1::RestDayCountdownWritten, Label2, &QLabel::setText);
        ConnectHandler(Form1, &TForm1::RestDayNoticeDue, this, &KioskForm::ShowInFront);
    }
}

void TForm9::FormCreate() {
    // The size found is kept in the main menu, which the exit paths read it from.
    if (Form1)
        Form1->SwitchToLayoutSize();
}

void TForm9::Button1Click() {
    // "取消": the countdown ends for the rest of the run.
    Form1->CancelRestDayCountdown();
    Hide();
}
