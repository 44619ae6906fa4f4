// The two catalogue windows: every entry opens its page in Form3 in front of the catalogue, and
// the return control uncovers the main menu.
#include "KioskFixture.h"
#include "catalogue/DepartmentCatalogue.h"
#include "catalogue/ProcedureCatalogue.h"
#include "content/ProcedureWindow.h"
#include "shell/MainMenuWindow.h"
#include "ui/KioskForm.h"
#include "ui/SpeedButton.h"

#include <QLabel>
#include <QtTest>

// Checks the two catalogues, Form4 and Form5, by pressing their real controls on the fake platform
// and then reading the log, the stacking order and the visibility of the windows. Each test
// function builds its own fixture, so no window state carries over between rows.
class CataloguesTest : public QObject {
    Q_OBJECT
private slots:
    void entry_data();
    void entry();
    void entryBringsForm3InFrontWhetherShownOrNot();
    void entryFonts();
    void pictures_data();
    void pictures();
    void windowColourAroundPictures();
    void returnControl_data();
    void returnControl();
    void returnIconHidesWindowToo();
};

namespace {
// The form globals are read at the time of the call, so call this after Start() has made the
// windows. Names other than Form4 and Form5 give null, which the tests do not check for.
KioskForm* Catalogue(const QString& name) {
    if (name == QLatin1String("Form4"))
        return Form4;
    if (name == QLatin1String("Form5"))
        return Form5;
    return nullptr;
}

// Names run from the bottom window to the front one, so the last entry is the window the visitor
// sees.
QStringList StackNames() {
    QStringList names;
    for (KioskForm* f : KioskForm::StackingOrder())
        names << f->objectName();
    return names;
}

// Form3's side panel begins here; every entry must lie left of it so that the click at the
// touch point lands on Form3's page.
constexpr int SidePanelLeft = 926;
} // namespace

// One row per entry, named by window and control together because names such as SpeedButton4 occur
// in both catalogues. The geometry is the button's place inside its window.
void CataloguesTest::entry_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("page");

    // The source text is UTF-8: captions and page names must go through fromUtf8, while the ASCII
    // window and control names can use fromLatin1.
    struct Row {
        const char* window;
        const char* control;
        const char* caption;
        QRect geometry;
        const char* page;
    };
    // clang-format off
    const Row rows[] = {
        {"Form4", "SpeedButton8",  "对申请再生育的许可",           {112, 186, 317, 36}, "受计生局委托审核办理二胎.htm"},
        {"Form4", "SpeedButton14", "救济金的发放",                 {112, 226, 317, 36}, "救济金发放.htm"},
        {"Form4", "SpeedButton9",  "办理《第一个子女生育登记卡》", {112, 266, 317, 36}, "受计生局委托办理《一胎服务卡》.htm"},
        {"Form4", "SpeedButton13", "办理《独生子女父母光荣证》",   {112, 307, 317, 36}, "办理《独生子女父母光荣证》.htm"},
        {"Form4", "SpeedButton7",  "办理《流动人口婚育证明》",     {112, 347, 317, 36}, "办理《流动人口婚育证明》.htm"},
        {"Form4", "SpeedButton2",  "办理《再就业优惠证》 ",        {112, 387, 317, 36}, "申请《再就业优惠证》.htm"},
        {"Form4", "SpeedButton4",  "《再就业优惠证》的年审",       {112, 427, 317, 36}, "办理《再就业优惠证》初审.htm"},
        {"Form4", "SpeedButton15", "办理《老年优待证》",           {112, 467, 317, 36}, "办理老年优惠证.htm"},
        {"Form4", "SpeedButton12", "救济对象确认",                 {112, 508, 317, 36}, "救济对象确认.htm"},
        {"Form4", "SpeedButton3",  "城镇居民最低生活保障金申报初审", {112, 548, 317, 36}, "城镇居民最低生活保障金初审.htm"},
        {"Form4", "SpeedButton20", "部门内部人员调动",             {112, 588, 317, 36}, "部门内部人员调动.htm"},
        {"Form4", "SpeedButton19", "部门内部人员任职",             {452, 186, 317, 36}, "部门内部人员任职.htm"},
        {"Form4", "SpeedButton21", "部门内部人员免职",             {452, 226, 317, 36}, "部门内部人员免职.htm"},
        {"Form4", "SpeedButton23", "部门内部人员奖励",             {452, 266, 317, 36}, "部门内部人员奖励.htm"},
        {"Form4", "SpeedButton22", "部门内部人员惩处",             {452, 307, 317, 36}, "部门内部人员惩处.htm"},
        {"Form4", "SpeedButton24", "部门内部专业技术职务任职推荐", {452, 347, 317, 36}, "部门内部专业技术职务任职资格申报推荐.htm"},
        {"Form4", "SpeedButton26", "部门内部财务支配",             {452, 387, 317, 36}, "部门内部财务支配.htm"},
        {"Form4", "SpeedButton25", "部门内部物资采购分配",         {452, 427, 317, 36}, "部门内部物资采购分配.htm"},
        {"Form4", "SpeedButton10", "小额担保贷款项目的审核推荐",   {452, 468, 317, 36}, "小额担保贷款项目审核推荐.htm"},
        {"Form4", "SpeedButton17", "民间纠纷调解",                 {452, 508, 317, 36}, "民事纠纷调解.htm"},
        {"Form4", "SpeedButton5",  "受理信访事项",                 {452, 548, 317, 37}, "受理信访.htm"},
        {"Form5", "SpeedButton4",  "经济服务站",                   {374, 188, 247, 47}, "jzm1.htm"},
        {"Form5", "SpeedButton2",  "社会劳动保障事务站",           {374, 248, 247, 47}, "jzm2.htm"},
        {"Form5", "SpeedButton3",  "计生办",                       {374, 308, 247, 47}, "jzm3.htm"},
        {"Form5", "SpeedButton5",  "民政办",                       {374, 368, 247, 47}, "jzm4.htm"},
        {"Form5", "SpeedButton6",  "市容环卫站",                   {374, 428, 247, 47}, "jzm5.htm"},
        {"Form5", "SpeedButton7",  "党政办公室",                   {374, 488, 247, 47}, "jzm6.htm"},
    };
    // clang-format on
    for (const Row& r : rows)
        QTest::addRow("%s %s", r.window, r.control)
            << QString::fromLatin1(r.window) << QString::fromLatin1(r.control)
            << QString::fromUtf8(r.caption) << r.geometry << QString::fromUtf8(r.page);
}

