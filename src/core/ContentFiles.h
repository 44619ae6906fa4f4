#pragma once

// The files of the content directory (ContentDir) that the kiosk names. The windows open them
// and the deployment check looks for them: each name is written here once, so a page added to a
// window or renamed there is checked too.
namespace ContentFiles {

// What a content window shows when it is emptied; the web window's policy lets its own
// navigations load it.
inline constexpr char BlankPage[] = "blank.html";

// The auto-scroll button's glyphs: at rest, and for the second after a touch.
inline constexpr char RestingGlyph[] = "snap1.BMP";
inline constexpr char TouchedGlyph[] = "snap1r.BMP";

// The main menu's two local pages, opened in the information window.
inline constexpr char IntroductionPage[] = "单位简介.htm";     // SpeedButton1
inline constexpr char DepartmentDutiesPage[] = "部门职能.htm"; // SpeedButton8

// A catalogue entry: the object name of its button and the file of the page it opens.
struct CatalogueEntry {
    const char* button;
    const char* pageFile;
};

// clang-format off
// The procedure catalogue's 21 entries.
inline constexpr CatalogueEntry ProcedureCatalogueEntries[] = {
    {"SpeedButton8",  "受计生局委托审核办理二胎.htm"},
    {"SpeedButton14", "救济金发放.htm"},
    {"SpeedButton9",  "受计生局委托办理《一胎服务卡》.htm"},
    {"SpeedButton13", "办理《独生子女父母光荣证》.htm"},
    {"SpeedButton7",  "办理《流动人口婚育证明》.htm"},
    {"SpeedButton2",  "申请《再就业优惠证》.htm"},
    {"SpeedButton4",  "办理《再就业优惠证》初审.htm"},
    {"SpeedButton15", "办理老年优惠证.htm"},
    {"SpeedButton12", "救济对象确认.htm"},
    {"SpeedButton3",  "城镇居民最低生活保障金初审.htm"},
    {"SpeedButton20", "部门内部人员调动.htm"},
    {"SpeedButton19", "部门内部人员任职.htm"},
    {"SpeedButton21", "部门内部人员免职.htm"},
    {"SpeedButton23", "部门内部人员奖励.htm"},
    {"SpeedButton22", "部门内部人员惩处.htm"},
    {"SpeedButton24", "部门内部专业技术职务任职资格申报推荐.htm"},
    {"SpeedButton26", "部门内部财务支配.htm"},
    {"SpeedButton25", "部门内部物资采购分配.htm"},
    {"SpeedButton10", "小额担保贷款项目审核推荐.htm"},
    {"SpeedButton17", "民事纠纷调解.htm"},
    {"SpeedButton5",  "受理信访.htm"},
};

// The department catalogue's 6 entries.
inline constexpr CatalogueEntry DepartmentCatalogueEntries[] = {
    {"SpeedButton4", "jzm1.htm"}, {"SpeedButton2", "jzm2.htm"}, {"SpeedButton3", "jzm3.htm"},
    {"SpeedButton5", "jzm4.htm"}, {"SpeedButton6", "jzm5.htm"}, {"SpeedButton7", "jzm6.htm"},
};
// clang-format on

} // namespace ContentFiles
