#include "productlistform.h"

#include "base/messagebox.h"
#include "data/columns.h"
#include "data/dm1.h"
#include "sales/editsellform.h"
#include "sales/salesrecords.h"
#include "sales/salestatistic.h"
#include "widgets/cursorgrid.h"
#include "widgets/formgrid.h"
#include "widgets/named.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

TProductListForm *ProductListForm = nullptr;

namespace {
const QString AllProducts = u"Select * from ProductInfo"_s;

// "＝", "≤", "≥", "＜", "＞", "近似于", in the operator list's order.
constexpr FilterOp Operators[] = {FilterOp::Equal, FilterOp::LessEqual, FilterOp::GreaterEqual,
                                  FilterOp::Less,  FilterOp::Greater,   FilterOp::Contains};
} // namespace

TProductListForm::TProductListForm(QWidget *parent)
    : QDialog(parent)
{
    using namespace Column::ProductInfo;
    setObjectName(u"ProductListForm"_s);
    setWindowTitle(u"产品列表"_s);

    cxGrid1 = named(new CursorGrid, u"cxGrid1"_s);
    cxGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    cxGrid1->setMinimumSize(620, 300);
    if (DM1) {
        cxGrid1->bind(DM1->ADODataSet5, {{ID, u"产品代码"_s, 90},
                                         {ProductName, u"产品名称"_s, 150},
                                         {Spec, u"规格"_s, 110},
                                         {Unit, u"单位"_s, 50},
                                         {Price, u"销售价"_s, 80, DisplayFormat::Money},
                                         {CostPrice, u"成本价"_s, 80, DisplayFormat::Money}});
    }
    RzComboBox1 = named(new QComboBox, u"RzComboBox1"_s);
    RzComboBox1->addItems(
        {u"产品代码"_s, u"产品名称"_s, u"规格"_s, u"单位"_s, u"销售价"_s, u"成本价"_s});
    RzComboBox1->setCurrentIndex(-1);
    RzComboBox2 = named(new QComboBox, u"RzComboBox2"_s);
    RzComboBox2->addItems({u"＝"_s, u"≤"_s, u"≥"_s, u"＜"_s, u"＞"_s, u"近似于"_s});
    RzComboBox2->setCurrentIndex(-1);
    RzEdit1 = named(new QLineEdit, u"RzEdit1"_s);
    RzBitBtn1 = namedButton(u"RzBitBtn1"_s, u"搜索"_s);
    RzBitBtn2 = namedButton(u"RzBitBtn2"_s, u"复位"_s);
    RzBitBtn3 = namedButton(u"RzBitBtn3"_s, u"选择"_s);
    RzBitBtn3->setDefault(true);
    RzBitBtn4 = namedButton(u"RzBitBtn4"_s, u"退出"_s);

    auto *bar = new QHBoxLayout;
    bar->addWidget(new QLabel(u"搜索字段："_s));
    bar->addWidget(RzComboBox1);
    bar->addWidget(RzComboBox2);
    bar->addWidget(new QLabel(u"关键字："_s));
    bar->addWidget(RzEdit1, 1);
    bar->addWidget(RzBitBtn1);
    bar->addWidget(RzBitBtn2);
    auto *group = new QGroupBox(u"产品列表"_s);
    auto *inside = new QVBoxLayout(group);
    inside->addLayout(bar);
    inside->addWidget(cxGrid1, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(group, 1);
    layout->addLayout(formButtonRow(nullptr, {RzBitBtn3, RzBitBtn4}));

    connect(RzBitBtn1, &QPushButton::clicked, this, &TProductListForm::search);
    connect(RzEdit1, &QLineEdit::returnPressed, this, &TProductListForm::search);
    connect(RzBitBtn2, &QPushButton::clicked, this, &TProductListForm::reset);
    connect(RzBitBtn3, &QPushButton::clicked, this, &TProductListForm::choose);
    connect(cxGrid1, &CursorGrid::rowActivated, this, &TProductListForm::choose);
    connect(RzBitBtn4, &QPushButton::clicked, this, &QDialog::reject);
}

void TProductListForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    cxGrid1->setFocus();
}

