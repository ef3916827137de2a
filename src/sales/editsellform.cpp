#include "editsellform.h"

#include "base/messagebox.h"
#include "data/columns.h"
#include "data/dm1.h"
#include "sales/productlistform.h"
#include "sales/salesrecords.h"
#include "sales/salestatistic.h"
#include "widgets/celleditors.h"
#include "widgets/cursorgrid.h"
#include "widgets/datebox.h"
#include "widgets/formgrid.h"
#include "widgets/memoedit.h"
#include "widgets/named.h"

#include <QAction>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

TEditSellForm *EditSellForm = nullptr;

TEditSellForm::TEditSellForm(QWidget *parent)
    : RecordEditor(parent)
{
    using namespace Column::ProductSell;
    setObjectName(u"EditSellForm"_s);
    setWindowTitle(u"编辑销售记录"_s);

    RzDBEdit1 = named(new QLineEdit, u"RzDBEdit1"_s);
    RzDBEdit1->setReadOnly(true);
    RzDBEdit1->setEnabled(false);
    cxDBDateEdit1 = named(new DateBox, u"cxDBDateEdit1"_s);
    DBText1 = named(new QLabel, u"DBText1"_s);
    DBText1->setTextInteractionFlags(Qt::TextSelectableByMouse);
    RzDBMemo1 = named(new MemoEdit(200), u"RzDBMemo1"_s);
    RzDBMemo1->setFixedHeight(RzDBMemo1->fontMetrics().lineSpacing() * 3 + 12);

    setCursor(DM1 ? DM1->ADODataSet6 : nullptr);
    auto *group = new QGroupBox(u"销售记录"_s);
    auto *grid = new FormGrid(group);
    addField(grid, u"客户名称："_s, RzDBEdit1, ClientName, 0, 0, 3);
    addField(grid, u"开单日期："_s, cxDBDateEdit1, SellDate, 1, 0);
    grid->addField(u"订单编号："_s, DBText1, 1, 2);
    bindField(DBText1, OrderFormID, "text");
    addField(grid, u"备注"_s, RzDBMemo1, Remark, 2, 0, 3);
    grid->setColumnMinimumWidth(1, 200);
    grid->setColumnMinimumWidth(3, 200);

    using namespace Column::SellDetail;
    RzDBGrid1 = named(new CursorGrid, u"RzDBGrid1"_s);
    RzDBGrid1->setToolTip(u"点击右键以弹出编辑菜单"_s);
    RzDBGrid1->setHeaderSorting(false);
    if (DM1) {
        RzDBGrid1->bind(DM1->ADODataSet7, {{Column::SellDetail::ID, u"产品代码"_s, 80},
                                           {ProductName, u"产品名称"_s, 140},
                                           {Spec, u"规格"_s, 100},
                                           {Unit, u"单位"_s, 50},
                                           {UnitPrice, u"单价(元)"_s, 80, DisplayFormat::Money},
                                           {Number, u"数量"_s, 60},
                                           {u"Money"_s, u"金额(元)"_s, 90, DisplayFormat::Money},
                                           {Agio, u"折扣率"_s, 60}});
    }
    RzDBGrid1->setEditTriggers(QAbstractItemView::DoubleClicked |
                               QAbstractItemView::EditKeyPressed |
                               QAbstractItemView::AnyKeyPressed);
    RzDBGrid1->setItemDelegateForColumn(
        DM1 ? DM1->ADODataSet7->columnIndex(Agio) : -1,
        new ChoiceEditDelegate(
            {u"10"_s, u"9.5"_s, u"9"_s, u"8.8"_s, u"8"_s, u"7"_s, u"6"_s, u"5"_s, u"4"_s},
            RzDBGrid1));
    RzDBGrid1->setMinimumSize(720, 220);

    PopupMenu1 = named(new QMenu(this), u"PopupMenu1"_s);
    N1 = PopupMenu1->addAction(u"新增"_s, this, &TEditSellForm::addLine);
    N1->setObjectName(u"N1"_s);
    N1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    N2 = PopupMenu1->addAction(u"删除"_s, this, &TEditSellForm::deleteLine);
    N2->setObjectName(u"N2"_s);
    N2->setShortcut(QKeySequence(Qt::Key_Delete));
    for (QAction *a : {N1, N2}) {
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        RzDBGrid1->addAction(a);
    }
    RzDBGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(RzDBGrid1, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        PopupMenu1->exec(RzDBGrid1->viewport()->mapToGlobal(pos));
    });

    RzBitBtn1 = namedButton(u"RzBitBtn1"_s, u"保存"_s);
    RzBitBtn2 = namedButton(u"RzBitBtn2"_s, u"退出"_s);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(RzDBGrid1, 1);
    layout->addLayout(formButtonRow(nullptr, {RzBitBtn1, RzBitBtn2}));

    connect(RzBitBtn1, &QPushButton::clicked, this, &TEditSellForm::saveOrder);
    connect(RzBitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    if (DM1) {
        // Every line saved or deleted changes the products' sold quantities.
        connect(DM1->ADODataSet7, &SharedCursor::afterPost, this, [] { recountProductSales(); });
        connect(DM1->ADODataSet7, &SharedCursor::afterDelete, this, [] { recountProductSales(); });
    }
}

