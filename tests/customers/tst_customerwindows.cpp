#include "common/driving.h"
#include "common/offscreenscreen.h"
#include "common/screenshots.h"
#include "common/usersfixture.h"
#include "customers/callatform.h"
#include "customers/clientlistform.h"
#include "customers/editclientform.h"
#include "customers/editlinkmanform.h"
#include "customers/linkmanform.h"
#include "customers/visitform.h"
#include "widgets/collapsiblepanel.h"
#include "widgets/datagrid.h"
#include "widgets/datebox.h"
#include "widgets/listwindow.h"
#include "widgets/memoedit.h"
#include "widgets/recordnavigator.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

using namespace Qt::StringLiterals;

// The customer windows driven as a user drives them, on both engines.
class TestCustomerWindows : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void clientListLayoutAndMenus();
    void dispatcherAddsEditsAndDeletes();
    void deleteClientAsksAndCascades();
    void focusArrangesPanelsAndTabs_data();
    void focusArrangesPanelsAndTabs();
    void mailAndHomePage_data();
    void mailAndHomePage();
    void clientEditorRenamesAndChecks();
    void clientEditorNavigatorSavesFirst();
    void clientEditorStartsAgainAfterARefusedNewClient();
    void clientEditorGrowsCategoriesAndCities();
    void contactEditorQuestions();
    void contactListSearch_data();
    void contactListSearch();
    void contactListOperatorsAndLocate();
    void visitListDateFieldAndDetails();
    void visitEditorRulesAndCaption();
    void visitEditorFailedSaveCloses();

private:
    SharedCursor *clients() { return m_f->dm().ADODataSet1; }
    int count(const QString &sql, const QVariantList &values = {})
    {
        return m_f->scalar(sql, values).toInt();
    }
    bool locateClient(const QString &name) { return clients()->locate(u"CoName"_s, name); }
    // Runs fn on the editor the next command opens, then the command.
    template<typename Editor> void withEditor(std::function<void(Editor *)> fn)
    {
        onNextDialog<Editor>(fn);
    }

    std::unique_ptr<UsersFixture> m_f;
    std::unique_ptr<TClientListForm> m_list;
    int m_zhangNum = 0;
};

void TestCustomerWindows::initTestCase()
{
    if (const QString why = TestDatabase::unavailableReason(); !why.isEmpty())
        QSKIP(qPrintable(why));
}

void TestCustomerWindows::init()
{
    m_f = std::make_unique<UsersFixture>();
    QVERIFY(m_f->ready());
    const QString client = u"INSERT INTO ClientData (ID, CoName, ClientTier, ClientTypes, EMail, "
                           "WEBs, Remark) VALUES (?, ?, ?, ?, ?, ?, ?)"_s;
    QVERIFY(m_f->exec(client, {u"C001"_s, u"Acme Trading"_s, u"★★★"_s, u"客户来电"_s,
                               u"sales@acme.example"_s, u"www.acme.example"_s, u"做进出口贸易"_s}));
    QVERIFY(m_f->exec(client, {u"C002"_s, u"O'Brien Ltd"_s, u"★"_s, {}, {}, {}, {}}));
    const QString contact = u"INSERT INTO LinkMan (ClientName, LinkManID, Duty, Branch, Email, "
                            "Birthday) VALUES (?, ?, ?, ?, ?, ?)"_s;
    QVERIFY(m_f->exec(contact, {u"Acme Trading"_s, u"张三"_s, u"经理"_s, u"O'Neil部"_s,
                                u"zs@acme.example"_s, u"1980-05-06 00:00:00"_s}));
    QVERIFY(m_f->exec(contact, {u"Acme Trading"_s, u"李四"_s, u"采购"_s, u"100%达标"_s, u""_s,
                                u"2008-01-01 00:00:00"_s}));
    QVERIFY(m_f->exec(contact, {u"O'Brien Ltd"_s, u"Pat"_s, {}, u"100_部"_s, {}, {}}));
    m_zhangNum = m_f->scalar(u"SELECT Num FROM LinkMan WHERE LinkManID = ?"_s, {u"张三"_s}).toInt();
    const QString visit = u"INSERT INTO ClientVisit (ClientName, Dates, Motif, Principal, "
                          "Personnel, PhoneNum) VALUES (?, ?, ?, ?, ?, ?)"_s;
    QVERIFY(m_f->exec(
        visit,
        {u"Acme Trading"_s, u"2026-03-01 00:00:00"_s, u"首次拜访"_s, u"张三"_s, u"bob"_s, {}}));
    QVERIFY(m_f->exec(visit, {u"Acme Trading"_s, u"2026-03-01 14:30:00"_s, u"来电"_s, u"李四"_s,
                              u"bob"_s, u"13800138000"_s}));
    QVERIFY(m_f->exec(
        visit,
        {u"O'Brien Ltd"_s, u"2026-03-02 09:00:00"_s, u"It's agreed"_s, u"Pat"_s, u"carol"_s, {}}));
    QVERIFY(m_f->exec(u"INSERT INTO ProductSell (OrderFormID, ClientName, SellDate) VALUES "
                      "('D001', 'Acme Trading', '2026-03-01 00:00:00')"_s));
    QVERIFY(m_f->exec(u"INSERT INTO SellDetail (OrderFormID, ClientName, ProductName, Number) "
                      "VALUES ('D001', 'Acme Trading', 'P1', 2)"_s));
    QVERIFY(m_f->exec(u"INSERT INTO tb_Client_rc (ClientName, Caption, Start, Finish, Rc_Type) "
                      "VALUES ('Acme Trading', '回访', '2026-03-05 10:00:00', "
                      "'2026-03-05 11:00:00', 1)"_s));
    for (SharedCursor *c : m_f->dm().cursors()) {
        if (c->isOpen())
            c->requery();
    }
    EditClientForm = new TEditClientForm;
    EditLinkmanForm = new TEditLinkmanForm;
    CallatForm = new TCallatForm;
    EditClientForm->openLinkmanEditor = [] { EditLinkmanForm->exec(); };
    EditClientForm->openVisitEditor = [] { CallatForm->exec(); };
    m_list = std::make_unique<TClientListForm>();
    m_list->resize(1000, 700);
    m_list->show();
    QVERIFY(locateClient(u"Acme Trading"_s));
}

