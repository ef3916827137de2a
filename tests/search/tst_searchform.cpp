#include "common/screenshots.h"
#include "common/usersfixture.h"
#include "customers/clientlistform.h"
#include "customers/linkmanform.h"
#include "customers/visitform.h"
#include "search/searchform.h"
#include "widgets/datagrid.h"
#include "widgets/windowregistry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
// Types text as keys would, Chinese included.
void typeInto(QWidget *field, const QString &text)
{
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
}
} // namespace

// The search window driven as a user drives it, on both engines.
class TestSearchForm : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void searchOpensTheModulesList_data();
    void searchOpensTheModulesList();
    void messagesLeaveTheWindowOpen();
    void leavingAValueBox_data();
    void leavingAValueBox();

private:
    // Chooses a module in the module list with the keyboard.
    void chooseModule(int module)
    {
        m_form->Mode->setFocus();
        while (m_form->Mode->currentIndex() < module)
            QTest::keyClick(m_form->Mode, Qt::Key_Down);
        while (m_form->Mode->currentIndex() > module)
            QTest::keyClick(m_form->Mode, Qt::Key_Up);
    }
    void tick(QCheckBox *box, bool ticked)
    {
        if (box->isChecked() != ticked)
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
        QCOMPARE(box->isChecked(), ticked);
    }
    static void choose(QComboBox *list, const QString &text)
    {
        const int index = list->findText(text);
        QVERIFY2(index >= 0, qPrintable(text));
        list->setCurrentIndex(index);
    }
    void fillRow(int row, const QString &caption, int op, const QString &value)
    {
        QComboBox *fields = row == 1 ? m_form->RzComboBox1 : m_form->RzComboBox2;
        QComboBox *operators = row == 1 ? m_form->RzComboBox3 : m_form->RzComboBox4;
        QLineEdit *box = row == 1 ? m_form->RzEdit1 : m_form->RzEdit2;
        tick(row == 1 ? m_form->RzCheckBox1 : m_form->RzCheckBox2, true);
        choose(fields, caption);
        operators->setCurrentIndex(op);
        if (box->isEnabled()) {
            box->clear();
            typeInto(box, value);
        }
    }
    void search() { QTest::mouseClick(m_form->SearchButton, Qt::LeftButton); }

    std::unique_ptr<UsersFixture> m_f;
    std::unique_ptr<QMdiArea> m_area;
    WindowRegistry *m_windows = nullptr;
    std::unique_ptr<TSearchForm> m_form;
    QList<int> m_opened;
};

void TestSearchForm::initTestCase()
{
    if (const QString why = TestDatabase::unavailableReason(); !why.isEmpty())
        QSKIP(qPrintable(why));
}

void TestSearchForm::init()
{
    m_f = std::make_unique<UsersFixture>();
    QVERIFY(m_f->ready());
    QVERIFY(m_f->exec(u"INSERT INTO ClientData (ID, CoName) VALUES ('C1', 'Acme Trading'), "
                      "('C2', 'O''Brien Ltd'), ('C3', 'Bright')"_s));
    QVERIFY(m_f->exec(u"INSERT INTO LinkMan (ClientName, LinkManID, Duty) VALUES "
                      "('Acme Trading', '张三', '经理'), ('Acme Trading', '李四', NULL), "
                      "('O''Brien Ltd', 'Pat', '')"_s));
    QVERIFY(m_f->exec(u"INSERT INTO ClientVisit (ClientName, Dates, Motif) VALUES "
                      "('Acme Trading', '2026-03-01 09:00:00', '首次拜访'), "
                      "('Acme Trading', '2026-03-01 16:00:00', '来电'), "
                      "('Bright', '2026-03-02 10:00:00', '回访')"_s));
    QVERIFY(m_f->exec(u"INSERT INTO ProductInfo (ID, ProductName, Price) VALUES "
                      "('P1', '打印机', 100), ('P2', '墨盒', NULL)"_s));
    for (SharedCursor *c : m_f->dm().cursors()) {
        if (c->isOpen())
            c->requery();
    }
    // The list windows that exist, opened by tag as the main window opens them.
    m_area = std::make_unique<QMdiArea>();
    m_area->resize(1000, 700);
    m_windows = new WindowRegistry(m_area.get(), m_area.get());
    m_windows->registerChildWindow(WindowTag::ClientList, u"TClientListForm"_s,
                                   [](QWidget *owner) { return new TClientListForm(owner); });
    m_windows->registerChildWindow(WindowTag::Visit, u"TVisitForm"_s,
                                   [](QWidget *owner) { return new TVisitForm(owner); });
    m_windows->registerChildWindow(WindowTag::LinkManList, u"TLinkManForm"_s,
                                   [](QWidget *owner) { return new TLinkManForm(owner); });
    m_opened.clear();
    m_form = std::make_unique<TSearchForm>();
    m_form->ShowWindows = [this](int tag) {
        m_opened << tag;
        m_windows->show(tag);
    };
    m_form->show();
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
}