// Follows one entry from press to page and back: the button looks and lies as listed, the press
// loads the page in Form3 and repeats the click at the same point, and Form3's home control
// returns to the catalogue.
void CataloguesTest::entry() {
    QFETCH(QString, window);
    QFETCH(QString, control);
    QFETCH(QString, caption);
    QFETCH(QRect, geometry);
    QFETCH(QString, page);

    KioskFixture k;
    QVERIFY(k.Start());
    KioskForm* catalogue = Catalogue(window);
    catalogue->ShowInFront();
    auto* button = catalogue->findChild<SpeedButton*>(control);
    QVERIFY(button);
    // Compared exactly, so the trailing space in the caption of Form4's SpeedButton2 counts.
    QCOMPARE(button->text(), caption);
    QCOMPARE(button->geometry(), geometry);
    QVERIFY(!button->Flat());
    // QRect::right() is x + width - 1. The entries furthest right start at 452 and are 317 wide,
    // so they end at 768, well short of 926.
    QVERIFY(geometry.right() < SidePanelLeft);
    // No picture or other control lies over the entry.
    QCOMPARE(catalogue->childAt(geometry.center()), button);

    // Drops what starting the kiosk logged, so the comparison below sees the press alone.
    k.fake->log.Clear();
    // QTest's click does not move the fake's pointer. It is set by hand to the touched point,
    // because the injected click is logged at the pointer's position.
    k.fake->desktop.pointer = geometry.center();
    QTest::mouseClick(button, Qt::LeftButton);

    // The whole log is compared, so an extra call or a changed order fails. The " on Form3" part
    // proves that Form3 was already in front when the click was injected; had the catalogue still
    // been there, the entry would name it instead. For the first row the point is 270,203, as
    // center() rounds the halves down.
    QCOMPARE(k.Log(), (QStringList{
                          QStringLiteral("Navigate Form3 ") + k.settings.LocalPage(page),
                          QStringLiteral("ClickAtPointer Left at %1,%2 on Form3")
                              .arg(geometry.center().x())
                              .arg(geometry.center().y()),
                      }));
    // The catalogue stays shown beneath Form3, and Form3's home uncovers it again.
    QCOMPARE(StackNames().mid(StackNames().size() - 2), (QStringList{window, "Form3"}));
    // Hides Form3, which leaves the catalogue beneath it as the front window.
    Form3->SpeedButton1Click();
    QCOMPARE(k.FrontName(), window);
    QVERIFY(Form1->isVisible());
}