void TestCustomerWindows::cleanup()
{
    m_list.reset();
    delete EditClientForm;
    delete EditLinkmanForm;
    delete CallatForm;
    EditClientForm = nullptr;
    EditLinkmanForm = nullptr;
    CallatForm = nullptr;
    m_f.reset();
}

void TestCustomerWindows::clientListLayoutAndMenus()
{
    QVERIFY(m_list->PanelClient->isCollapsed());
    QVERIFY(m_list->PanelLinkMan->isCollapsed());
    QCOMPARE(m_list->RzPageControl2->count(), 5);
    QCOMPARE(m_list->RzPageControl2->tabText(4), u"客户公司概况"_s);
    QCOMPARE(m_list->RzPageControl2->currentIndex(), 0);
    QCOMPARE(m_list->clients->cursor()->recordCount(), 2);
    QCOMPARE(m_list->contacts->cursor()->recordCount(), 2); // Acme's

    // Codes, shortcuts and the entries that wait for their windows.
    QCOMPARE(m_list->clients->action(1)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_A));
    QCOMPARE(m_list->clients->action(2)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_E));
    QCOMPARE(m_list->clients->action(3)->shortcut(), QKeySequence(Qt::Key_Delete));
    QCOMPARE(m_list->clients->action(4)->shortcut(), QKeySequence(Qt::Key_F5));
    QCOMPARE(m_list->clients->action(32)->toolTip(), u"重新读取数据库记录(还原搜索后的数据显示)"_s);
    QCOMPARE(m_list->clients->popupMenu()->defaultAction(), m_list->clients->action(2));
    for (int code : {13, 14, 15})
        QVERIFY(!m_list->orders->action(code)->isEnabled());
    // Without the appointment editor, new and edit wait; the list deletes
    // appointments itself.
    for (int code : {17, 18})
        QVERIFY(!m_list->bespeaks->action(code)->isEnabled());
    QVERIFY(m_list->bespeaks->action(19)->isEnabled());
    QVERIFY(m_list->contacts->action(102));

    m_list->PanelClient->expand();
    m_list->PanelLinkMan->expand();
    saveScreenshot(m_list.get(), u"client-list"_s);
    m_list->RzPageControl2->setCurrentIndex(1);
    saveScreenshot(m_list.get(), u"client-list-visits"_s);
}