void TestSearchForm::cleanup()
{
    m_form.reset();
    m_area.reset();
    m_f.reset();
}

void TestSearchForm::searchOpensTheModulesList_data()
{
    QTest::addColumn<int>("module");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("op");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("tag");
    QTest::addColumn<QString>("className");
    QTest::addColumn<int>("rows");
    QTest::newRow("clients") << 0 << u"公司名称"_s << int(SearchQuery::Like) << u"RI"_s << 51
                             << u"TClientListForm"_s << 2;
    QTest::newRow("visits") << 1 << u"日期"_s << int(SearchQuery::Equal) << u"2026-03-01"_s << 52
                            << u"TVisitForm"_s << 2;
    QTest::newRow("contacts") << 3 << u"职务"_s << int(SearchQuery::Empty) << QString() << 62
                              << u"TLinkManForm"_s << 2;
}

void TestSearchForm::searchOpensTheModulesList()
{
    QFETCH(int, module);
    QFETCH(QString, caption);
    QFETCH(int, op);
    QFETCH(QString, value);
    QFETCH(int, tag);
    QFETCH(QString, className);
    QFETCH(int, rows);

    chooseModule(module);
    // Both field lists hold the module's captions, the first chosen.
    const QStringList captions =
        m_f->dm().TransformTable.captions(SearchQuery::modules()[module].table);
    QCOMPARE(m_form->RzComboBox1->count(), captions.size());
    QCOMPARE(m_form->RzComboBox2->currentText(), captions.first());
    fillRow(1, caption, op, value);
    search();

    QVERIFY(m_f->shownTexts().isEmpty());
    QVERIFY(!m_form->isVisible());
    QCOMPARE(m_form->result(), int(QDialog::Accepted));
    QCOMPARE(m_opened, QList<int>{tag});
    QWidget *window = m_windows->window(WindowTag(tag));
    QVERIFY(window);
    QCOMPARE(QString::fromLatin1(window->metaObject()->className()), className);
    auto *clientList = qobject_cast<TClientListForm *>(window);
    ListWindow *list = clientList ? clientList->clients : qobject_cast<ListWindow *>(window);
    QVERIFY(list);
    // The list shows what was found, and its reset brings back all.
    SharedCursor *shown = list->cursor();
    QCOMPARE(shown, m_f->dm().cursor(SearchQuery::modules()[module].cursor));
    QCOMPARE(shown->totalCount(), rows);
    QCOMPARE(list->dataGrid()->grid()->model()->rowCount(), rows);
    if (clientList)
        list->run(TClientListForm::ResetClients);
    else
        QTest::mouseClick(static_cast<KeywordListWindow *>(list)->RzBitBtn2, Qt::LeftButton);
    QCOMPARE(shown->totalCount(),
             m_f->scalar(u"SELECT count(*) FROM %1"_s.arg(SearchQuery::modules()[module].table))
                 .toInt());
}

