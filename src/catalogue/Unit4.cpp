/*
 * Runs a catalogue window in which each of 21 buttons opens one fixed local page in Form3. The
 * constructor lays out the controls and connects every button to a handler of its own, which turns
 * a file name into a page address through the settings and passes it to OpenPage. No entry handler
 * hides the catalogue, so it is still there when Form3 goes away. Only the return button and the
 * picture hide it.
 */
#include "Unit4.h"

#include "ClickFilter.h"

#include "KioskSettings.h"
#include "OpenPage.h"
#include "Unit3.h"

// The constructor does not set this pointer; the code that creates the window has to.
TForm4* Form4 = nullptr;

TForm4::TForm4(Platform& platform)
    : KioskForm(platform, QStringLiteral("Form4"), Placement::Maximized, QSize(1024, 768),
                Visibility::Hidden) {
    // Creates the button and picture members, so it must come before the connections below use
    // them.
    setupUi(this);
    // A QWidget subclass paints the background of its style sheet only when asked to; the
    // window colour shows around the pictures.
    setAttribute(Qt::WA_StyledBackground);
    // The return button and the picture have the same effect, so a touch on either one leaves the
    // catalogue.
    connect(SpeedButton1, &SpeedButton::Click, this, &TForm4::SpeedButton1Click);
    // A picture has no click signal of its own.
    ConnectClick(Image1, [this] { Image1Click(); });
    // The entries run from here to SpeedButton5, not in number order. The numbers 6, 11, 16 and 18
    // have no entry, so match a button to its page by its handler, not by counting.
    connect(SpeedButton8, &SpeedButton::Click, this, &TForm4::SpeedButton8Click);
    connect(SpeedButton14, &SpeedButton::Click, this, &TForm4::SpeedButton14Click);
    connect(SpeedButton9, &SpeedButton::Click, this, &TForm4::SpeedButton9Click);
    connect(SpeedButton13, &SpeedButton::Click, this, &TForm4::SpeedButton13Click);
    connect(SpeedButton7, &SpeedButton::Click, this, &TForm4::SpeedButton7Click);
    connect(SpeedButton2, &SpeedButton::Click, this, &TForm4::SpeedButton2Click);
    connect(SpeedButton4, &SpeedButton::Click, this, &TForm4::SpeedButton4Click);
    connect(SpeedButton15, &SpeedButton::Click, this, &TForm4::SpeedButton15Click);
    connect(SpeedButton12, &SpeedButton::Click, this, &TForm4::SpeedButton12Click);
    connect(SpeedButton3, &SpeedButton::Click, this, &TForm4::SpeedButton3Click);
    connect(SpeedButton20, &SpeedButton::Click, this, &TForm4::SpeedButton20Click);
    connect(SpeedButton19, &SpeedButton::Click, this, &TForm4::SpeedButton19Click);
    connect(SpeedButton21, &SpeedButton::Click, this, &TForm4::SpeedButton21Click);
    connect(SpeedButton23, &SpeedButton::Click, this, &TForm4::SpeedButton23Click);
    connect(SpeedButton22, &SpeedButton::Click, this, &TForm4::SpeedButton22Click);
    connect(SpeedButton24, &SpeedButton::Click, this, &TForm4::SpeedButton24Click);
    connect(SpeedButton26, &SpeedButton::Click, this, &TForm4::SpeedButton26Click);
    connect(SpeedButton25, &SpeedButton::Click, this, &TForm4::SpeedButton25Click);
    connect(SpeedButton10, &SpeedButton::Click, this, &TForm4::SpeedButton10Click);
    connect(SpeedButton17, &SpeedButton::Click, this, &TForm4::SpeedButton17Click);
    connect(SpeedButton5, &SpeedButton::Click, this, &TForm4::SpeedButton5Click);
}

void TForm4::SpeedButton1Click() {
    Hide();
}

void TForm4::Image1Click() {
    Hide();
}

void TForm4::SpeedButton8Click() {
    // Form3 is read at the click, not when the connection is made, so this window can be built
    // before Form3 exists. The literal has to match the page's file name exactly, here and in the
    // handlers below.
    OpenPage(Form3, platform_.settings.LocalPage(QStringLiteral("受计生局委托审核办理二胎.htm")));
}

