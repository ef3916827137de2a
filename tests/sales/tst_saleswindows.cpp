#include "common/driving.h"
#include "common/screenshots.h"
#include "common/usersfixture.h"
#include "customers/clientlistform.h"
#include "sales/editproductform.h"
#include "sales/editsellform.h"
#include "sales/productlistform.h"
#include "sales/products.h"
#include "sales/salescommands.h"
#include "sales/selllistform.h"
#include "widgets/cursorgrid.h"
#include "widgets/datagrid.h"
#include "widgets/gridfooter.h"
#include "widgets/memoedit.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;

// The product and sales windows driven as a user drives them, on both engines.
class TestSalesWindows : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void newOrderGetsLinesAndGoesWhenDiscarded();
    void productInAnOrderOnce();
    void savedOrderKeepsItsOperator();
    void existingOrdersAreNeverDiscarded();
    void orderCommandsSayWhenThereIsNoOrder();
    void deletingAnOrderAsksAndRecounts();
    void linesChangedInPlaceAreCounted();
    void pickerSearch();
    void salesListDateRule();
    void productEditorChecksCodeAndName();
    void catalogue();

private:
    TDM1 &dm() { return m_f->dm(); }
    int count(const QString &sql, const QVariantList &values = {})
    {
        return m_f->scalar(sql, values).toInt();
    }
    template<typename Dialog> void onDialog(std::function<void(Dialog *)> fn)
    {
        onNextDialog<Dialog>(fn);
    }
    // The editor's "新增": the picker opens, and fn runs on it.
    void addLineThrough(TEditSellForm *editor, std::function<void(TProductListForm *)> fn)
    {
        onDialog<TProductListForm>(fn);
        editor->addLine();
    }
    static bool chooseProduct(TProductListForm *picker, const QString &name)
    {
        return DM1->ADODataSet5->locate(u"ProductName"_s, name) && picker->choose();
    }

    std::unique_ptr<UsersFixture> m_f;
    std::unique_ptr<TClientListForm> m_list;
};

void TestSalesWindows::initTestCase()
{
    if (const QString why = TestDatabase::unavailableReason(); !why.isEmpty())
        QSKIP(qPrintable(why));
}

void TestSalesWindows::init()
{
    m_f = std::make_unique<UsersFixture>();
    QVERIFY(m_f->ready());
    dm().setCurrentUserName(u"zhang"_s);
    QVERIFY(m_f->exec(u"INSERT INTO ClientData (ID, CoName) VALUES ('C1', 'Acme'), "
                      "('C2', 'Nobody Ltd')"_s));
    const QString product = u"INSERT INTO ProductInfo (ID, ProductName, Spec, Unit, Price, "
                            "CostPrice) VALUES (?, ?, ?, ?, ?, ?)"_s;
    QVERIFY(m_f->exec(product, {u"P1"_s, u"Printer"_s, u"A4"_s, u"台"_s, 1200.5, 900}));
    QVERIFY(m_f->exec(product, {u"P2"_s, u"Joe's Ink"_s, u"黑"_s, u"个"_s, 30, 12}));
    QVERIFY(m_f->exec(product, {u"P3"_s, u"Paper"_s, {}, u"包"_s, 20, {}}));
    QVERIFY(m_f->exec(u"INSERT INTO ProductSell (OrderFormID, ClientName, SellDate, Operator) "
                      "VALUES ('XS20260301001', 'Acme', '2026-03-01 00:00:00', 'li'), "
                      "('XS20260302001', 'Acme', '2026-03-02 15:30:00', NULL)"_s));
    QVERIFY(m_f->exec(u"INSERT INTO SellDetail (OrderFormID, ClientName, ID, ProductName, "
                      "UnitPrice, Number, Agio) VALUES ('XS20260301001', 'Acme', 'P1', "
                      "'Printer', 1200.5, 2, 10)"_s));
    for (SharedCursor *c : dm().cursors()) {
        if (c->isOpen())
            c->requery();
    }
    EditProductForm = new TEditProductForm;
    EditSellForm = new TEditSellForm;
    ProductListForm = new TProductListForm;
    SalesCommands::install();
    m_list = std::make_unique<TClientListForm>();
    QVERIFY(dm().ADODataSet1->locate(u"CoName"_s, u"Acme"_s));
}