void TestCustomerWindows::dispatcherAddsEditsAndDeletes()
{
    // 1: a new client through the editor.
    withEditor<TEditClientForm>([](TEditClientForm *e) {
        saveScreenshot(e, u"client-editor"_s);
        typeInto(e->RzDBEdit1, u"C003"_s);
        typeInto(e->RzDBEdit2, u"新客户"_s);
        QTest::mouseClick(e->RzBitBtn1, Qt::LeftButton);
        QVERIFY(!e->isVisible());
    });
    m_list->EditClient(TClientListForm::NewClient);
    QCOMPARE(count(u"SELECT count(*) FROM ClientData WHERE CoName = ?"_s, {u"新客户"_s}), 1);

    // 5: a new contact carries the client's name; saving it lists it.
    QVERIFY(locateClient(u"新客户"_s));
    withEditor<TEditLinkmanForm>([](TEditLinkmanForm *e) {
        QCOMPARE(e->RzDBEdit2->text(), u"新客户"_s);
        QVERIFY(!e->RzDBEdit2->isEnabled());
        typeInto(e->RzDBEdit1, u"王五"_s);
        QTest::mouseClick(e->RzBitBtn2, Qt::LeftButton);
    });
    m_list->EditClient(TClientListForm::NewLinkMan);
    QCOMPARE(count(u"SELECT count(*) FROM LinkMan WHERE ClientName = ? AND LinkManID = ?"_s,
                   {u"新客户"_s, u"王五"_s}),
             1);
    QCOMPARE(m_list->contacts->cursor()->recordCount(), 1);

    // 6 by a double click's code; 7 deletes after asking.
    m_f->boxes().answers = {MbNo};
    m_list->EditClient(TClientListForm::DeleteLinkMan);
    QCOMPARE(m_f->boxes().last().text, u"您确定要删除这条记录吗？"_s);
    QCOMPARE(count(u"SELECT count(*) FROM LinkMan WHERE LinkManID = ?"_s, {u"王五"_s}), 1);
    m_f->boxes().answers = {MbYes};
    m_list->EditClient(TClientListForm::DeleteLinkMan);
    QCOMPARE(count(u"SELECT count(*) FROM LinkMan WHERE LinkManID = ?"_s, {u"王五"_s}), 0);
    m_f->boxes().answers = {MbYes};
    m_list->EditClient(TClientListForm::DeleteLinkMan);
    QCOMPARE(m_f->boxes().last().text, u"没有发现可删除的记录"_s);

    // 9: a visit with a subject only is saved.
    withEditor<TCallatForm>([](TCallatForm *e) {
        typeInto(e->RzDBEdit1, u"上门拜访"_s);
        QTest::mouseClick(e->RzBitBtn1, Qt::LeftButton);
    });
    m_list->EditClient(TClientListForm::NewVisit);
    QCOMPARE(count(u"SELECT count(*) FROM ClientVisit WHERE ClientName = ?"_s, {u"新客户"_s}), 1);
    QCOMPARE(m_list->visits->cursor()->recordCount(), 1);

    // 32 after a narrowing shows every client again.
    m_list->FocusClientRecord(u"O'Brien Ltd"_s, u"0"_s, {}, true, {});
    QCOMPARE(clients()->recordCount(), 1);
    m_list->EditClient(TClientListForm::ResetClients);
    QCOMPARE(clients()->recordCount(), 3);
}

void TestCustomerWindows::deleteClientAsksAndCascades()
{
    MessageRecorder &boxes = m_f->boxes();
    QVERIFY(locateClient(u"O'Brien Ltd"_s));
    boxes.answers = {MbNo};
    m_list->EditClient(TClientListForm::DeleteClient);
    QCOMPARE(boxes.last().caption, u"警告"_s);
    QCOMPARE(boxes.last().defaultButton, int(MbNo));
    QCOMPARE(count(u"SELECT count(*) FROM ClientData"_s), 2);

    boxes.answers = {MbYes};
    m_list->EditClient(TClientListForm::DeleteClient);
    QCOMPARE(count(u"SELECT count(*) FROM ClientData"_s), 1);
    QCOMPARE(count(u"SELECT count(*) FROM LinkMan WHERE ClientName = ?"_s, {u"O'Brien Ltd"_s}), 0);
    QCOMPARE(count(u"SELECT count(*) FROM ClientVisit WHERE ClientName = ?"_s, {u"O'Brien Ltd"_s}),
             0);
    QCOMPARE(count(u"SELECT count(*) FROM LinkMan"_s), 2); // Acme's stay
    QCOMPARE(count(u"SELECT count(*) FROM ClientVisit"_s), 2);
    QCOMPARE(count(u"SELECT count(*) FROM SellDetail"_s), 1);
}

