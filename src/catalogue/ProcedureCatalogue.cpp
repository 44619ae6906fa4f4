#include "ProcedureCatalogue.h"

TForm4* Form4 = nullptr;

namespace {
// clang-format off
const CatalogueWindow::Entry ProcedureEntries[] = {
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
// clang-format on
} // namespace

TForm4::TForm4(Platform& platform)
    : CatalogueWindow(platform, QStringLiteral("Form4"), ProcedureEntries) {
    setupUi(this);
    BuildCatalogue(SpeedButton1, Image1);
}
