#include "clientlistform.h"

#include "base/desktopshell.h"
#include "base/messagebox.h"
#include "customers/callatform.h"
#include "customers/clientfocus.h"
#include "customers/clientrecords.h"
#include "customers/contactcolumns.h"
#include "customers/editclientform.h"
#include "customers/editlinkmanform.h"
#include "data/columns.h"
#include "data/dm1.h"
#include "widgets/collapsiblepanel.h"
#include "widgets/datagrid.h"
#include "widgets/dialling.h"
#include "widgets/listwindow.h"
#include "widgets/named.h"
#include "widgets/recordview.h"

#include <QAction>
#include <QGridLayout>
#include <QLineEdit>
#include <QMenu>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The print entries carry their report; their codes are out of the way
// of the commands'.
constexpr int PrintCode = 1000;
// The export entry of the client list.
constexpr int ExportCode = 11;

ListWindow::Command print(const QString &caption, int report)
{
    return {PrintCode + report, caption, {}, {}, ListWindow::Role::Print, report};
}

// A one-line field of a record view: a line edit.
void dialFrom(QWidget *field)
{
    Dialling::instance().attach(static_cast<QLineEdit *>(field));
}

} // namespace

TClientListForm::TClientListForm(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"ClientListForm"_s);
    setWindowTitle(u"客户列表"_s);
    setMinimumSize(700, 450);

    clients = makeList(u"cxGrid1"_s, u"PopupMenu1"_s);
    clients->dataGrid()->setGroupingAllowed(true);
    clients->setMinimumHeight(100); // the open panel leaves some rows in sight
    clients->setToolTip(u"点击右键弹出编辑菜单"_s);
    contacts = makeList(u"cxGrid2"_s, u"PopupMenu2"_s);
    contacts->setMinimumHeight(80);
    visits = makeList(u"cxGrid3"_s, u"PopupMenu3"_s);
    orders = makeList(u"cxGrid4"_s, u"PopupMenu4"_s);
    bespeaks = makeList(u"cxGrid5"_s, u"PopupMenu5"_s);
    buildMenus();

    {
        using namespace Column::ClientData;
        clients->bind(DM1->ADODataSet1, {GridColumn{ID, u"代号"_s, 70}.centred(),
                                         {CoName, u"公司名称"_s, 180},
                                         {ClientTier, u"客户等级"_s, 80},
                                         GridColumn{ClientTypes, u"客户类型"_s, 90}.centred(),
                                         {Address, u"联系地址"_s, 180},
                                         {Postalcode, u"邮编"_s, 60},
                                         {Area, u"地区"_s, 70},
                                         {TEL, u"联系电话"_s, 110},
                                         {FAX, u"传真"_s, 110},
                                         {EMail, u"电子邮件"_s, 140},
                                         {WEBs, u"主页"_s, 140}});
    }
    {
        using namespace Column::LinkMan;
        QList<GridColumn> columns{GridColumn{LinkManID, u"联系人"_s, 80}.centred()};
        columns << contactColumns() << GridColumn{Remark, u"备注"_s, 160};
        contacts->bind(DM1->ADODataSet2, columns);
    }
    {
        using namespace Column::ClientVisit;
        DM1->ADODataSet4->setSort({{Dates, Qt::DescendingOrder}});
        visits->bind(DM1->ADODataSet4,
                     {{Dates, u"时间"_s, 140, DisplayFormat::DateTime},
                      {Motif, u"主题"_s, 160},
                      {Principal, u"相关联系人"_s, 80},
                      {RelationMode, u"联系方式"_s, 90},
                      {PhoneNum, u"电话号码"_s, 110},
                      {PhoneTime, u"通话时长(分钟)"_s, 100, DisplayFormat::Integer},
                      {Personnel, u"我方人员"_s, 80},
                      {Remark, u"内容"_s, 200}});
    }
    {
        using namespace Column::ProductSell;
        orders->bind(DM1->ADODataSet6, {{OrderFormID, u"订单号"_s, 120},
                                        {ClientName, u"客户名称"_s, 180},
                                        {SellDate, u"开单日期"_s, 100, DisplayFormat::Date},
                                        {Remark, u"备注"_s, 240}});
    }
    {
        using namespace Column::Appointment;
        DM1->ADODataSet8->setSort({{Start, Qt::DescendingOrder}});
        bespeaks->bind(DM1->ADODataSet8, {{Start, u"开始时间"_s, 140, DisplayFormat::DateTime},
                                          {Finish, u"结束时间"_s, 140, DisplayFormat::DateTime},
                                          {ClientName, u"客户名称"_s, 160},
                                          {Caption, u"主题"_s, 160},
                                          {LinkManName, u"联系人"_s, 80},
                                          {LinkType, u"联系方式"_s, 90},
                                          {Message, u"备注"_s, 200}});
    }

    // Upper area: the clients and the current client's panel.
    PanelClient = named(new CollapsiblePanel(u"客户详细资料"_s), u"PanelClient"_s);
    PanelClient->setContent(clientView());
    PanelClient->collapse();
    auto *clientPage = new QWidget;
    auto *clientLayout = new QVBoxLayout(clientPage);
    clientLayout->setContentsMargins(0, 0, 0, 0);
    clientLayout->setSpacing(2);
    clientLayout->addWidget(clients, 1);
    clientLayout->addWidget(PanelClient);
    RzPageControl1 = named(new QTabWidget, u"RzPageControl1"_s);
    RzPageControl1->addTab(clientPage, u"客户资料"_s);

    // Lower area: the current client's rows.
    PanelLinkMan = named(new CollapsiblePanel(u"联系人详细资料"_s), u"PanelLinkMan"_s);
    PanelLinkMan->setContent(contactView());
    PanelLinkMan->collapse();
    auto *contactPage = new QWidget;
    auto *contactLayout = new QVBoxLayout(contactPage);
    contactLayout->setContentsMargins(0, 0, 0, 0);
    contactLayout->setSpacing(2);
    contactLayout->addWidget(contacts, 1);
    contactLayout->addWidget(PanelLinkMan);
    auto *profile = new RecordView(QString());
    profile->setObjectName(u"profile"_s);
    profile->setFlat(true);
    profile->addField({}, Column::ClientData::Remark, 0, 0, 1, 8);
    profile->grid()->setRowStretch(1, 1); // the profile at the top of its tab
    profile->setCursor(DM1->ADODataSet1);
    RzPageControl2 = named(new QTabWidget, u"RzPageControl2"_s);
    RzPageControl2->addTab(contactPage, u"联系人资料"_s);
    RzPageControl2->addTab(visits, u"拜访记录"_s);
    RzPageControl2->addTab(orders, u"销售记录"_s);
    RzPageControl2->addTab(bespeaks, u"预约记录"_s);
    RzPageControl2->addTab(profile, u"客户公司概况"_s);

    splitter = named(new QSplitter(Qt::Vertical), u"splitter"_s);
    splitter->addWidget(RzPageControl1);
    splitter->addWidget(RzPageControl2);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);
    splitter->setChildrenCollapsible(false);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(splitter);

    // Double clicks edit, as the default entries do.
    const QList<QPair<ListWindow *, int>> edits{{clients, EditClientRow},
                                                {contacts, EditLinkMan},
                                                {visits, EditVisit},
                                                {orders, EditOrder},
                                                {bespeaks, EditBespeak}};
    for (const auto &[list, code] : edits) {
        connect(list->dataGrid(), &DataGrid::rowActivated, this, [this, list, code] {
            if (QAction *entry = list->action(code); entry && entry->isEnabled())
                EditClient(code);
        });
    }
}

