/*
 * Widget tests for the category window (TSortSetForm) and the area window (TEditAreaForm), driven
 * through buttons, keys and the data module's shared cursors. A UsersFixture made fresh for each
 * test supplies the database and scripts the answers to message boxes, so confirmations can be
 * answered Yes or No in advance and the text shown can be checked afterwards. Changes are checked
 * against the database by count queries as well as against the cursors.
 */
#include "common/screenshots.h"
#include "common/usersfixture.h"
#include "maintenance/editareaform.h"
#include "maintenance/sortsetform.h"
#include "widgets/choicegroup.h"
#include "widgets/cursorgrid.h"

#include <QTest>
#include <QToolButton>

using namespace Qt::StringLiterals;

// The category and area windows on the data module's cursors.
class TestLookupForms : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void categoriesByGroup();
    void areaButtonsFollowEditing();
    void provinceDeleteTakesItsCities();
    void cityDeleteOnAnEmptyList();
    void closingWithAHalfTypedCity();

private:
    // Runs a scalar query through the fixture. The value may be a count or an ID, taken as an int.
    int count(const QString &sql, const QVariantList &values = {})
    {
        return m_f->scalar(sql, values).toInt();
    }
    // Replaced before each test and reset after it, so no cursor state or answers carry over.
    std::unique_ptr<UsersFixture> m_f;
};

void TestLookupForms::initTestCase()
{
    // Skips every test in the class when no test database can be reached.
    if (const QString why = TestDatabase::unavailableReason(); !why.isEmpty())
        QSKIP(qPrintable(why));
}

void TestLookupForms::init()
{
    m_f = std::make_unique<UsersFixture>();
    QVERIFY(m_f->ready());
}

void TestLookupForms::cleanup()
{
    m_f.reset();
}

void TestLookupForms::categoriesByGroup()
{
    // Two items are inserted for each group, so every group has rows to filter on.
    for (const QString &group : TSortSetForm::groups())
        for (const QString &item : {u"一"_s, u"二"_s})
            QVERIFY(m_f->exec(u"INSERT INTO Sort (Sorts, Items) VALUES (?, ?)"_s,
                              {group, group + item}));
    const int all = count(u"SELECT count(*) FROM Sort"_s);
    TSortSetForm form;
    form.show();
    SharedCursor *sort = DM1->ADOSort;
    // Reads the rows the cursor currently holds, so it reflects the radio group's filter.
    auto shown = [sort] {
        QStringList items;
        for (int i = 0; i < sort->rowCount(); ++i)
            items << sort->valueAt(i, u"Items"_s).toString();
        return items;
    };
    const QString inGroup = u"SELECT count(*) FROM Sort WHERE Sorts = ?"_s;
    QVERIFY(shown().contains(u"客户类型一"_s));
    QCOMPARE(shown().size(), count(inGroup, {u"客户类型"_s}));
    QVERIFY(shown().filter(u"联系方式"_s).isEmpty());

    // Index 3 picks the group whose items the checks below expect to see.
    form.RadioGroup1->setIndex(3);
    QCOMPARE(shown().size(), count(inGroup, {u"联系方式"_s}));
    QVERIFY(shown().contains(u"联系方式二"_s));
    QVERIFY(!shown().contains(u"客户类型一"_s));
    saveScreenshot(&form, u"category-window"_s);
    // Delete acts on the cursor's current row, so that row is located first.
    QVERIFY(sort->locate(u"Items"_s, u"联系方式二"_s));
    m_f->boxes().answers = {MbYes};
    QTest::keyClick(form.cxGrid, Qt::Key_Delete);
    QCOMPARE(m_f->boxes().last().caption, u"确认"_s);
    QVERIFY(!shown().contains(u"联系方式二"_s));
    QCOMPARE(count(u"SELECT count(*) FROM Sort"_s), all - 1);
    QCOMPARE(count(u"SELECT count(*) FROM Sort WHERE Items = ?"_s, {u"客户类型二"_s}), 1);

    // No: nothing goes.
    m_f->boxes().answers = {MbNo};
    QTest::keyClick(form.cxGrid, Qt::Key_Delete);
    QCOMPARE(count(u"SELECT count(*) FROM Sort"_s), all - 1);
}

// Buttons 2 to 4 are enabled only while provinces are being edited, which button 1 starts and
// button 3 ends. Buttons 6 to 8 follow the same pattern for cities, with button 5 and button 7.
void TestLookupForms::areaButtonsFollowEditing()
{
    TEditAreaForm form;
    form.show();
    auto enabled = [&form](int from) {
        return QList<bool>{form.btn[from]->isEnabled(), form.btn[from + 1]->isEnabled(),
                           form.btn[from + 2]->isEnabled()};
    };
    const QList<bool> off{false, false, false}, on{true, true, true};
    QCOMPARE(enabled(2), off);
    QCOMPARE(enabled(6), off);
    QCOMPARE(form.btn[1]->toolTip(), u"编辑"_s);
    QCOMPARE(form.btn[4]->toolTip(), u"删除当前所属区域"_s);
    form.btn[1]->click();
    QCOMPARE(enabled(2), on);
    QCOMPARE(enabled(6), off);
    form.btn[3]->click();
    QCOMPARE(enabled(2), off);
    form.btn[5]->click();
    QCOMPARE(enabled(6), on);
    form.btn[7]->click();
    QCOMPARE(enabled(6), off);
}