void TestSalesWindows::cleanup()
{
    m_list.reset();
    delete EditProductForm;
    delete EditSellForm;
    delete ProductListForm;
    EditProductForm = nullptr;
    EditSellForm = nullptr;
    ProductListForm = nullptr;
    TClientListForm::orderCommand = nullptr;
    TClientListForm::ordersDeleted = nullptr;
    m_f.reset();
}

void TestSalesWindows::newOrderGetsLinesAndGoesWhenDiscarded()
{
    const QString number = u"XS"_s + QDate::currentDate().toString(u"yyyyMMdd"_s) + u"001"_s;
    onDialog<TEditSellForm>([&](TEditSellForm *e) {
        QVERIFY(e->isNewOrder());
        QCOMPARE(e->DBText1->text(), number);
        QCOMPARE(e->RzDBEdit1->text(), u"Acme"_s);
        addLineThrough(e, [](TProductListForm *p) { QVERIFY(chooseProduct(p, u"Joe's Ink"_s)); });
        SharedCursor *lines = DM1->ADODataSet7;
        QCOMPARE(lines->recordCount(), 1);
        QCOMPARE(lines->value(u"ProductName"_s).toString(), u"Joe's Ink"_s);
        QCOMPARE(lines->value(u"ID"_s).toString(), u"P2"_s);
        QCOMPARE(lines->value(u"Unit"_s).toString(), u"个"_s);
        QCOMPARE(lines->value(u"UnitPrice"_s).toDouble(), 30.0);
        QCOMPARE(lines->value(u"Number"_s).toInt(), 0);
        QCOMPARE(lines->value(u"Agio"_s).toDouble(), 10.0);
        // Closed from the picker: no line is added.
        addLineThrough(e, [](TProductListForm *) {});
        QCOMPARE(lines->recordCount(), 1);
        saveScreenshot(e, u"order-editor"_s);
    });
    m_list->EditClient(TClientListForm::NewOrder);
    QCOMPARE(count(u"SELECT count(*) FROM ProductSell WHERE OrderFormID = ?"_s, {number}), 0);
    QCOMPARE(count(u"SELECT count(*) FROM SellDetail WHERE OrderFormID = ?"_s, {number}), 0);
}

void TestSalesWindows::productInAnOrderOnce()
{
    QVERIFY(dm().ADODataSet6->locate(u"OrderFormID"_s, u"XS20260301001"_s));
    onDialog<TEditSellForm>([&](TEditSellForm *e) {
        addLineThrough(e, [&](TProductListForm *p) {
            QVERIFY(!chooseProduct(p, u"Printer"_s));
            QVERIFY(p->isVisible()); // the picker stays for another choice
            QCOMPARE(m_f->shownTexts().last(), u"本次订单中已经包含这一产品，请选择其他产品！"_s);
            QVERIFY(chooseProduct(p, u"Paper"_s));
        });
    });
    m_list->EditClient(TClientListForm::EditOrder);
    QCOMPARE(count(u"SELECT count(*) FROM SellDetail WHERE OrderFormID = 'XS20260301001'"_s), 2);
    QCOMPARE(count(u"SELECT count(*) FROM SellDetail WHERE ProductName = 'Printer'"_s), 1);
}

void TestSalesWindows::savedOrderKeepsItsOperator()
{
    QString number;
    onDialog<TEditSellForm>([&](TEditSellForm *e) {
        number = e->DBText1->text();
        typeInto(e->RzDBMemo1, u"加急"_s);
        QTest::mouseClick(e->RzBitBtn1, Qt::LeftButton);
        QVERIFY(!e->isVisible());
    });
    m_list->EditClient(TClientListForm::NewOrder);
    QCOMPARE(m_f->scalar(u"SELECT Operator FROM ProductSell WHERE OrderFormID = ?"_s, {number})
                 .toString(),
             u"zhang"_s);
    QCOMPARE(
        m_f->scalar(u"SELECT Remark FROM ProductSell WHERE OrderFormID = ?"_s, {number}).toString(),
        u"加急"_s);
}

