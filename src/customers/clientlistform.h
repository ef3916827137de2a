#pragma once

#include <QWidget>

#include <functional>

class CollapsiblePanel;
class ListWindow;
class QSplitter;
class QTabWidget;
class RecordView;
class SharedCursor;

// The client list "客户列表": all clients above, with a panel of the
// current client's details; below, on tabs, the current client's contacts,
// visits, orders, appointments and company profile. Every command of the
// five lists goes through EditClient with its code.
class TClientListForm : public QWidget
{
    Q_OBJECT

public:
    enum Code {
        NewClient = 1,
        EditClientRow = 2,
        DeleteClient = 3,
        RefreshClients = 4,
        NewLinkMan = 5,
        EditLinkMan = 6,
        DeleteLinkMan = 7,
        RefreshLinkMen = 8,
        NewVisit = 9,
        EditVisit = 10,
        DeleteVisit = 11,
        RefreshVisits = 12,
        NewOrder = 13,
        EditOrder = 14,
        DeleteOrder = 15,
        RefreshOrders = 16,
        NewBespeak = 17,
        EditBespeak = 18,
        DeleteBespeak = 19,
        RefreshBespeaks = 20,
        ResetClients = 32,
        HomePage = 100,
        MailClient = 101,
        MailLinkMan = 102,
    };

    // The order and appointment commands (13 to 20), given by the windows
    // that edit orders and appointments; their entries stay disabled
    // until a handler is set.
    static inline std::function<void(int code)> orderCommand;
    static inline std::function<void(int code)> bespeakCommand;
    // After a client was deleted with its orders: the products' sold
    // quantities are counted again.
    static inline std::function<void()> ordersDeleted;

    explicit TClientListForm(QWidget *parent = nullptr);

    void EditClient(int code);
    // Deletes the current row of a detail cursor after asking, then reads
    // the flat list of those rows again.
    void DeleteData(SharedCursor *detail, SharedCursor *list);
    void SendEMailorWeb(int code);
    // Narrows the client list to one client and selects its contact or
    // visit; with show, the panels and tabs follow what was found.
    void FocusClientRecord(const QString &clientName, const QString &contactNum,
                           const QString &contactName, bool show, const QString &visitTime);

    ListWindow *clients, *contacts, *visits, *orders, *bespeaks;
    QTabWidget *RzPageControl1, *RzPageControl2;
    CollapsiblePanel *PanelClient, *PanelLinkMan;
    QSplitter *splitter;

protected:
    void showEvent(QShowEvent *event) override;

private:
    ListWindow *makeList(const QString &gridName, const QString &menuName);
    void buildMenus();
    void deleteClient();
    RecordView *clientView();
    RecordView *contactView();
};
