#include "visitform.h"

#include "customers/callatform.h"
#include "customers/detaileditor.h"
#include "data/columns.h"
#include "data/dm1.h"

using namespace Qt::StringLiterals;

namespace {
KeywordListWindow::Texts visitTexts()
{
    return {u"ClientVisit"_s,
            {u"日期"_s, u"主题"_s, u"客户名称"_s, u"联系方式"_s, u"我方人员"_s, u"负责人"_s},
            u"日期"_s,
            true,
            u"没有找到任何关于“%1”的客户拜访记录，请点击确定返回！"_s,
            u"搜索客户拜访记录失败，请检查所输入的关键词是否正确！"_s,
            TVisitForm::Print};
}
} // namespace

TVisitForm::TVisitForm(QWidget *parent)
    : KeywordListWindow(visitTexts(), parent)
{
    using namespace Column::ClientVisit;
    setObjectName(u"VisitForm"_s);
    setWindowTitle(u"客户拜访记录"_s);
    setMinimumSize(700, 450);

    addCommand({ShowDetails, u"查看详情"_s, QKeySequence(Qt::ALT | Qt::Key_A), {}, Role::Details});
    addSeparator();
    addCommand({Filter, u"过滤显示"_s, {}, {}, Role::Filter});
    addCommand({Refresh, u"刷新"_s, QKeySequence(Qt::Key_F5), {}, Role::Refresh});
    addSeparator();
    addCommand({Print, u"打印记录"_s, {}, {}, Role::Print, 3});
    addCommand({Export, u"导出记录"_s, {}, {}, Role::Export});

    SharedCursor *list = DM1->ADODataSet10;
    list->setSort({{Dates, Qt::DescendingOrder}});
    list->first(); // the newest first
    setDetailCursor(DM1->ADODataSet4);
    bind(list, {{Dates, u"时间"_s, 90, DisplayFormat::Date},
                {Motif, u"主题"_s, 160},
                {ClientName, u"客户名称"_s, 150},
                {Principal, u"联系人"_s, 80},
                {RelationMode, u"联系方式"_s, 90},
                {PhoneNum, u"电话号码"_s, 110},
                {PhoneTime, u"通话时长(分钟)"_s, 100, DisplayFormat::Integer},
                {Personnel, u"我方人员"_s, 80}});
}

void TVisitForm::showDetails()
{
    showDetailsEditor(CallatForm, CallatForm ? CallatForm->RzDBNavigator1 : nullptr);
}