void TestCustomerWindows::focusArrangesPanelsAndTabs_data()
{
    QTest::addColumn<QString>("contactNum");
    QTest::addColumn<QString>("contactName");
    QTest::addColumn<QString>("visitTime");
    QTest::addColumn<int>("tab");
    QTest::addColumn<bool>("contactPanel");
    QTest::addColumn<QString>("selected"); // the contact or visit subject selected

    QTest::newRow("contact number") << u"*"_s << QString() << QString() << 0 << true << u"张三"_s;
    QTest::newRow("contact name") << u"0"_s << u"李四"_s << QString() << 0 << true << u"李四"_s;
    QTest::newRow("visit time") << u"0"_s << QString() << u"2026-03-01 14:30:00"_s << 1 << false
                                << u"来电"_s;
    QTest::newRow("no number") << u"abc"_s << u"李四"_s << QString() << 2 << false << QString();
}

void TestCustomerWindows::focusArrangesPanelsAndTabs()
{
    QFETCH(QString, contactNum);
    QFETCH(QString, contactName);
    QFETCH(QString, visitTime);
    QFETCH(int, tab);
    QFETCH(bool, contactPanel);
    QFETCH(QString, selected);
    if (contactNum == u"*"_s)
        contactNum = QString::number(m_zhangNum);
    m_list->PanelLinkMan->expand();
    m_list->RzPageControl2->setCurrentIndex(2);
    m_list->FocusClientRecord(u"acme trading"_s, contactNum, contactName, true, visitTime);
    QCOMPARE(clients()->recordCount(), 1);
    QVERIFY(!m_list->PanelClient->isCollapsed());
    QCOMPARE(m_list->RzPageControl2->currentIndex(), tab);
    QCOMPARE(!m_list->PanelLinkMan->isCollapsed(), contactPanel);
    if (tab == 0)
        QCOMPARE(m_f->dm().ADODataSet2->value(u"LinkManID"_s).toString(), selected);
    else if (tab == 1)
        QCOMPARE(m_f->dm().ADODataSet4->value(u"Motif"_s).toString(), selected);

    // An unknown client leaves the list empty until the reset.
    m_list->FocusClientRecord(u"无此客户"_s, u"0"_s, {}, false, {});
    QVERIFY(clients()->isEmpty());
    QVERIFY(m_list->contacts->cursor()->isEmpty());
}

void TestCustomerWindows::mailAndHomePage_data()
{
    QTest::addColumn<QString>("client");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("opened");
    QTest::addColumn<QString>("message");

    QTest::newRow("home page") << u"Acme Trading"_s << 100 << u"http://www.acme.example"_s
                               << QString();
    QTest::newRow("client mail") << u"Acme Trading"_s << 101 << u"mailto:sales@acme.example"_s
                                 << QString();
    QTest::newRow("contact mail") << u"Acme Trading"_s << 102 << u"mailto:zs@acme.example"_s
                                  << QString();
    QTest::newRow("no home page") << u"O'Brien Ltd"_s << 100 << QString()
                                  << u"该公司没有主页信息！"_s;
    QTest::newRow("no client mail")
        << u"O'Brien Ltd"_s << 101 << QString() << u"没有该公司的电子邮件信息！"_s;
    QTest::newRow("no contact mail")
        << u"O'Brien Ltd"_s << 102 << QString() << u"没有该联系人的电子邮件信息！"_s;
}

void TestCustomerWindows::mailAndHomePage()
{
    QFETCH(QString, client);
    QFETCH(int, code);
    QFETCH(QString, opened);
    QFETCH(QString, message);
    QVERIFY(locateClient(client));
    if (code == 102)
        QVERIFY(m_f->dm().ADODataSet2->locate(u"LinkManID"_s,
                                              client == u"Acme Trading"_s ? u"张三"_s : u"Pat"_s));
    m_list->SendEMailorWeb(code);
    MessageRecorder &boxes = m_f->boxes();
    if (opened.isEmpty()) {
        QVERIFY(boxes.opened.isEmpty());
        QCOMPARE(boxes.last().text, message);
        QCOMPARE(boxes.last().caption, u"提示"_s);
    } else {
        QCOMPARE(boxes.opened.size(), 1);
        QCOMPARE(boxes.opened.first().toString(), opened);
    }
}

