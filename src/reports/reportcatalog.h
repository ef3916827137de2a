#pragma once

#include <QString>

class SharedCursor;
class TDM1;

// Which layout prints which of the data module's cursors, by report number:
// 1–7 from the print menu and the list windows, 211–214 for the current
// client's contacts, visits, orders and appointments.
namespace ReportCatalog {

struct Entry
{
    QString layout;                 // empty for a number not in the catalogue
    SharedCursor *master = nullptr; // the rows as their list shows them now
    bool saleLines = false;         // each order's own lines print under it
};

Entry forNumber(TDM1 &dm, int number);

} // namespace ReportCatalog