ListWindow *TClientListForm::makeList(const QString &gridName, const QString &menuName)
{
    auto *list = new ListWindow;
    list->dataGrid()->setObjectName(gridName);
    list->popupMenu()->setObjectName(menuName);
    list->mainLayout()->setContentsMargins(0, 0, 0, 0);
    list->setWindowTitle(windowTitle());
    connect(list, &ListWindow::commandTriggered, this, [this](int code) {
        if (code == HomePage || code == MailClient || code == MailLinkMan)
            SendEMailorWeb(code);
        else
            EditClient(code);
    });
    return list;
}

void TClientListForm::buildMenus()
{
    using Key = QKeySequence;
    const auto command = [](int code, const QString &caption, const Key &key = {},
                            const QString &hint = {}) {
        return ListWindow::Command{code, caption, key, hint};
    };

    clients->addCommand(command(NewClient, u"新增"_s, Key(Qt::CTRL | Qt::Key_A)));
    QAction *editEntry =
        clients->addCommand(command(EditClientRow, u"编辑"_s, Key(Qt::CTRL | Qt::Key_E)));
    clients->addCommand(command(DeleteClient, u"删除"_s, Key(Qt::Key_Delete)));
    clients->addSeparator();
    clients->addCommand(command(RefreshClients, u"刷新"_s, Key(Qt::Key_F5)));
    clients->addSeparator();
    clients->addCommand(
        command(ResetClients, u"复位"_s, {}, u"重新读取数据库记录(还原搜索后的数据显示)"_s));
    clients->addSeparator();
    clients->addCommand(command(HomePage, u"公司主页"_s));
    clients->addCommand(command(MailClient, u"发电子邮件"_s));
    clients->addSeparator();
    clients->addCommand(print(u"打印客户资料"_s, 1));
    clients->addCommand({ExportCode, u"导出客户资料"_s, {}, {}, ListWindow::Role::Export});
    clients->popupMenu()->setDefaultAction(editEntry);

    struct Detail
    {
        ListWindow *list;
        int first;
        QString printCaption;
        int report;
    };
    const QList<Detail> details{{contacts, NewLinkMan, u"打印联系人资料"_s, 211},
                                {visits, NewVisit, u"打印拜访记录"_s, 212},
                                {orders, NewOrder, u"打印销售记录"_s, 213},
                                {bespeaks, NewBespeak, u"打印预约记录"_s, 214}};
    for (const Detail &d : details) {
        d.list->addCommand(command(d.first, u"新增"_s));
        QAction *editRow = d.list->addCommand(command(d.first + 1, u"编辑"_s));
        d.list->popupMenu()->setDefaultAction(editRow);
        d.list->addCommand(command(d.first + 2, u"删除"_s));
        d.list->addSeparator();
        d.list->addCommand(command(d.first + 3, u"刷新"_s));
        d.list->addSeparator();
        if (d.list == contacts) {
            d.list->addCommand(command(MailLinkMan, u"发电子邮件"_s));
            d.list->addSeparator();
        }
        d.list->addCommand(print(d.printCaption, d.report));
    }
    // Orders and appointments are edited by windows of their own; until
    // those are there, their entries wait (an appointment is deleted here).
    for (int code = NewOrder; code <= DeleteOrder; ++code)
        orders->action(code)->setEnabled(bool(orderCommand));
    for (int code = NewBespeak; code <= EditBespeak; ++code)
        bespeaks->action(code)->setEnabled(bool(bespeakCommand));
}