void TestSearchForm::messagesLeaveTheWindowOpen()
{
    SharedCursor *products = m_f->dm().ADODataSet5;
    // No module yet: the button does nothing.
    search();
    QVERIFY(m_f->shownTexts().isEmpty());
    QVERIFY(m_form->isVisible());

    chooseModule(5);
    QVERIFY(m_form->RzRadioButton1->isChecked());
    search(); // nothing ticked
    QCOMPARE(m_f->shownTexts(), QStringList{u"您输入的搜索条件不完全，请重新输入。"_s});
    QCOMPARE(m_f->boxes().last().caption, u"错误"_s);
    QCOMPARE(m_f->boxes().last().icon, MessageIcon::Warning);
    QVERIFY(products->statementConditions().isEmpty());
    tick(m_form->RzCheckBox1, true);
    search(); // a ticked row without a value
    QCOMPARE(m_f->boxes().shown.size(), 2);

    // "空" needs no value: the box is disabled and holds a space.
    fillRow(1, u"销售价"_s, SearchQuery::Empty, {});
    QVERIFY(!m_form->RzEdit1->isEnabled());
    QCOMPARE(m_form->RzEdit1->text(), u" "_s);
    saveScreenshot(m_form.get(), u"search-form"_s);
    search();
    QCOMPARE(m_f->boxes().shown.size(), 2);
    QVERIFY(!m_form->isVisible());
    QCOMPARE(m_opened, QList<int>{54}); // no catalogue window yet: nothing opens
    QCOMPARE(products->totalCount(), 1);
    QCOMPARE(products->value(u"ID"_s).toString(), u"P2"_s);

    // The choices stay; back to "等于", the space stays too and is no number.
    m_form->show();
    m_form->RzComboBox3->setCurrentIndex(SearchQuery::Equal);
    QVERIFY(m_form->RzEdit1->isEnabled());
    QCOMPARE(m_form->RzEdit1->text(), u" "_s);
    search();
    QCOMPARE(m_f->boxes().last().text, u"数据查询出现意外错误，请点击确定返回!"_s);
    QCOMPARE(m_f->boxes().last().caption, u"错误"_s);
    QCOMPARE(m_f->boxes().last().icon, MessageIcon::Critical);
    QVERIFY(m_form->isVisible());
    QVERIFY(products->isOpen());
    QVERIFY(products->statementConditions().isEmpty());
    QCOMPARE(products->totalCount(), 2);

    // Nothing found: the list is whole again, the window stays.
    fillRow(1, u"产品名称"_s, SearchQuery::Equal, u"扫描仪"_s);
    fillRow(2, u"销售价"_s, SearchQuery::Greater, u"50"_s);
    search();
    QCOMPARE(m_f->boxes().last().text, u"没有找到任何记录，请点击确定后重新设置查询条件!"_s);
    QCOMPARE(m_f->boxes().last().caption, u"提示"_s);
    QCOMPARE(m_f->boxes().last().icon, MessageIcon::Warning);
    QVERIFY(m_form->isVisible());
    QVERIFY(products->statementConditions().isEmpty());
    QCOMPARE(products->totalCount(), 2);

    // "逻辑或" finds either.
    QTest::mouseClick(m_form->RzRadioButton2, Qt::LeftButton, {}, QPoint(8, 8));
    QVERIFY(m_form->RzRadioButton2->isChecked());
    const int boxes = int(m_f->boxes().shown.size());
    search();
    QCOMPARE(m_f->boxes().shown.size(), boxes);
    QVERIFY(!m_form->isVisible());
    QCOMPARE(products->totalCount(), 1);
    QCOMPARE(products->value(u"ID"_s).toString(), u"P1"_s);
}

void TestSearchForm::leavingAValueBox_data()
{
    QTest::addColumn<int>("module");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("warning");
    const QString date = u"您输入的日期格式不正确，请按照“2008-01-01”的格式重新输入!"_s;
    const QString time = u"您输入的时间格式不正确，请按照“12:00”的格式重新输入!"_s;
    QTest::newRow("date: no date") << 1 << 1 << u"日期"_s << u"abc"_s << date;
    QTest::newRow("date: empty") << 1 << 1 << u"日期"_s << QString() << QString();
    QTest::newRow("date: a date") << 1 << 1 << u"日期"_s << u"2026-03-01"_s << QString();
    QTest::newRow("date: with a time") << 1 << 1 << u"日期"_s << u"2026-03-01 12:00"_s << date;
    QTest::newRow("date: row 2") << 1 << 2 << u"日期"_s << u"2026-02-30"_s << date;
    QTest::newRow("date: sales") << 4 << 2 << u"开单日期"_s << u"3月1日"_s << date;
    QTest::newRow("time: a date") << 2 << 1 << u"开始时间"_s << u"2026-03-05"_s << QString();
    QTest::newRow("time: date and time")
        << 2 << 2 << u"结束时间"_s << u"2026-03-05 10:00"_s << QString();
    QTest::newRow("time: a time alone") << 2 << 1 << u"开始时间"_s << u"12:00"_s << time;
    QTest::newRow("time: no time") << 2 << 2 << u"结束时间"_s << u"abc"_s << time;
    QTest::newRow("other caption") << 1 << 1 << u"主题"_s << u"abc"_s << QString();
}

void TestSearchForm::leavingAValueBox()
{
    QFETCH(int, module);
    QFETCH(int, row);
    QFETCH(QString, caption);
    QFETCH(QString, text);
    QFETCH(QString, warning);

    chooseModule(module);
    QLineEdit *box = row == 1 ? m_form->RzEdit1 : m_form->RzEdit2;
    // The other row's field holds no date, so only this row's counts.
    choose(row == 1 ? m_form->RzComboBox2 : m_form->RzComboBox1, u"客户名称"_s);
    choose(row == 1 ? m_form->RzComboBox1 : m_form->RzComboBox2, caption);
    box->setFocus();
    QVERIFY(box->hasFocus());
    typeInto(box, text);
    QTest::keyClick(box, Qt::Key_Tab);

    QCOMPARE(m_f->shownTexts(), warning.isEmpty() ? QStringList() : QStringList{warning});
    if (!warning.isEmpty()) {
        QCOMPARE(m_f->boxes().last().caption, u"错误"_s);
        QCOMPARE(m_f->boxes().last().icon, MessageIcon::Warning);
    }
    // A warning takes the focus back; the text stays as typed.
    QCOMPARE(box->hasFocus(), !warning.isEmpty());
    QCOMPARE(box->text(), text);
}

QTEST_MAIN(TestSearchForm)
#include "tst_searchform.moc"
