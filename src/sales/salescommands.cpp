#include "salescommands.h"

#include "base/messagebox.h"
#include "customers/clientlistform.h"
#include "data/columns.h"
#include "data/dm1.h"
#include "sales/editsellform.h"
#include "sales/salesrecords.h"
#include "sales/salestatistic.h"

using namespace Qt::StringLiterals;

namespace SalesCommands {

void AutoOrderFormID(const QDate &today)
{
    SharedCursor *clients = DM1->ADODataSet1;
    if (clients->currentRow() < 0)
        return;
    QString number, error;
    switch (SalesRecords::createOrder(*DM1, clients->value(Column::ClientData::CoName).toString(),
                                      today, &number, &error)) {
    case SalesRecords::NewOrder::Created:
        break;
    case SalesRecords::NewOrder::BadLastNumber:
        MessageBoxes::show(u"错误"_s,
                           u"上一张订单的编号“%1”无法接续，不能生成新的订单编号！"_s.arg(number),
                           MessageIcon::Critical);
        return;
    case SalesRecords::NewOrder::DayFull:
        return; // a day holds 999 orders
    case SalesRecords::NewOrder::Failed:
        qWarning("new order not stored: %s", qPrintable(error));
        return;
    }
    SharedCursor *orders = DM1->ADODataSet6;
    if (!orders->requery() || !orders->locate(Column::ProductSell::OrderFormID, number) ||
        !EditSellForm || !orders->edit())
        return;
    EditSellForm->setNewOrder(true);
    EditSellForm->exec();
}

void editOrder()
{
    SharedCursor *orders = DM1->ADODataSet6;
    if (orders->isEmpty()) {
        MessageBoxes::show(u"提示"_s, u"没有任何可编辑的销售记录，请增加记录!"_s,
                           MessageIcon::Information);
        return;
    }
    if (!EditSellForm || orders->currentRow() < 0 || !orders->edit())
        return;
    EditSellForm->setNewOrder(false);
    EditSellForm->exec();
}

void deleteOrder()
{
    MessageRequest ask{u"询问"_s,
                       u"删除本条销售记录将会使与之相关的具体销售信息被删除，您确定要这么做吗？"_s,
                       MessageIcon::Warning,
                       {MbYes, MbNo}};
    if (MessageBoxes::show(ask) != MbYes)
        return;
    if (DM1->ADODataSet6->isEmpty() || DM1->ADODataSet6->currentRow() < 0) {
        MessageBoxes::show(u"错误"_s, u"没有发现可删除的记录"_s, MessageIcon::Warning);
        return;
    }
    QString error;
    if (!SalesRecords::deleteCurrentOrder(*DM1, &error)) {
        qWarning("order delete failed: %s", qPrintable(error));
        MessageBoxes::show(u"错误"_s, u"内容删除失败！在此之前，可能记录已经被删除！"_s,
                           MessageIcon::Critical);
    }
}

void install()
{
    TClientListForm::orderCommand = [](int code) {
        switch (code) {
        case TClientListForm::NewOrder:
            AutoOrderFormID();
            break;
        case TClientListForm::EditOrder:
            editOrder();
            break;
        case TClientListForm::DeleteOrder:
            deleteOrder();
            break;
        default:
            break;
        }
    };
    TClientListForm::ordersDeleted = [] { recountProductSales(); };
}

} // namespace SalesCommands