void TestCustomerWindows::clientEditorRenamesAndChecks()
{
    MessageRecorder &boxes = m_f->boxes();
    // A name another client has, in other letter case, is refused.
    withEditor<TEditClientForm>([&](TEditClientForm *e) {
        e->RzDBEdit2->selectAll();
        typeInto(e->RzDBEdit2, u"o'brien LTD"_s);
        QTest::mouseClick(e->RzBitBtn1, Qt::LeftButton);
        QVERIFY(e->isVisible());
        QVERIFY(boxes.last().text.contains(u"o'brien LTD"_s));
        // Another client's code: said, and the box shows the code again.
        e->RzDBEdit1->selectAll();
        typeInto(e->RzDBEdit1, u"c002"_s);
        emit e->RzDBEdit1->editingFinished();
        QCOMPARE(boxes.last().text, u"您输入的编号已存在，请重新输入！"_s);
        QCOMPARE(e->RzDBEdit1->text(), u"C001"_s);
        // Only the letter case changes: still a rename of every linked row.
        e->RzDBEdit2->selectAll();
        typeInto(e->RzDBEdit2, u"ACME Trading"_s);
        QTest::mouseClick(e->RzBitBtn1, Qt::LeftButton);
        QVERIFY(!e->isVisible());
    });
    m_list->EditClient(TClientListForm::EditClientRow);
    for (const QString &table :
         {u"LinkMan"_s, u"ClientVisit"_s, u"ProductSell"_s, u"SellDetail"_s, u"tb_Client_rc"_s}) {
        QCOMPARE(count(u"SELECT count(*) FROM %1 WHERE ClientName = ?"_s.arg(table),
                       {u"ACME Trading"_s}),
                 table == u"LinkMan"_s || table == u"ClientVisit"_s ? 2 : 1);
    }
    QCOMPARE(m_list->contacts->cursor()->recordCount(), 2);

    // Closing with a change asks; No keeps the editor and the change.
    withEditor<TEditClientForm>([&](TEditClientForm *e) {
        typeInto(e->RzDBEdit5, u"0755-1234"_s);
        boxes.answers = {MbNo};
        QTest::mouseClick(e->RzBitBtn2, Qt::LeftButton);
        QCOMPARE(boxes.last().text, u"该客户资料已经修改过，您确定要放弃保存并退出吗？"_s);
        QVERIFY(e->isVisible());
        QCOMPARE(e->RzDBEdit5->text(), u"0755-1234"_s);
        boxes.answers = {MbYes};
        e->reject();
        QVERIFY(!e->isVisible());
    });
    m_list->EditClient(TClientListForm::EditClientRow);
    QCOMPARE(clients()->state(), SharedCursor::State::Browse);
    QVERIFY(count(u"SELECT count(*) FROM ClientData WHERE TEL = ?"_s, {u"0755-1234"_s}) == 0);
}

void TestCustomerWindows::clientEditorNavigatorSavesFirst()
{
    // A pending rename goes through the same save as "保存" before the
    // navigator leaves the row.
    QVERIFY(clients()->first());
    const QString first = clients()->value(u"CoName"_s).toString();
    withEditor<TEditClientForm>([&](TEditClientForm *e) {
        e->RzDBEdit2->selectAll();
        typeInto(e->RzDBEdit2, first + u" 集团"_s);
        auto *next = e->findChild<QToolButton *>(u"navNext"_s);
        QVERIFY(next);
        QTest::mouseClick(next, Qt::LeftButton);
        QCOMPARE(clients()->currentRow(), 1);
    });
    m_list->EditClient(TClientListForm::EditClientRow);
    QVERIFY(count(u"SELECT count(*) FROM LinkMan WHERE ClientName = ?"_s, {first + u" 集团"_s}) >
            0);
}