void TestSalesWindows::existingOrdersAreNeverDiscarded()
{
    // A new order made first, then existing ones opened and left by "退出":
    // from the client list and from the sales list.
    onDialog<TEditSellForm>([](TEditSellForm *e) { e->saveOrder(); });
    m_list->EditClient(TClientListForm::NewOrder);
    const int orders = count(u"SELECT count(*) FROM ProductSell"_s);
    QVERIFY(dm().ADODataSet6->locate(u"OrderFormID"_s, u"XS20260302001"_s));
    onDialog<TEditSellForm>([](TEditSellForm *e) { QVERIFY(!e->isNewOrder()); });
    m_list->EditClient(TClientListForm::EditOrder);
    TSellListForm list;
    QVERIFY(list.cursor()->locate(u"OrderFormID"_s, u"XS20260301001"_s));
    onDialog<TEditSellForm>([](TEditSellForm *e) {
        QVERIFY(!e->isNewOrder());
        QCOMPARE(e->DBText1->text(), u"XS20260301001"_s);
        QCOMPARE(DM1->ADODataSet6->state(), SharedCursor::State::Browse);
    });
    list.run(TSellListForm::ShowDetails);
    QCOMPARE(count(u"SELECT count(*) FROM ProductSell"_s), orders);
    QCOMPARE(count(u"SELECT count(*) FROM SellDetail"_s), 1);
}

void TestSalesWindows::orderCommandsSayWhenThereIsNoOrder()
{
    QVERIFY(dm().ADODataSet1->locate(u"CoName"_s, u"Nobody Ltd"_s));
    m_list->EditClient(TClientListForm::EditOrder);
    QCOMPARE(m_f->shownTexts(), QStringList{u"没有任何可编辑的销售记录，请增加记录!"_s});
    m_f->boxes().answers = {MbYes};
    m_list->EditClient(TClientListForm::DeleteOrder);
    QCOMPARE(m_f->shownTexts().last(), u"没有发现可删除的记录"_s);
}

void TestSalesWindows::deletingAnOrderAsksAndRecounts()
{
    QVERIFY(dm().ADODataSet6->locate(u"OrderFormID"_s, u"XS20260301001"_s));
    m_f->boxes().answers = {MbNo};
    m_list->EditClient(TClientListForm::DeleteOrder);
    QCOMPARE(
        m_f->shownTexts(),
        QStringList{u"删除本条销售记录将会使与之相关的具体销售信息被删除，您确定要这么做吗？"_s});
    QCOMPARE(count(u"SELECT count(*) FROM ProductSell"_s), 2);
    QVERIFY(m_f->exec(u"UPDATE ProductInfo SET SellNumber = 2 WHERE ID = 'P1'"_s));
    m_f->boxes().answers = {MbYes};
    m_list->EditClient(TClientListForm::DeleteOrder);
    QCOMPARE(count(u"SELECT count(*) FROM ProductSell"_s), 1);
    QCOMPARE(count(u"SELECT count(*) FROM SellDetail"_s), 0);
    QCOMPARE(count(u"SELECT SellNumber FROM ProductInfo WHERE ID = 'P1'"_s), 0);
}