void TEditSellForm::showEvent(QShowEvent *event)
{
    RecordEditor::showEvent(event);
    if (DM1 && DM1->ADODataSet7->isOpen())
        DM1->ADODataSet7->first();
}

void TEditSellForm::addLine()
{
    SharedCursor *lines = DM1->ADODataSet7;
    if (cursor()->currentRow() < 0 || !lines->append())
        return;
    if (ProductListForm)
        ProductListForm->exec();
    // The line the picker filled is stored already; an untouched one goes.
    if (lines->state() == SharedCursor::State::Insert) {
        if (lines->isModified())
            lines->post();
        else
            lines->cancel();
    }
}

void TEditSellForm::deleteLine()
{
    SharedCursor *lines = DM1->ADODataSet7;
    if (lines->currentRow() < 0)
        return;
    if (MessageBoxes::show(u"询问"_s, u"您确定要删除这条记录吗？"_s, MessageIcon::Question,
                           {MbYes, MbNo}) == MbYes)
        lines->remove();
}

bool TEditSellForm::checkBeforeSave()
{
    // Whoever saves the order is its operator.
    if (cursor()->state() == SharedCursor::State::Edit)
        cursor()->setValue(Column::ProductSell::Operator, DM1->currentUserName());
    return true;
}

void TEditSellForm::afterSaved()
{
    // The sales list shows the order as saved.
    if (DM1->SellList->isOpen())
        DM1->SellList->refresh();
}

void TEditSellForm::saveOrder()
{
    SharedCursor *lines = DM1->ADODataSet7;
    // A line being changed is kept; a new one still being typed is not.
    if (lines->state() == SharedCursor::State::Edit && !lines->post())
        return;
    save();
}

void TEditSellForm::done(int result)
{
    using namespace Column::ProductSell;
    SharedCursor *orders = cursor();
    SharedCursor *lines = DM1 ? DM1->ADODataSet7 : nullptr;
    if (lines && lines->state() != SharedCursor::State::Browse)
        lines->cancel();
    if (orders && m_newOrder && orders->state() == SharedCursor::State::Edit) {
        // A new order never saved goes, with the lines added to it.
        const QString id = orders->value(OrderFormID).toString();
        const QString client = orders->value(ClientName).toString();
        orders->cancel();
        QString error;
        if (!SalesRecords::discardOrder(*DM1, id, client, &error))
            qWarning("new order not discarded: %s", qPrintable(error));
    }
    m_newOrder = false;
    RecordEditor::done(result);
}