RecordView *TClientListForm::clientView()
{
    using namespace Column::ClientData;
    auto *view = named(new RecordView(u" 客户资料信息 "_s), u"clientView"_s);
    view->addField(u"客户代码："_s, ID, 0, 0);
    view->addField(u"公司名称："_s, CoName, 0, 1);
    view->addField(u"客户类型："_s, ClientTypes, 0, 2);
    view->addField(u"所属区域："_s, Area, 1, 0);
    view->addField({}, Region, 1, 1);
    view->addField(u"客户等级："_s, ClientTier, 1, 2);
    view->addField(u"通迅地址："_s, Address, 2, 0, 2);
    view->addField(u"邮政编码："_s, Postalcode, 2, 2);
    dialFrom(view->addField(u"电话："_s, TEL, 3, 0));
    view->addField(u"传真："_s, FAX, 3, 1);
    view->addField(u"电子邮件："_s, EMail, 3, 2);
    view->addField(u"公司主页："_s, WEBs, 4, 0, 3);
    view->addField(u"公司概况："_s, Remark, 5, 0, 3, 2);
    view->setCursor(DM1->ADODataSet1);
    return view;
}

RecordView *TClientListForm::contactView()
{
    using namespace Column::LinkMan;
    auto *view = named(new RecordView(u"联系人信息"_s), u"contactView"_s);
    view->addField(u"姓名："_s, LinkManID, 0, 0);
    view->addField(u"公司名称："_s, ClientName, 0, 1);
    view->addField(u"主要联系人："_s, MostlyLinkMan, 0, 2);
    view->addField(u"职务："_s, Duty, 1, 0);
    view->addField(u"部门："_s, Branch, 1, 1);
    view->addField(u"生日："_s, Birthday, 1, 2);
    dialFrom(view->addField(u"办公电话："_s, OfficeTEL, 2, 0));
    dialFrom(view->addField(u"移动电话："_s, MobileTEL, 2, 1));
    dialFrom(view->addField(u"家庭电话："_s, HomeTEL, 2, 2));
    view->addField(u"传真："_s, FAX, 3, 0);
    view->addField(u"电子邮箱："_s, Email, 3, 1);
    view->addField(u"通迅地址："_s, HomeAddress, 3, 2);
    view->addField(u"备注："_s, Remark, 4, 0, 3, 2);
    view->setCursor(DM1->ADODataSet2);
    return view;
}