// Form3 is already shown, beneath the others, after Start, so bringing it forward and showing it
// from hidden are separate cases. Each pass gets a new fixture so that the first cannot affect the
// second.
void CataloguesTest::entryBringsForm3InFrontWhetherShownOrNot() {
    for (bool form3HiddenBefore : {false, true}) {
        KioskFixture k;
        QVERIFY(k.Start());
        // Form3's home control is used to hide it here, and the check that follows confirms the
        // starting state for both passes.
        if (form3HiddenBefore)
            Form3->SpeedButton1Click();
        QCOMPARE(Form3->isVisible(), !form3HiddenBefore);
        QTest::mouseClick(Form1->SpeedButton7, Qt::LeftButton);
        QCOMPARE(k.FrontName(), QStringLiteral("Form4"));

        QTest::mouseClick(Form4->SpeedButton17, Qt::LeftButton);
        QCOMPARE(k.FrontName(), QStringLiteral("Form3"));
        QVERIFY(Form4->isVisible());
        // last() is used because only the newest address matters here; earlier navigations may
        // stand before it.
        QCOMPARE(k.Browser(QStringLiteral("Form3"))->navigated.last(),
                 k.settings.LocalPage(QStringLiteral("民事纠纷调解.htm")));
    }
}

void CataloguesTest::entryFonts() {
    KioskFixture k;
    QVERIFY(k.Start());
    for (KioskForm* catalogue : {static_cast<KioskForm*>(Form4), static_cast<KioskForm*>(Form5)}) {
        catalogue->ShowInFront();
        for (SpeedButton* button : catalogue->findChildren<SpeedButton*>()) {
            if (button->objectName() == QLatin1String("SpeedButton1"))
                continue; // the return control has no caption
            // One entry differs from the rest: Form5's SpeedButton5 is set in 宋体 at 19 pixels, the
            // others in MS Sans Serif at 16.
            const bool civilAffairs =
                catalogue == Form5 && button->objectName() == QLatin1String("SpeedButton5");
            // Names the button in the failure text, since one loop covers both windows.
            const QString where = catalogue->objectName() + ' ' + button->objectName();
            // family() gives the name that was asked for, not the font found on the machine, so
            // the check holds where neither is installed.
            QCOMPARE(button->font().family(), civilAffairs ? "宋体" : "MS Sans Serif");
            QVERIFY2(button->font().pixelSize() == (civilAffairs ? 19 : 16), qPrintable(where));
            QVERIFY2(button->font().bold(), qPrintable(where));
            QCOMPARE(button->palette().color(QPalette::ButtonText), QColor(Qt::blue));
        }
    }
}

void CataloguesTest::pictures_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QSize>("picture");

    QTest::newRow("Form4 banner") << "Form4"
                                  << "Image2" << QRect(98, 0, 781, 165) << QSize(781, 165);
    // The one picture larger than its control: 781 by 629 in a space of 779 by 606, so 2 columns
    // at the right and 23 rows at the bottom are cut off. In the other rows both sizes agree.
    QTest::newRow("Form4 background") << "Form4"
                                      << "Image3" << QRect(98, 164, 779, 606) << QSize(781, 629);
    QTest::newRow("Form4 return icon") << "Form4"
                                       << "Image1" << QRect(806, 194, 35, 33) << QSize(35, 33);
    QTest::newRow("Form5 banner") << "Form5"
                                  << "Image2" << QRect(110, 0, 777, 71) << QSize(777, 71);
    QTest::newRow("Form5 background") << "Form5"
                                      << "Image3" << QRect(108, 76, 781, 629) << QSize(781, 629);
    QTest::newRow("Form5 return icon") << "Form5"
                                       << "Image1" << QRect(816, 114, 35, 33) << QSize(35, 33);
}

void CataloguesTest::pictures() {
    QFETCH(QString, window);
    QFETCH(QString, control);
    QFETCH(QRect, geometry);
    QFETCH(QSize, picture);

    KioskFixture k;
    QVERIFY(k.Start());
    // The pictures are looked up as QLabel children by object name, so renaming or changing the
    // type of the control fails at the next check.
    auto* image = Catalogue(window)->findChild<QLabel*>(control);
    QVERIFY(image);
    QCOMPARE(image->geometry(), geometry);
    // Drawn unscaled from the top-left corner and cut at the control's edges.
    QCOMPARE(image->pixmap().size(), picture);
    // Scaling would squeeze Form4's background into its smaller control, and another alignment
    // would cut it at different edges.
    QVERIFY(!image->hasScaledContents());
    QCOMPARE(image->alignment(), Qt::AlignLeft | Qt::AlignTop);
}