void TestLookupForms::provinceDeleteTakesItsCities()
{
    QVERIFY(m_f->exec(u"INSERT INTO ZoneInfo_Sf (SfName) VALUES ('测试省')"_s));
    const int id = count(u"SELECT ID FROM ZoneInfo_Sf WHERE SfName = '测试省'"_s);
    for (const QString &city : {u"甲市"_s, u"乙市"_s})
        QVERIFY(m_f->exec(u"INSERT INTO ZoneInfo_Cs (Z_Sfid, Z_csmc) VALUES (?, ?)"_s, {id, city}));
    const int otherCities = count(u"SELECT count(*) FROM ZoneInfo_Cs WHERE Z_Sfid <> ?"_s, {id});
    TEditAreaForm form;
    form.show();
    // The table is requeried so that it sees the province inserted above before locate is called.
    QVERIFY(DM1->ADOTable1->requery());
    QVERIFY(DM1->ADOTable1->locate(u"ID"_s, id));
    QCOMPARE(DM1->ADODataSet3->rowCount(), 2);
    form.btn[1]->click();
    saveScreenshot(&form, u"area-window"_s);
    // The first answer is No, which must keep both cities. The second is Yes, which must delete
    // the province and only its own cities.
    m_f->boxes().answers = {MbNo};
    form.btn[4]->click();
    QCOMPARE(m_f->boxes().last().text, u"您确定要删除这条记录吗？这将会使相应的城市信息被删除！"_s);
    QCOMPARE(count(u"SELECT count(*) FROM ZoneInfo_Cs WHERE Z_Sfid = ?"_s, {id}), 2);
    m_f->boxes().answers = {MbYes};
    form.btn[4]->click();
    QCOMPARE(count(u"SELECT count(*) FROM ZoneInfo_Sf WHERE ID = ?"_s, {id}), 0);
    QCOMPARE(count(u"SELECT count(*) FROM ZoneInfo_Cs WHERE Z_Sfid = ?"_s, {id}), 0);
    QCOMPARE(count(u"SELECT count(*) FROM ZoneInfo_Cs WHERE Z_Sfid <> ?"_s, {id}), otherCities);
}

void TestLookupForms::cityDeleteOnAnEmptyList()
{
    QVERIFY(m_f->exec(u"INSERT INTO ZoneInfo_Sf (SfName) VALUES ('空省')"_s));
    TEditAreaForm form;
    form.show();
    QVERIFY(DM1->ADOTable1->requery());
    QVERIFY(DM1->ADOTable1->locate(u"SfName"_s, u"空省"_s));
    // Button 5 turns on city editing, so that button 8 (delete) is enabled.
    form.btn[5]->click();
    m_f->boxes().answers = {MbYes};
    const qsizetype before = m_f->boxes().shown.size();
    form.btn[8]->click();
    // The question first, then the report.
    QCOMPARE(m_f->boxes().shown.size(), before + 2);
    QCOMPARE(m_f->boxes().shown[before].text, u"您确定要删除这条记录吗？"_s);
    QCOMPARE(m_f->boxes().last().text, u"没有找到可删除的记录！"_s);
}

void TestLookupForms::closingWithAHalfTypedCity()
{
    TEditAreaForm form;
    form.show();
    QVERIFY(DM1->ADOTable1->requery());
    QVERIFY(DM1->ADOTable1->first());
    const int cities = count(u"SELECT count(*) FROM ZoneInfo_Cs"_s);
    // Starts city editing, then adds a row and types into it without posting.
    form.btn[5]->click();
    form.btn[6]->click();
    QCOMPARE(DM1->ADODataSet3->state(), SharedCursor::State::Insert);
    DM1->ADODataSet3->setValue(u"Z_csmc"_s, u"半个城"_s);

    m_f->boxes().answers = {MbNo};
    // With No, closing is refused and the window stays open. With Yes, the insert is cancelled,
    // the city buttons are turned off, and no row is written.
    form.reject();
    QCOMPARE(m_f->boxes().last().text, u"您确定要放弃对区域设置的修改吗？"_s);
    QVERIFY(form.isVisible());

    m_f->boxes().answers = {MbYes};
    form.reject();
    QVERIFY(!form.isVisible());
    QCOMPARE(DM1->ADODataSet3->state(), SharedCursor::State::Browse);
    QVERIFY(!form.btn[6]->isEnabled());
    QCOMPARE(count(u"SELECT count(*) FROM ZoneInfo_Cs"_s), cities);
}

QTEST_MAIN(TestLookupForms)
#include "tst_lookupforms.moc"
