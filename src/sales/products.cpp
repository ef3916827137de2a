#include "products.h"

#include "data/columns.h"
#include "data/dm1.h"
#include "sales/editproductform.h"
#include "widgets/datagrid.h"

#include <QAction>

using namespace Qt::StringLiterals;

TProducts::TProducts(QWidget *parent)
    : ListWindow(parent)
{
    using namespace Column::ProductInfo;
    setObjectName(u"Products"_s);
    setWindowTitle(u"产品目录"_s);
    setMinimumSize(700, 450);

    addCommand({Add, u"新增"_s, QKeySequence(Qt::CTRL | Qt::Key_A), u"新增一条产品记录"_s});
    addCommand({Edit, u"编辑"_s, QKeySequence(Qt::CTRL | Qt::Key_E), u"编辑当前产品记录"_s,
                Role::Details});
    addCommand({Delete, u"删除"_s, QKeySequence(Qt::Key_Delete), u"删除一条产品记录"_s});
    addSeparator();
    addCommand({Filter, u"过滤显示"_s, {}, u"过滤数据表显示的内容"_s, Role::Filter});
    addCommand({Reset, u"复位"_s, {}, u"复位搜索后的数据库"_s, Role::Reset});
    addCommand({Refresh, u"刷新"_s, QKeySequence(Qt::Key_F5), {}, Role::Refresh});
    addSeparator();
    addCommand({Print, u"打印产品目录"_s, {}, {}, Role::Print, 6});
    addCommand({Export, u"导出产品目录"_s, {}, {}, Role::Export});

    setBaseStatement(u"Select * from ProductInfo"_s);
    const QString money = u"<请输入金额>"_s;
    GridColumn price{Price, u"销售价"_s, 90, DisplayFormat::Money};
    price.placeholder = money;
    GridColumn cost{CostPrice, u"成本价"_s, 90, DisplayFormat::Money};
    cost.placeholder = money;
    bind(DM1->ADODataSet5, {GridColumn{ID, u"产品代码"_s, 90}.centred(),
                            {ProductName, u"产品名称"_s, 160},
                            {Spec, u"规格"_s, 120},
                            GridColumn{Unit, u"单位"_s, 60}.centred(),
                            price.centred(),
                            cost.centred(),
                            {SellNumber,
                             u"销量"_s,
                             120,
                             DisplayFormat::Integer,
                             {},
                             GridColumn::Summary::Sum,
                             u"总销量：%1"_s},
                            {Remark, u"备注"_s, 200}});
}

void TProducts::EidtProducts(int tag)
{
    switch (tag) {
    case 1:
    case 2:
    case 3:
        dispatch(tag);
        break;
    case 4:
        run(Reset);
        break;
    case 5:
        run(Refresh);
        break;
    case 6:
        run(Filter);
        break;
    default:
        break;
    }
}

void TProducts::dispatch(int code)
{
    SharedCursor *products = cursor();
    switch (code) {
    case Add:
        if (products->append() && EditProductForm)
            EditProductForm->exec();
        break;
    case Edit:
        showDetails();
        break;
    case Delete:
        // At once, as the catalogue always did: no question.
        if (products->currentRow() >= 0)
            products->remove();
        break;
    default:
        ListWindow::dispatch(code);
        break;
    }
}

void TProducts::showDetails()
{
    if (EditProductForm && cursor()->currentRow() >= 0)
        EditProductForm->exec();
}