void TestSalesWindows::linesChangedInPlaceAreCounted()
{
    QVERIFY(dm().ADODataSet6->locate(u"OrderFormID"_s, u"XS20260301001"_s));
    onDialog<TEditSellForm>([&](TEditSellForm *e) {
        addLineThrough(e, [](TProductListForm *p) { QVERIFY(chooseProduct(p, u"Paper"_s)); });
        SharedCursor *lines = DM1->ADODataSet7;
        CursorGrid *grid = e->RzDBGrid1;
        // The quantity typed into the first line, then the next line chosen:
        // the line is saved, and the product counts follow.
        QVERIFY(lines->locate(u"ProductName"_s, u"Printer"_s));
        const QModelIndex number =
            grid->model()->index(lines->currentRow(), lines->columnIndex(u"Number"_s));
        QVERIFY(grid->model()->setData(number, 5));
        QCOMPARE(lines->value(u"Money"_s).toDouble(), 6002.5);
        QVERIFY(lines->locate(u"ProductName"_s, u"Paper"_s));
        QCOMPARE(count(u"SELECT SellNumber FROM ProductInfo WHERE ID = 'P1'"_s), 5);
        // A line deleted after the question.
        m_f->boxes().answers = {MbYes};
        e->deleteLine();
        QCOMPARE(lines->recordCount(), 1);
    });
    m_list->EditClient(TClientListForm::EditOrder);
    QCOMPARE(count(u"SELECT count(*) FROM SellDetail"_s), 1);
}

void TestSalesWindows::pickerSearch()
{
    TProductListForm &p = *ProductListForm;
    SharedCursor *products = dm().ADODataSet5;
    auto search = [&](const QString &field, const QString &op, const QString &keyword) {
        p.RzComboBox1->setCurrentText(field);
        p.RzComboBox2->setCurrentText(op);
        p.RzEdit1->setText(keyword);
        return p.search();
    };
    QVERIFY(search(u"销售价"_s, u"≥"_s, u"30"_s));
    QCOMPARE(products->recordCount(), 2); // compared as numbers, not as text
    QVERIFY(search(u"产品名称"_s, u"近似于"_s, u"'S I"_s));
    QCOMPARE(products->recordCount(), 1);
    QCOMPARE(products->value(u"ID"_s).toString(), u"P2"_s);
    // The catalogue shares the narrowed list until reset.
    TProducts catalogue;
    QCOMPARE(catalogue.cursor()->recordCount(), 1);
    p.reset();
    QCOMPARE(products->recordCount(), 3);

    QVERIFY(!search(u"销售价"_s, u"＝"_s, u"abc"_s));
    QCOMPARE(m_f->shownTexts().last(), u"搜索产品失败，请检查所输入的关键词是否正确！"_s);
    QVERIFY(!search(u"单位"_s, u"＝"_s, u"吨"_s));
    QCOMPARE(m_f->shownTexts().last(), u"没有找到任何关于“吨”的产品记录，请点击确定返回！"_s);
    QCOMPARE(products->recordCount(), 3);
    QVERIFY(!search(u"单位"_s, u"＝"_s, QString()));
    QCOMPARE(m_f->shownTexts().last(), u"请输入完整的搜索信息后再试！"_s);
}

void TestSalesWindows::salesListDateRule()
{
    TSellListForm list;
    SharedCursor *orders = list.cursor();
    QCOMPARE(orders->recordCount(), 2);
    list.KeyList->setCurrentText(u"开单日期"_s);
    QCOMPARE(list.List->currentText(), u"等于"_s);
    list.Key->setText(u"2008-13-40"_s);
    QVERIFY(!list.search());
    QCOMPARE(m_f->shownTexts().last(),
             u"您输入的日期格式不正确，请按照“2008-01-01”的格式重新输入！"_s);
    QCOMPARE(orders->recordCount(), 2);
    // A day finds its orders whatever their time of day.
    list.Key->setText(u"2026-03-02"_s);
    QVERIFY(list.search());
    QCOMPARE(orders->recordCount(), 1);
    QCOMPARE(orders->value(u"OrderFormID"_s).toString(), u"XS20260302001"_s);
    // An operator empty or missing.
    list.KeyList->setCurrentText(u"操作员"_s);
    list.List->setCurrentText(u"是空"_s);
    QVERIFY(!list.Key->isEnabled());
    QVERIFY(list.search());
    QCOMPARE(orders->recordCount(), 1);
    QVERIFY(!list.RzBitBtn4->isVisibleTo(&list));
    saveScreenshot(&list, u"sales-list"_s);
}