void TClientListForm::showEvent(QShowEvent *event)
{
    RzPageControl2->setCurrentIndex(0);
    QWidget::showEvent(event);
}

void TClientListForm::EditClient(int code)
{
    SharedCursor *clientCursor = DM1->ADODataSet1;
    const bool anyClient = clientCursor->currentRow() >= 0;
    auto open = [](QDialog *editor) {
        if (editor)
            editor->exec();
    };
    auto append = [&](SharedCursor *detail, QDialog *editor) {
        // A detail row belongs to a client.
        if (anyClient && detail->append())
            open(editor);
    };
    auto editRow = [&](SharedCursor *detail, QDialog *editor) {
        if (detail->currentRow() >= 0)
            open(editor);
    };
    auto requery = [](SharedCursor *c) {
        if (c->isOpen())
            c->requery();
    };
    switch (code) {
    case NewClient:
        if (clientCursor->append())
            open(EditClientForm);
        break;
    case EditClientRow:
        editRow(clientCursor, EditClientForm);
        break;
    case DeleteClient:
        deleteClient();
        break;
    case RefreshClients:
        requery(clientCursor);
        break;
    case NewLinkMan:
        append(DM1->ADODataSet2, EditLinkmanForm);
        break;
    case EditLinkMan:
        editRow(DM1->ADODataSet2, EditLinkmanForm);
        break;
    case DeleteLinkMan:
        DeleteData(DM1->ADODataSet2, DM1->LinkManList);
        break;
    case RefreshLinkMen:
        requery(DM1->ADODataSet2);
        break;
    case NewVisit:
        append(DM1->ADODataSet4, CallatForm);
        break;
    case EditVisit:
        editRow(DM1->ADODataSet4, CallatForm);
        break;
    case DeleteVisit:
        DeleteData(DM1->ADODataSet4, DM1->ADODataSet10);
        break;
    case RefreshVisits:
        requery(DM1->ADODataSet4);
        break;
    case RefreshOrders:
        requery(DM1->ADODataSet6);
        break;
    case DeleteBespeak:
        // Whatever the answer, the appointment lists are read again.
        DeleteData(DM1->ADODataSet8, DM1->Ado_DsRc);
        requery(DM1->Ado_DsRc);
        requery(DM1->Ado_DsRc1);
        break;
    case RefreshBespeaks:
        requery(DM1->ADODataSet8);
        break;
    case ResetClients:
        ClientFocus::showAllClients(*DM1); // an error leaves the list as it is
        break;
    default:
        if (code >= NewOrder && code <= DeleteOrder && orderCommand)
            orderCommand(code);
        else if (code >= NewBespeak && code <= EditBespeak && bespeakCommand)
            bespeakCommand(code);
        break;
    }
}