// Samples the window's own colour where no picture reaches.
void CataloguesTest::windowColourAroundPictures() {
    KioskFixture k;
    QVERIFY(k.Start());
    for (KioskForm* catalogue : {static_cast<KioskForm*>(Form4), static_cast<KioskForm*>(Form5)}) {
        catalogue->ShowInFront();
        const QImage shot = catalogue->grab().toImage();
        // The points lie left of, right of and beside the banner. The pictures of both windows
        // stay between x = 98 and x = 888, so 20, 950 and 1000 are clear of them in either.
        for (QPoint p : {QPoint(20, 400), QPoint(1000, 400), QPoint(950, 20)})
            QCOMPARE(shot.pixelColor(p), QColor(0x00, 0x66, 0xCC));
    }
}

// The corner rows touch points near the edges of the control, so a button that covers only the
// icon or the text would fail them.
void CataloguesTest::returnControl_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<QPoint>("touch");

    // Anywhere on the return control: the icon, either label, the space around them.
    QTest::newRow("Form4 icon") << "Form4" << QPoint(823, 210);
    QTest::newRow("Form4 label") << "Form4" << QPoint(800, 242);
    QTest::newRow("Form4 top left corner") << "Form4" << QPoint(772, 187);
    QTest::newRow("Form4 bottom right corner") << "Form4" << QPoint(872, 260);
    QTest::newRow("Form5 icon") << "Form5" << QPoint(833, 130);
    QTest::newRow("Form5 label") << "Form5" << QPoint(810, 158);
    QTest::newRow("Form5 top left corner") << "Form5" << QPoint(790, 107);
    QTest::newRow("Form5 bottom right corner") << "Form5" << QPoint(880, 178);
}

// Touches the window at a point, instead of the button directly, so that Qt picks the receiving
// widget as it does for a visitor.
void CataloguesTest::returnControl() {
    QFETCH(QString, window);
    QFETCH(QPoint, touch);

    KioskFixture k;
    QVERIFY(k.Start());
    KioskForm* catalogue = Catalogue(window);
    catalogue->ShowInFront();
    // The click below goes to the native window handle, so the window has to be on screen first.
    QVERIFY(QTest::qWaitForWindowExposed(catalogue));
    const QStringList before = StackNames();
    k.fake->log.Clear();

    auto* returnButton = catalogue->findChild<SpeedButton*>(QStringLiteral("SpeedButton1"));
    // The icon and labels are drawn in this area but must not take the touch; childAt has to find
    // the button itself at the point.
    QCOMPARE(catalogue->childAt(touch), returnButton);
    QTest::mouseClick(catalogue->windowHandle(), Qt::LeftButton, {}, touch);

    QVERIFY(!catalogue->isVisible());
    // Returning is purely a matter of windows: no page is loaded, no click injected and the
    // pointer is not read.
    QVERIFY(k.Log().isEmpty());
    // Exactly the front entry is gone. The windows below keep their order, and Form1 is the one
    // uncovered.
    QCOMPARE(StackNames(), before.mid(0, before.size() - 1));
    QCOMPARE(k.FrontName(), QStringLiteral("Form1"));
}

// Sends the click straight to the icon's label, past the hit test that the touch test goes
// through, and expects the same result: the window hides and nothing is asked of the platform.
void CataloguesTest::returnIconHidesWindowToo() {
    KioskFixture k;
    QVERIFY(k.Start());
    for (KioskForm* catalogue : {static_cast<KioskForm*>(Form4), static_cast<KioskForm*>(Form5)}) {
        catalogue->ShowInFront();
        k.fake->log.Clear();
        auto* icon = catalogue->findChild<QLabel*>(QStringLiteral("Image1"));
        QVERIFY(icon);
        QTest::mouseClick(icon, Qt::LeftButton);
        QVERIFY(!catalogue->isVisible());
        QVERIFY(k.Log().isEmpty());
        // Only the catalogue is hidden; Form3 stays shown in the stack.
        QVERIFY(Form3->isVisible());
    }
}

// The tests create widgets, so they need the application object with a GUI that this macro
// provides.
QTEST_MAIN(CataloguesTest)
#include "test_catalogues.moc"
