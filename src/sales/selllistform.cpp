#include "selllistform.h"

#include "data/columns.h"
#include "data/dm1.h"
#include "sales/editsellform.h"

#include <QPushButton>

using namespace Qt::StringLiterals;

namespace {
KeywordListWindow::Texts sellTexts()
{
    return {u"ProductSell"_s,
            {u"订单号"_s, u"客户名称"_s, u"开单日期"_s, u"操作员"_s},
            u"开单日期"_s,
            true,
            u"没有找到任何关于“%1”的产品销售记录，请点击确定返回！"_s,
            u"搜索产品销售记录失败，请检查所输入的关键词是否正确！"_s,
            TSellListForm::Print};
}
} // namespace

TSellListForm::TSellListForm(QWidget *parent)
    : KeywordListWindow(sellTexts(), parent)
{
    using namespace Column::ProductSell;
    setObjectName(u"SellListForm"_s);
    setWindowTitle(u"产品销售列表"_s);
    setMinimumSize(650, 420);
    RzBitBtn4->hide(); // this list prints; it is exported from nowhere

    addCommand({ShowDetails, u"显示详情"_s, {}, {}, Role::Details});
    addCommand({Filter, u"过滤显示"_s, {}, u"过滤数据表显示的内容"_s, Role::Filter});
    addCommand({Refresh, u"刷新"_s, {}, {}, Role::Refresh});
    addSeparator();
    addCommand({Print, u"打印产品销售列表"_s, {}, {}, Role::Print, 5});

    SharedCursor *list = DM1->SellList;
    list->setSort({{OrderFormID}, {SellDate, Qt::DescendingOrder}});
    list->first();
    setDetailCursor(DM1->ADODataSet6);
    bind(list, {{OrderFormID, u"订单号"_s, 120},
                {ClientName, u"客户名称"_s, 160},
                {SellDate, u"开单日期"_s, 90, DisplayFormat::Date},
                {Operator, u"操作员"_s, 80},
                {Remark, u"备注"_s, 200}});
}

void TSellListForm::showDetails()
{
    // An existing order: closing it without saving leaves it as it is.
    if (!EditSellForm)
        return;
    EditSellForm->setNewOrder(false);
    EditSellForm->exec();
}
