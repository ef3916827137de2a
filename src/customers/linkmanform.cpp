#include "linkmanform.h"

#include "customers/contactcolumns.h"
#include "customers/detaileditor.h"
#include "customers/editlinkmanform.h"
#include "data/columns.h"
#include "data/dm1.h"
#include "widgets/datagrid.h"

using namespace Qt::StringLiterals;

namespace {
KeywordListWindow::Texts contactTexts()
{
    return {u"LinkMan"_s,
            {u"客户名称"_s, u"联系人"_s, u"职务"_s, u"部门"_s, u"电子邮件"_s, u"办公电话"_s,
             u"手机"_s, u"家庭电话"_s, u"家庭住址"_s, u"传真"_s, u"生日"_s},
            u"生日"_s,
            false,
            u"没有找到任何关于“%1”的联系人记录，请点击确定返回！"_s,
            u"搜索联系人记录失败，请检查所输入的关键词是否正确！"_s,
            TLinkManForm::Print};
}
} // namespace

TLinkManForm::TLinkManForm(QWidget *parent)
    : KeywordListWindow(contactTexts(), parent)
{
    using namespace Column::LinkMan;
    setObjectName(u"LinkManForm"_s);
    setWindowTitle(u"联系人列表"_s);
    setMinimumSize(750, 450);

    addCommand({ShowDetails, u"显示详情"_s, {}, {}, Role::Details});
    addSeparator();
    addCommand({Filter, u"过滤显示"_s, {}, u"过滤数据表显示的内容"_s, Role::Filter});
    addSeparator();
    addCommand({Refresh, u"刷新"_s, {}, {}, Role::Refresh});
    addSeparator();
    addCommand({Print, u"打印联系人列表"_s, {}, {}, Role::Print, 2});
    addCommand({Export, u"导出联系人列表"_s, {}, {}, Role::Export});

    SharedCursor *list = DM1->LinkManList;
    list->setSort({{LinkManID}}); // the name is not shown, but orders the list
    list->first();
    setDetailCursor(DM1->ADODataSet2);
    bind(list, QList<GridColumn>{{ClientName, u"所属公司"_s, 150}} + contactColumns());
}

void TLinkManForm::showDetails()
{
    showDetailsEditor(EditLinkmanForm, EditLinkmanForm ? EditLinkmanForm->RzDBNavigator1 : nullptr);
}

void TLinkManForm::LocateLinkMan(int contactNum)
{
    resetList();
    cursor()->locate(Column::LinkMan::Num, contactNum);
}
