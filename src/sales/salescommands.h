#pragma once

#include <QDate>

// The client list's commands on the current client's orders: a new order
// (AutoOrderFormID), editing the current one and deleting it with its
// lines; and the product counts after a client's orders were deleted.
namespace SalesCommands {

// Makes the next order number, stores a new order of the current client
// under it and opens the order editor on it. The 1000th order of a day
// creates nothing and says nothing.
void AutoOrderFormID(const QDate &today = QDate::currentDate());
void editOrder();
void deleteOrder();
// Hands the commands to the client list.
void install();

} // namespace SalesCommands