bool TProductListForm::showProducts(const QList<FilterCondition> &conditions)
{
    SharedCursor *products = DM1->ADODataSet5;
    products->close();
    return products->setStatement(AllProducts, conditions) && products->open();
}

void TProductListForm::reset()
{
    showProducts({}); // a failure leaves what it could
}

bool TProductListForm::search()
{
    const int field = RzComboBox1->currentIndex();
    const int op = RzComboBox2->currentIndex();
    const QString keyword = RzEdit1->text();
    if (field < 0 || op < 0 || keyword.isEmpty()) {
        MessageBoxes::show(u"提示"_s, u"请输入完整的搜索信息后再试！"_s, MessageIcon::Warning);
        return false;
    }
    const QString column = DM1->TransformTable.column(u"ProductInfo"_s, RzComboBox1->currentText());
    // The prices are compared as numbers: a key word that is none fails.
    bool ok = true;
    QVariant value = keyword;
    if (field >= 4 && Operators[op] != FilterOp::Contains)
        value = keyword.trimmed().toDouble(&ok);
    if (column.isEmpty() || !ok || !showProducts({{column, Operators[op], value}})) {
        reset();
        MessageBoxes::show(u"错误"_s, u"搜索产品失败，请检查所输入的关键词是否正确！"_s,
                           MessageIcon::Critical);
        return false;
    }
    if (DM1->ADODataSet5->isEmpty()) {
        MessageBoxes::show(u"信息"_s,
                           u"没有找到任何关于“%1”的产品记录，请点击确定返回！"_s.arg(keyword),
                           MessageIcon::Information);
        reset();
        return false;
    }
    return true;
}

bool TProductListForm::choose()
{
    using namespace Column::SellDetail;
    SharedCursor *products = DM1->ADODataSet5;
    SharedCursor *lines = DM1->ADODataSet7;
    if (products->currentRow() < 0)
        return false;
    const auto failed = [lines] {
        if (lines->state() != SharedCursor::State::Browse)
            lines->cancel();
        MessageBoxes::show(u"错误"_s, u"将产品信息添加到销售出现意外失败！"_s,
                           MessageIcon::Critical);
        return false;
    };
    // A line left untouched by "新增" gives way to the one made here.
    if (lines->state() == SharedCursor::State::Insert && !lines->isModified())
        lines->cancel();
    if (lines->state() != SharedCursor::State::Browse || !lines->append())
        return failed();
    const QString product = products->value(Column::ProductInfo::ProductName).toString();
    const QString order =
        EditSellForm ? EditSellForm->DBText1->text() : lines->value(OrderFormID).toString();
    bool ok = false;
    const bool duplicate = SalesRecords::orderHasProduct(*DM1, order, product, &ok);
    if (!ok)
        return failed();
    if (duplicate) {
        lines->cancel();
        MessageBoxes::show(u"提示"_s, u"本次订单中已经包含这一产品，请选择其他产品！"_s,
                           MessageIcon::Warning);
        return false;
    }
    using namespace Column;
    const bool filled = lines->setValue(ID, products->value(ProductInfo::ID)) &&
                        lines->setValue(ProductName, product) &&
                        lines->setValue(Spec, products->value(ProductInfo::Spec)) &&
                        lines->setValue(Unit, products->value(ProductInfo::Unit)) &&
                        lines->setValue(UnitPrice, products->value(ProductInfo::Price)) &&
                        lines->setValue(Number, 0) && lines->setValue(Agio, 10);
    // A new line of quantity 0 changes no product's sold quantity.
    const RecountPause unchanged;
    if (!filled || !lines->post())
        return failed();
    accept();
    return true;
}