void TClientListForm::deleteClient()
{
    MessageRequest ask{
        u"警告"_s,
        u"删除该客户记录将会使与该客户相关的所有基本资料都被删除，您确定要删除这些记录吗？删除后不可恢复！"_s,
        MessageIcon::Warning,
        {MbYes, MbNo}};
    ask.defaultButton = MbNo;
    if (MessageBoxes::show(ask) != MbYes)
        return;
    if (DM1->ADODataSet1->isEmpty()) {
        MessageBoxes::show(u"错误"_s, u"没有发现可删除的记录"_s, MessageIcon::Warning);
        return;
    }
    QString error;
    if (!ClientRecords::deleteCurrentClient(*DM1, &error)) {
        qWarning("client delete failed: %s", qPrintable(error));
        MessageBoxes::show(u"错误"_s, u"内容删除失败！在此之前，可能记录已经被删除！"_s,
                           MessageIcon::Critical);
        return;
    }
    if (ordersDeleted)
        ordersDeleted();
}

void TClientListForm::DeleteData(SharedCursor *detail, SharedCursor *list)
{
    if (MessageBoxes::show(u"询问"_s, u"您确定要删除这条记录吗？"_s, MessageIcon::Question,
                           {MbYes, MbNo}) != MbYes)
        return;
    if (detail->isEmpty() || detail->currentRow() < 0) {
        MessageBoxes::show(u"错误"_s, u"没有发现可删除的记录"_s, MessageIcon::Warning);
        return;
    }
    if (detail->remove() && (!list->isOpen() || list->requery()))
        return;
    MessageBoxes::show(u"警告"_s, u"记录删除失败，可能在此之前已经被删除或更改过，请刷新数据库。"_s,
                       MessageIcon::Warning);
}

void TClientListForm::SendEMailorWeb(int code)
{
    using namespace Column;
    if (code == HomePage) {
        const QString web = DM1->ADODataSet1->value(ClientData::WEBs).toString().trimmed();
        if (web.isEmpty())
            MessageBoxes::show(u"提示"_s, u"该公司没有主页信息！"_s, MessageIcon::Information);
        else
            DesktopShell::open(QUrl::fromUserInput(web));
        return;
    }
    const bool client = code == MailClient;
    const QString address = client ? DM1->ADODataSet1->value(ClientData::EMail).toString().trimmed()
                                   : DM1->ADODataSet2->value(LinkMan::Email).toString().trimmed();
    if (address.isEmpty()) {
        MessageBoxes::show(
            u"提示"_s, client ? u"没有该公司的电子邮件信息！"_s : u"没有该联系人的电子邮件信息！"_s,
            MessageIcon::Information);
        return;
    }
    DesktopShell::open(QUrl(u"mailto:"_s + address));
}

void TClientListForm::FocusClientRecord(const QString &clientName, const QString &contactNum,
                                        const QString &contactName, bool show,
                                        const QString &visitTime)
{
    if (show) {
        PanelClient->collapse();
        PanelLinkMan->collapse();
    }
    const ClientFocus::Found found =
        ClientFocus::focus(*DM1, clientName, contactNum, contactName, visitTime);
    if (!show || found == ClientFocus::Found::Busy)
        return;
    PanelClient->expand();
    if (found == ClientFocus::Found::Contact) {
        RzPageControl2->setCurrentIndex(0);
        PanelLinkMan->expand();
    } else if (found == ClientFocus::Found::Visit) {
        RzPageControl2->setCurrentIndex(1);
    }
}