void TestCustomerWindows::clientEditorStartsAgainAfterARefusedNewClient()
{
    // The database turns every new client away.
    if (TestDatabase::isPostgres()) {
        QVERIFY(m_f->exec(u"CREATE FUNCTION refuse() RETURNS trigger AS $$ BEGIN "
                          "RAISE EXCEPTION 'refused'; END $$ LANGUAGE plpgsql"_s));
        QVERIFY(m_f->exec(u"CREATE TRIGGER refuse BEFORE INSERT ON ClientData "
                          "FOR EACH ROW EXECUTE FUNCTION refuse()"_s));
    } else {
        QVERIFY(m_f->exec(u"CREATE TRIGGER refuse BEFORE INSERT ON ClientData "
                          "BEGIN SELECT RAISE(ABORT, 'refused'); END"_s));
    }
    MessageRecorder &boxes = m_f->boxes();
    withEditor<TEditClientForm>([&](TEditClientForm *e) {
        typeInto(e->RzDBEdit1, u"C009"_s);
        typeInto(e->RzDBEdit2, u"被拒客户"_s);
        QTest::mouseClick(e->RzBitBtn1, Qt::LeftButton);
        QVERIFY(e->isVisible());
        QCOMPARE(boxes.shown.size(), 1); // the data module's report
        // The change is gone, and the editor holds a new blank row again.
        QCOMPARE(clients()->state(), SharedCursor::State::Insert);
        QVERIFY(e->RzDBEdit2->text().isEmpty());
        QVERIFY(m_f->exec(u"DROP TRIGGER refuse"_s +
                          (TestDatabase::isPostgres() ? u" ON ClientData"_s : QString())));
        typeInto(e->RzDBEdit1, u"C009"_s);
        typeInto(e->RzDBEdit2, u"第二次"_s);
        QTest::mouseClick(e->RzBitBtn1, Qt::LeftButton);
        QVERIFY(!e->isVisible());
    });
    m_list->EditClient(TClientListForm::NewClient);
    QCOMPARE(count(u"SELECT count(*) FROM ClientData WHERE CoName = ?"_s, {u"第二次"_s}), 1);
    // Typed beyond the column's width, a field stops at it.
    withEditor<TEditClientForm>([&](TEditClientForm *e) {
        QCOMPARE(e->RzDBComboBox1->lineEdit()->maxLength(), 50);
        QCOMPARE(e->RzDBEdit3->maxLength(), 255);
    });
    m_list->EditClient(TClientListForm::EditClientRow);
}

void TestCustomerWindows::clientEditorGrowsCategoriesAndCities()
{
    QVERIFY(m_f->dm().ADOTable1->first());
    const QString province = m_f->dm().ADOTable1->value(u"SfName"_s).toString();
    withEditor<TEditClientForm>([&](TEditClientForm *e) {
        e->RzDBComboBox1->setCurrentText(u"代理商"_s);
        emit e->RzDBComboBox1->lineEdit()->editingFinished();
        e->RzDBLookupComboBox2->setCurrentText(province);
        e->DBComboBox2->setCurrentText(u"新城市"_s);
        QTest::mouseClick(e->RzBitBtn1, Qt::LeftButton);
        QVERIFY(!e->isVisible());
    });
    m_list->EditClient(TClientListForm::EditClientRow);
    QCOMPARE(count(u"SELECT count(*) FROM Sort WHERE Sorts = ? AND Items = ?"_s,
                   {u"客户类型"_s, u"代理商"_s}),
             1);
    QCOMPARE(count(u"SELECT count(*) FROM ZoneInfo_Cs WHERE Z_csmc = ?"_s, {u"新城市"_s}), 1);
    QVERIFY(m_f->dm().CityList.contains(u"新城市"_s));
    QVERIFY(m_f->dm().categoryList(u"客户类型"_s).contains(u"代理商"_s));
    QCOMPARE(clients()->value(u"Region"_s).toString(), u"新城市"_s);
}

void TestCustomerWindows::contactEditorQuestions()
{
    MessageRecorder &boxes = m_f->boxes();
    // An untouched new contact saves nothing and asks, being still new.
    withEditor<TEditLinkmanForm>([&](TEditLinkmanForm *e) {
        saveScreenshot(e, u"contact-editor"_s);
        boxes.answers = {MbNo};
        QTest::mouseClick(e->RzBitBtn2, Qt::LeftButton);
        QCOMPARE(boxes.last().text, u"您确定要放弃对联系人资料的修改吗？"_s);
        QVERIFY(e->isVisible());
        boxes.answers = {MbYes};
    });
    m_list->EditClient(TClientListForm::NewLinkMan);
    QCOMPARE(count(u"SELECT count(*) FROM LinkMan"_s), 3);

    // A new job title becomes an entry of its list; the birthday box clears.
    QVERIFY(m_f->dm().ADODataSet2->locate(u"LinkManID"_s, u"张三"_s));
    withEditor<TEditLinkmanForm>([&](TEditLinkmanForm *e) {
        e->RzDBComboBox1->setCurrentText(u"总监"_s);
        emit e->RzDBComboBox1->lineEdit()->editingFinished();
        e->cxDBDateEdit1->clearAction()->trigger();
        QVERIFY(e->cxDBDateEdit1->isBlank());
        QTest::mouseClick(e->RzBitBtn2, Qt::LeftButton);
        QVERIFY(!e->isVisible());
    });
    m_list->EditClient(TClientListForm::EditLinkMan);
    QCOMPARE(count(u"SELECT count(*) FROM Sort WHERE Sorts = ? AND Items = ?"_s,
                   {u"职务设置"_s, u"总监"_s}),
             1);
    QVERIFY(
        m_f->scalar(u"SELECT Birthday FROM LinkMan WHERE LinkManID = ?"_s, {u"张三"_s}).isNull());
    QCOMPARE(m_list->contacts->cursor()->value(u"Duty"_s).toString(), u"总监"_s);
}