void TestSalesWindows::productEditorChecksCodeAndName()
{
    TProducts catalogue;
    onDialog<TEditProductForm>([&](TEditProductForm *e) {
        QCOMPARE(DM1->ADODataSet5->state(), SharedCursor::State::Insert);
        typeInto(e->RzDBEdit1, u"p2"_s);
        emit e->RzDBEdit1->editingFinished(); // the code box left
        QCOMPARE(m_f->shownTexts().value(0), u"您输入的“ID”已存在，请重新输入！"_s);
        QCOMPARE(e->RzDBEdit1->text(), QString());
        typeInto(e->RzDBEdit1, u"P4"_s);
        typeInto(e->RzDBEdit2, u"Paper"_s);
        emit e->RzDBEdit2->editingFinished();
        QCOMPARE(m_f->shownTexts().value(1), u"您输入的“ProductName”已存在，请重新输入！"_s);
        saveScreenshot(e, u"product-editor"_s);
        // Closing asks; a new product never saved is gone.
        m_f->boxes().answers = {MbYes};
        e->reject();
        QCOMPARE(m_f->shownTexts().value(2), u"您确定要放弃对产品信息的修改吗？"_s);
    });
    catalogue.EidtProducts(1);
    QCOMPARE(count(u"SELECT count(*) FROM ProductInfo"_s), 3);
    // An existing product keeps its own code.
    QVERIFY(catalogue.cursor()->locate(u"ID"_s, u"P1"_s));
    onDialog<TEditProductForm>([&](TEditProductForm *e) {
        typeInto(e->RzDBEdit3, u"-2"_s);
        typeInto(e->RzDBEdit1, u"1"_s);
        e->RzDBEdit1->backspace();
        emit e->RzDBEdit1->editingFinished();
        QTest::mouseClick(e->RzBitBtn1, Qt::LeftButton);
        QVERIFY(!e->isVisible());
    });
    catalogue.EidtProducts(2);
    QCOMPARE(m_f->shownTexts().size(), 3);
    QCOMPARE(m_f->scalar(u"SELECT Spec FROM ProductInfo WHERE ID = 'P1'"_s).toString(), u"A4-2"_s);
}

void TestSalesWindows::catalogue()
{
    QVERIFY(m_f->exec(u"UPDATE ProductInfo SET SellNumber = 1234 WHERE ID = 'P1'"_s));
    QVERIFY(m_f->exec(u"UPDATE ProductInfo SET SellNumber = 1000 WHERE ID = 'P2'"_s));
    TProducts catalogue;
    catalogue.run(TProducts::Refresh);
    GridFooter *footer = catalogue.dataGrid()->footer();
    QTRY_COMPARE(footer->textFor(u"SellNumber"_s), u"总销量：2,234"_s);
    // Paper has no cost price: the cell asks for one.
    SharedCursor *products = catalogue.cursor();
    QVERIFY(products->locate(u"ID"_s, u"P3"_s));
    QAbstractItemModel *shown = catalogue.dataGrid()->grid()->model();
    QCOMPARE(shown->index(products->currentRow(), products->columnIndex(u"CostPrice"_s)).data(),
             QVariant(u"<请输入金额>"_s));
    for (const char *entry : {"N1", "N2", "N3", "N5", "N7", "N8", "N9", "N10"})
        QVERIFY2(catalogue.findChild<QAction *>(QLatin1StringView(entry)), entry);
    QCOMPARE(catalogue.action(TProducts::Add)->shortcut(), QKeySequence(u"Ctrl+A"_s));
    QCOMPARE(catalogue.action(TProducts::Add)->toolTip(), u"新增一条产品记录"_s);
    catalogue.resize(1100, 400);
    catalogue.show();
    saveScreenshot(&catalogue, u"product-catalogue"_s);
    // "删除" asks nothing.
    catalogue.EidtProducts(3);
    QVERIFY(m_f->shownTexts().isEmpty());
    QCOMPARE(count(u"SELECT count(*) FROM ProductInfo WHERE ID = 'P3'"_s), 0);
}

QTEST_MAIN(TestSalesWindows)
#include "tst_saleswindows.moc"
