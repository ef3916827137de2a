#include "salestatistic.h"

#include "data/dm1.h"
#include "sales/salesrecords.h"

void recountProductSales()
{
    if (!DM1 || RecountPause::active())
        return;
    QString error;
    if (!SalesRecords::StatProductSell(*DM1, &error)) {
        qWarning("product sales not counted: %s", qPrintable(error));
        return;
    }
    SharedCursor *products = DM1->ADODataSet5;
    if (products->isOpen() && products->state() == SharedCursor::State::Browse)
        products->refresh();
}