void TForm4::SpeedButton14Click() {
    OpenPage(Form3, platform_.settings.LocalPage(QStringLiteral("救济金发放.htm")));
}

void TForm4::SpeedButton9Click() {
    // The title marks 《》 are part of the file name, as they are in several names below.
    OpenPage(Form3,
             platform_.settings.LocalPage(QStringLiteral("受计生局委托办理《一胎服务卡》.htm")));
}

void TForm4::SpeedButton13Click() {
    OpenPage(Form3, platform_.settings.LocalPage(QStringLiteral("办理《独生子女父母光荣证》.htm")));
}

void TForm4::SpeedButton7Click() {
    OpenPage(Form3, platform_.settings.LocalPage(QStringLiteral("办理《流动人口婚育证明》.htm")));
}

void TForm4::SpeedButton2Click() {
    // The page on applying for the re-employment certificate; SpeedButton4 opens the one on its
    // first review.
    OpenPage(Form3, platform_.settings.LocalPage(QStringLiteral("申请《再就业优惠证》.htm")));
}

void TForm4::SpeedButton4Click() {
    OpenPage(Form3, platform_.settings.LocalPage(QStringLiteral("办理《再就业优惠证》初审.htm")));
}

void TForm4::SpeedButton15Click() {
    OpenPage(Form3, platform_.settings.LocalPage(QStringLiteral("办理老年优惠证.htm")));
}

void TForm4::SpeedButton12Click() {
    // The page on confirming who receives relief; paying it out is SpeedButton14's.
    OpenPage(Form3, platform_.settings.LocalPage(QStringLiteral("救济对象确认.htm")));
}

void TForm4::SpeedButton3Click() {
    OpenPage(Form3, platform_.settings.LocalPage(QStringLiteral("城镇居民最低生活保障金初审.htm")));
}

void TForm4::SpeedButton20Click() {
    OpenPage(Form3, platform_.settings.LocalPage(QStringLiteral("部门内部人员调动.htm")));
}

void TForm4::SpeedButton19Click() {
    // Appointment of staff; the next handler's name differs in one character and means removal
    // from a post.
    OpenPage(Form3, platform_.settings.LocalPage(QStringLiteral("部门内部人员任职.htm")));
}

void TForm4::SpeedButton21Click() {
    OpenPage(Form3, platform_.settings.LocalPage(QStringLiteral("部门内部人员免职.htm")));
}

void TForm4::SpeedButton23Click() {
    // Rewards are on button 23 and penalties on 22, the reverse of what the numbers suggest.
    OpenPage(Form3, platform_.settings.LocalPage(QStringLiteral("部门内部人员奖励.htm")));
}

void TForm4::SpeedButton22Click() {
    OpenPage(Form3, platform_.settings.LocalPage(QStringLiteral("部门内部人员惩处.htm")));
}

void TForm4::SpeedButton24Click() {
    OpenPage(Form3, platform_.settings.LocalPage(
                        QStringLiteral("部门内部专业技术职务任职资格申报推荐.htm")));
}

void TForm4::SpeedButton26Click() {
    OpenPage(Form3, platform_.settings.LocalPage(QStringLiteral("部门内部财务支配.htm")));
}

void TForm4::SpeedButton25Click() {
    OpenPage(Form3, platform_.settings.LocalPage(QStringLiteral("部门内部物资采购分配.htm")));
}

void TForm4::SpeedButton10Click() {
    OpenPage(Form3, platform_.settings.LocalPage(QStringLiteral("小额担保贷款项目审核推荐.htm")));
}

void TForm4::SpeedButton17Click() {
    OpenPage(Form3, platform_.settings.LocalPage(QStringLiteral("民事纠纷调解.htm")));
}

void TForm4::SpeedButton5Click() {
    // The last entry connected, though its number is among the lowest.
    OpenPage(Form3, platform_.settings.LocalPage(QStringLiteral("受理信访.htm")));
}