void TestCustomerWindows::contactListSearch_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("op");
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("rows");        // -1: the whole list again
    QTest::addColumn<QString>("message"); // empty: none

    const QString notFound = u"没有找到任何关于“%1”的联系人记录，请点击确定返回！"_s;
    QTest::newRow("equal with a quote") << u"部门"_s << 0 << u"o'neil部"_s << 1 << QString();
    QTest::newRow("resembles a quote") << u"部门"_s << 1 << u"'Nei"_s << 1 << QString();
    QTest::newRow("percent is literal") << u"部门"_s << 1 << u"0%"_s << 1 << QString();
    QTest::newRow("underscore is literal") << u"部门"_s << 1 << u"0_"_s << 1 << QString();
    QTest::newRow("is empty") << u"电子邮件"_s << 2 << QString() << 2 << QString();
    QTest::newRow("not empty") << u"电子邮件"_s << 3 << QString() << 1 << QString();
    QTest::newRow("birthday") << u"生日"_s << 1 << u"2008-01-01"_s << 1 << QString();
    QTest::newRow("bad date") << u"生日"_s << 0 << u"2008-13-01"_s << 3
                              << u"您输入的日期格式不正确，请按照“2008-01-01”的格式重新输入！"_s;
    QTest::newRow("not found") << u"联系人"_s << 0 << u"赵六"_s << -1 << notFound.arg(u"赵六"_s);
    QTest::newRow("incomplete") << u"联系人"_s << 0 << QString() << 3
                                << u"请输入完整的搜索信息后再试！"_s;
}

void TestCustomerWindows::contactListSearch()
{
    QFETCH(QString, field);
    QFETCH(int, op);
    QFETCH(QString, key);
    QFETCH(int, rows);
    QFETCH(QString, message);
    TLinkManForm window;
    window.show();
    window.KeyList->setCurrentText(field);
    window.List->setCurrentIndex(op);
    window.Key->setText(key);
    if (window.Key->isEnabled())
        QTest::keyClick(window.Key, Qt::Key_Return); // Enter searches
    else
        QTest::mouseClick(window.RzBitBtn1, Qt::LeftButton);
    SharedCursor *list = window.cursor();
    QCOMPARE(list->recordCount(), rows < 0 ? 3 : rows);
    if (message.isEmpty())
        QVERIFY(m_f->boxes().shown.isEmpty());
    else
        QCOMPARE(m_f->boxes().last().text, message);
    if (rows < 0)
        QVERIFY(list->statementConditions().isEmpty());
    saveScreenshot(&window, u"contact-list"_s);
}

void TestCustomerWindows::contactListOperatorsAndLocate()
{
    TLinkManForm window;
    window.show();
    window.List->setCurrentIndex(2); // 是空 takes no key word
    QVERIFY(!window.Key->isEnabled());
    window.List->setCurrentIndex(1);
    QVERIFY(window.Key->isEnabled());

    window.KeyList->setCurrentText(u"部门"_s);
    window.Key->setText(u"100_部"_s);
    QVERIFY(window.search());
    QCOMPARE(window.cursor()->recordCount(), 1);
    // Locating a contact shows the whole list again with it selected.
    window.LocateLinkMan(m_zhangNum);
    QCOMPARE(window.cursor()->recordCount(), 3);
    QCOMPARE(window.cursor()->value(u"LinkManID"_s).toString(), u"张三"_s);

    // Details open the contact's editor without its navigator.
    bool navigatorHidden = false;
    withEditor<TEditLinkmanForm>([&](TEditLinkmanForm *e) {
        navigatorHidden = !e->RzDBNavigator1->isVisible();
        QCOMPARE(e->RzDBEdit1->text(), u"张三"_s);
    });
    window.run(TLinkManForm::ShowDetails);
    QVERIFY(navigatorHidden);
    QVERIFY(EditLinkmanForm->RzDBNavigator1->isVisibleTo(EditLinkmanForm));
}

