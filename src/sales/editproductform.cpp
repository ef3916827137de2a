#include "editproductform.h"

#include "base/messagebox.h"
#include "data/columns.h"
#include "data/dm1.h"
#include "sales/salesrecords.h"
#include "widgets/formgrid.h"
#include "widgets/memoedit.h"
#include "widgets/named.h"
#include "widgets/recordnavigator.h"

#include <QComboBox>
#include <QDoubleValidator>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

TEditProductForm *EditProductForm = nullptr;

TEditProductForm::TEditProductForm(QWidget *parent)
    : RecordEditor(parent)
{
    using namespace Column::ProductInfo;
    setObjectName(u"EditProductForm"_s);
    setWindowTitle(u"编辑产品信息"_s);

    RzDBEdit1 = namedEdit(u"RzDBEdit1"_s);
    RzDBEdit2 = namedEdit(u"RzDBEdit2"_s);
    RzDBEdit3 = namedEdit(u"RzDBEdit3"_s);
    RzDBEdit4 = namedEdit(u"RzDBEdit4"_s);
    RzDBEdit5 = namedEdit(u"RzDBEdit5"_s);
    for (QLineEdit *amount : {RzDBEdit4, RzDBEdit5}) {
        auto *money = new QDoubleValidator(0, 1e12, 2, amount);
        money->setNotation(QDoubleValidator::StandardNotation);
        amount->setValidator(money);
    }
    RzDBComboBox1 = named(new QComboBox, u"RzDBComboBox1"_s);
    RzDBComboBox1->setEditable(true);
    RzDBComboBox1->setInsertPolicy(QComboBox::NoInsert);
    RzDBComboBox1->addItems({u"件"_s, u"套"_s, u"个"_s, u"桶"_s});
    RzDBMemo1 = named(new MemoEdit(200), u"RzDBMemo1"_s);
    RzDBMemo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    RzDBMemo1->setFixedHeight(RzDBMemo1->fontMetrics().lineSpacing() * 4 + 12);

    setCursor(DM1 ? DM1->ADODataSet5 : nullptr);
    auto *group = new QGroupBox(u"产品信息"_s);
    auto *grid = new FormGrid(group);
    addField(grid, u"产品代码："_s, RzDBEdit1, ID, 0, 0);
    addField(grid, u"产品名称："_s, RzDBEdit2, ProductName, 1, 0);
    addField(grid, u"产品规格："_s, RzDBEdit3, Spec, 2, 0);
    addField(grid, u"成本价："_s, RzDBEdit4, CostPrice, 3, 0);
    addField(grid, u"销售价："_s, RzDBEdit5, Price, 4, 0);
    addField(grid, u"单位："_s, RzDBComboBox1, Unit, 5, 0);
    addField(grid, u"备注："_s, RzDBMemo1, Remark, 6, 0);
    grid->setColumnMinimumWidth(1, 260);
    addLeaveCheck(RzDBEdit1, [this] { return TestProduct(1); });
    addLeaveCheck(RzDBEdit2, [this] { return TestProduct(2); });

    RzDBNavigator1 = named(new RecordNavigator, u"RzDBNavigator1"_s);
    setNavigator(RzDBNavigator1);
    RzBitBtn1 = namedButton(u"RzBitBtn1"_s, u"保存"_s);
    RzBitBtn1->setDefault(true);
    RzBitBtn2 = namedButton(u"RzBitBtn2"_s, u"退出"_s);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(formButtonRow(RzDBNavigator1, {RzBitBtn1, RzBitBtn2}));
    layout->setSizeConstraint(QLayout::SetFixedSize);
    const QList<QWidget *> order{RzDBEdit1, RzDBEdit2,     RzDBEdit3, RzDBEdit4,
                                 RzDBEdit5, RzDBComboBox1, RzDBMemo1};
    for (int i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);

    setCloseQuestion(u"您确定要放弃对产品信息的修改吗？"_s, MessageIcon::Question);
    connect(RzBitBtn1, &QPushButton::clicked, this, &RecordEditor::save);
    connect(RzBitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

void TEditProductForm::showEvent(QShowEvent *event)
{
    RecordEditor::showEvent(event);
    RzDBEdit1->setFocus();
}

bool TEditProductForm::TestProduct(int tag)
{
    using namespace Column::ProductInfo;
    QLineEdit *box = tag == 1 ? RzDBEdit1 : RzDBEdit2;
    const SharedCursor::State state = cursor()->state();
    if (!isFieldChanged(box) || state == SharedCursor::State::Browse)
        return true;
    const QString column = tag == 1 ? ID : ProductName;
    const QString old = tag == 1 ? DM1->OldProductID : DM1->OldProductName;
    if (!SalesRecords::isProductConflict(*DM1, column, box->text(),
                                         state == SharedCursor::State::Insert, old))
        return true;
    MessageBoxes::show(u"错误"_s, u"您输入的“%1”已存在，请重新输入！"_s.arg(column),
                       MessageIcon::Critical);
    revertField(box);
    return false;
}
