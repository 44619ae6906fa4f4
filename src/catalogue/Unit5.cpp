/*
 * Runs a menu of six pages. The constructor builds the layout and wires the controls; each entry
 * handler gets a local page address from the settings and passes it to OpenPage, which loads it in
 * Form3 and brings that window forward. This window is not hidden on the way. Form3 must exist
 * before an entry is touched, since OpenPage reads its browser through the pointer.
 */
#include "Unit5.h"

#include "ClickFilter.h"

#include "KioskSettings.h"
#include "OpenPage.h"
#include "Unit3.h"

TForm5* Form5 = nullptr;

TForm5::TForm5(Platform& platform)
    : KioskForm(platform, QStringLiteral("Form5"), Placement::Maximized, QSize(1024, 768),
                Visibility::Hidden) {
    // Creates the buttons and the picture, so it has to run before the connections below use them.
    setupUi(this);
    // A QWidget subclass paints the background of its style sheet only when asked to; the
    // window colour shows around the pictures.
    setAttribute(Qt::WA_StyledBackground);
    connect(SpeedButton1, &SpeedButton::Click, this, &TForm5::SpeedButton1Click);
    // A picture has no click signal of its own.
    ConnectClick(Image1, [this] { Image1Click(); });
    connect(SpeedButton4, &SpeedButton::Click, this, &TForm5::SpeedButton4Click);
    connect(SpeedButton2, &SpeedButton::Click, this, &TForm5::SpeedButton2Click);
    connect(SpeedButton3, &SpeedButton::Click, this, &TForm5::SpeedButton3Click);
    connect(SpeedButton5, &SpeedButton::Click, this, &TForm5::SpeedButton5Click);
    connect(SpeedButton6, &SpeedButton::Click, this, &TForm5::SpeedButton6Click);
    connect(SpeedButton7, &SpeedButton::Click, this, &TForm5::SpeedButton7Click);
}

void TForm5::SpeedButton1Click() {
    Hide();
}

void TForm5::Image1Click() {
    Hide();
}

// Button and page numbers do not run in step: SpeedButton4 opens jzm1.htm, while SpeedButton5
// opens jzm4.htm.
void TForm5::SpeedButton4Click() {
    OpenPage(Form3, platform_.settings.LocalPage(QStringLiteral("jzm1.htm")));
}

void TForm5::SpeedButton2Click() {
    OpenPage(Form3, platform_.settings.LocalPage(QStringLiteral("jzm2.htm")));
}

void TForm5::SpeedButton3Click() {
    OpenPage(Form3, platform_.settings.LocalPage(QStringLiteral("jzm3.htm")));
}

void TForm5::SpeedButton5Click() {
    OpenPage(Form3, platform_.settings.LocalPage(QStringLiteral("jzm4.htm")));
}

void TForm5::SpeedButton6Click() {
    OpenPage(Form3, platform_.settings.LocalPage(QStringLiteral("jzm5.htm")));
}

void TForm5::SpeedButton7Click() {
    OpenPage(Form3, platform_.settings.LocalPage(QStringLiteral("jzm6.htm")));
}