void TestCustomerWindows::visitListDateFieldAndDetails()
{
    TVisitForm window;
    window.show();
    window.List->setCurrentIndex(1);
    window.KeyList->setCurrentText(u"日期"_s);
    QCOMPARE(window.List->currentIndex(), 0);
    QVERIFY(!window.List->isEnabled());
    // The whole day, the call at 14:30 included.
    window.Key->setText(u"2026-03-01"_s);
    QVERIFY(window.search());
    QCOMPARE(window.cursor()->recordCount(), 2);
    window.KeyList->setCurrentText(u"主题"_s);
    QVERIFY(window.List->isEnabled());
    window.Key->setText(u"it's agreed"_s);
    QVERIFY(window.search());
    QCOMPARE(window.cursor()->recordCount(), 1);
    window.KeyList->setCurrentText(u"负责人"_s);
    window.List->setCurrentIndex(1);
    window.Key->setText(u"李"_s);
    QVERIFY(window.search());
    QCOMPARE(window.cursor()->value(u"Principal"_s).toString(), u"李四"_s);
    saveScreenshot(&window, u"visit-list"_s);

    // Details on an empty list open nothing.
    window.Key->setText(u"无人"_s);
    QVERIFY(!window.search());
    QVERIFY(m_f->boxes().last().text.contains(u"客户拜访记录"_s));
    QVERIFY(m_f->exec(u"DELETE FROM ClientVisit"_s));
    window.cursor()->requery();
    window.run(TVisitForm::ShowDetails);
    QVERIFY(!QApplication::activeModalWidget());
}

void TestCustomerWindows::visitEditorRulesAndCaption()
{
    MessageRecorder &boxes = m_f->boxes();
    CallatForm->setCallerNumber(u"13800138000"_s);
    withEditor<TCallatForm>([&](TCallatForm *e) {
        QCOMPARE(e->windowTitle(), u"客户拜访、会面记录  【电话号码：13800138000】"_s);
        saveScreenshot(e, u"visit-editor"_s);
        QTest::mouseClick(e->RzBitBtn1, Qt::LeftButton); // neither subject nor date
        QCOMPARE(boxes.last().caption, u"重要"_s);
        QCOMPARE(boxes.last().text, u"请输入主题或客户联系的日期！"_s);
        QVERIFY(e->isVisible());
        e->cxDBDateEdit1->todayAction()->trigger(); // a date alone is enough
        QTest::mouseClick(e->RzBitBtn1, Qt::LeftButton);
        QVERIFY(!e->isVisible());
    });
    m_list->EditClient(TClientListForm::NewVisit);
    QCOMPARE(count(u"SELECT count(*) FROM ClientVisit WHERE ClientName = ?"_s, {u"Acme Trading"_s}),
             3);
    // The number belonged to that opening only.
    QCOMPARE(CallatForm->windowTitle(), TCallatForm::Caption);
}

void TestCustomerWindows::visitEditorFailedSaveCloses()
{
    MessageRecorder &boxes = m_f->boxes();
    QVERIFY(m_f->dm().ADODataSet4->locate(u"Motif"_s, u"首次拜访"_s));
    withEditor<TCallatForm>([&](TCallatForm *e) {
        e->RzDBEdit1->selectAll();
        typeInto(e->RzDBEdit1, u"改过的主题"_s);
        // Another workstation changes the row meanwhile.
        QVERIFY(m_f->exec(u"UPDATE ClientVisit SET Motif = '别人改的' WHERE Motif = '首次拜访'"_s));
        QTest::mouseClick(e->RzBitBtn1, Qt::LeftButton);
        QVERIFY(!e->isVisible());
    });
    m_list->EditClient(TClientListForm::EditVisit);
    QCOMPARE(
        boxes.last().text,
        u"资料保存失败，可能在此之前，已经有用户对这条记录进行了修改！请刷新数据显示后再试。"_s);
    QCOMPARE(m_f->dm().ADODataSet4->state(), SharedCursor::State::Browse);
    QCOMPARE(count(u"SELECT count(*) FROM ClientVisit WHERE Motif = ?"_s, {u"别人改的"_s}), 1);
}

TAVREL_TEST_MAIN_ON_DESKTOP_SCREEN(TestCustomerWindows)
#include "tst_customerwindows.moc"
