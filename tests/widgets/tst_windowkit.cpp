/*
 * Exercises the grid, its footer, the quick filter and the filter dialog, grouping, the record
 * editor and the list window against a SharedCursor over 300 seeded products. Several tests read
 * rows in small blocks, so the results show that sorting, footer sums, filter counts and groups
 * come from the database over every row, not from the rows already read. MessageRecorder captures
 * message boxes and feeds them answers, so checks that would ask the user can run unattended. The
 * editor tests bind widgets to columns and check what a save writes, what it leaves alone, and
 * what closing asks.
 */
#include "common/databasetest.h"
#include "common/messagerecorder.h"
#include "common/screenshots.h"
#include "common/sqlhelpers.h"
#include "data/backgroundqueries.h"
#include "data/sharedcursor.h"
#include "widgets/cursorgrid.h"
#include "widgets/datagrid.h"
#include "widgets/filterlineedit.h"
#include "widgets/gridfilterdialog.h"
#include "widgets/gridfooter.h"
#include "widgets/gridoutput.h"
#include "widgets/groupbymodel.h"
#include "widgets/listwindow.h"
#include "widgets/recordeditor.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

// The grid, its footer, filters and groups, and an editor bound through
// the mapper, against a cursor on the database.
class TestWindowKit : public DatabaseTest
{
    Q_OBJECT

private slots:
    void init();
    void headerClickSortsInTheDatabase();
    void footerSumsEveryRowOnceAFilterChanges();
    void filterBoxWaitsForAPause();
    void filterDialogConditionsAreChecked();
    void groupsComeFromTheDatabase();
    void editorSavesOnlyTypedFields();
    void editorRefusesABadFieldAndAsksOnClose();
    void dateBoxKeepsTheTimeOfDay();
    void pickListShowsABlankAndTypingBackAsksNothing();
    void exportEntryOnlyWithTheRight();

private:
    // The products, open, read in blocks of blockRows (0: the cursor's own size).
    std::unique_ptr<SharedCursor> products(int blockRows = 0) const;
};

void TestWindowKit::init()
{
    QVERIFY(openDatabase());
    QSqlDatabase db = this->db();
    QVERIFY(db.transaction());
    // 300 products: prices 1..300, three units, a launch date and time.
    for (int i = 1; i <= 300; ++i) {
        // Unit cycles on i % 3, so each unit has exactly 100 rows. Price and SellNumber both equal
        // i, so each column sums to 300·301/2 = 45,150.
        QVERIFY(execSql(db,
                        u"insert into ProductInfo (ID, ProductName, Unit, Price, SellNumber) "
                        "values (?, ?, ?, ?, ?)"_s,
                        {u"P%1"_s.arg(i, 3, 10, QChar(u'0')), u"产品%1"_s.arg(i),
                         QStringList{u"个"_s, u"箱"_s, u"台"_s}[i % 3], double(i), i}));
    }
    // Committing once lets the 300 inserts go in together.
    QVERIFY(db.commit());
}

std::unique_ptr<SharedCursor> TestWindowKit::products(int blockRows) const
{
    auto c = cursor(u"select * from ProductInfo"_s);
    // With zero the cursor keeps its own block size. The result of open is not checked here, so
    // each test checks isOpen itself.
    if (blockRows > 0)
        c->setBlockSize(blockRows);
    c->open();
    return c;
}

static QList<GridColumn> productColumns()
{
    // ID counts its rows, while Price and SellNumber sum theirs. SellNumber's format string puts
    // its sum in place of %1, which gives the "总销量：45,150" checked in the footer test.
    return {{u"ID"_s, u"编号"_s, 80, DisplayFormat::Plain, {}, GridColumn::Summary::Count},
            {u"ProductName"_s, u"名称"_s},
            {u"Unit"_s, u"单位"_s},
            {u"Price"_s, u"单价"_s, 90, DisplayFormat::Money, {}, GridColumn::Summary::Sum},
            {u"SellNumber"_s,
             u"销量"_s,
             90,
             DisplayFormat::Integer,
             {},
             GridColumn::Summary::Sum,
             u"总销量：%1"_s}};
}

void TestWindowKit::headerClickSortsInTheDatabase()
{
    auto c = products(50);
    QVERIFY(c->isOpen());
    DataGrid grid;
    grid.bind(c.get(), productColumns());
    grid.resize(600, 300);
    grid.show();
    QHeaderView *header = grid.grid()->horizontalHeader();
    const int price = c->columnIndex(u"Price"_s);
    // Clicks 10 pixels into the Price header section: the first click sorts ascending, and a
    // second click on the same section flips it to descending.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(price) + 10, 5));
    QCOMPARE(c->sort().value(0).order, Qt::AscendingOrder);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(price) + 10, 5));
    QCOMPARE(c->sort().value(0).order, Qt::DescendingOrder);
    // The first rows are the dearest of all, not of the rows read before.
    QCOMPARE(c->valueAt(0, u"ID"_s).toString(), u"P300"_s);
    // Price shows in money format, with two decimals.
    QCOMPARE(grid.grid()->model()->index(0, price).data().toString(), u"300.00"_s);
    QCOMPARE(header->sortIndicatorSection(), price);
}

void TestWindowKit::footerSumsEveryRowOnceAFilterChanges()
{
    auto c = products(20); // far fewer than the rows summed
    QVERIFY(c->isOpen());
    DataGrid grid;
    grid.bind(c.get(), productColumns());
    GridFooter *footer = grid.footer();
    // The footer counts in the background, so the test waits until counting has stopped and a
    // Price text is there.
    QTRY_VERIFY(!footer->isCounting() && !footer->textFor(u"Price"_s).isEmpty());
    QCOMPARE(footer->textFor(u"ID"_s), u"300"_s);
    QCOMPARE(footer->textFor(u"Price"_s), u"45,150.00"_s);
    QCOMPARE(footer->textFor(u"SellNumber"_s), u"总销量：45,150"_s);
    grid.setGroupingAllowed(true);
    grid.setQuickFilterVisible(true);
    grid.resize(640, 300);
    grid.show();
    saveScreenshot(&grid, u"data-grid"_s);

    // Starts counting here, so the spy sees only the recounts caused by the sort, the scroll and
    // the filter.
    QSignalSpy counted(footer, &GridFooter::counted);
    // Sorting and scrolling ask nothing; a filter asks once.
    QVERIFY(c->setSort({{u"Price"_s, Qt::DescendingOrder}}));
    c->setCurrentRow(150);
    // The filtered unit is the one at i % 3 == 1. That gives the rows 1, 4, …, 298: 100 rows whose
    // prices sum to 100·(1+298)/2 = 14,950.
    QVERIFY(grid.setDialogConditions({{u"Unit"_s, FilterOp::Equal, u"箱"_s}}));
    QTRY_COMPARE(counted.size(), 1);
    QCOMPARE(footer->textFor(u"ID"_s), u"100"_s);
    QCOMPARE(footer->textFor(u"Price"_s), u"14,950.00"_s);
    // Waits for every background query and then delivers pending events, so a late extra count
    // would show up in the spy.
    BackgroundQueries::waitForIdle();
    QCoreApplication::processEvents();
    QCOMPARE(counted.size(), 1);
    // Read again, the same rows may hold other figures: asked again.
    QVERIFY(exec(u"update ProductInfo set Price = Price + 1 where Unit = '箱'"_s));
    QVERIFY(c->requery());
    QTRY_COMPARE(counted.size(), 2);
    QCOMPARE(footer->textFor(u"Price"_s), u"15,050.00"_s);
}

void TestWindowKit::filterBoxWaitsForAPause()
{
    auto c = products();
    QVERIFY(c->isOpen());
    DataGrid grid;
    grid.bind(c.get(), productColumns());
    grid.setQuickFilterVisible(true);
    grid.show();
    QSignalSpy filtered(grid.quickFilterBox(), &FilterLineEdit::filterChanged);
    QTest::keyClicks(grid.quickFilterBox(), u"P29"_s);
    QCOMPARE(filtered.size(), 0); // still typing
    // filterChanged arrives once, after the typing pauses; QTRY_COMPARE waits for it.
    QTRY_COMPARE(filtered.size(), 1);
    QCOMPARE(c->totalCount(), 10); // P290..P299
    QVERIFY(grid.clearFilters());
    // Clearing the filters brings back all 300 rows.
    QCOMPARE(c->totalCount(), 300);
}

void TestWindowKit::filterDialogConditionsAreChecked()
{
    // Message boxes are recorded instead of shown, so an accept that fails does not block the
    // test.
    MessageRecorder boxes;
    QList<GridColumn> columns = productColumns();
    columns.append({u"LaunchDate"_s, u"上市日期"_s, 100, DisplayFormat::Date});
    GridFilterDialog dialog(columns);
    // The number is entered with a thousands separator; the dialog reads "1,200.5" as 1200.5.
    dialog.addCondition(u"Price"_s, FilterOp::Greater, u"1,200.5"_s);
    dialog.addCondition(u"ProductName"_s, FilterOp::Contains, u"产品"_s);
    // IsNull takes no value, so its condition holds a null value.
    dialog.addCondition(u"Unit"_s, FilterOp::IsNull);
    dialog.show();
    saveScreenshot(&dialog, u"filter-dialog"_s);
    QList<FilterCondition> conditions;
    QString problem;
    QVERIFY(dialog.conditions(&conditions, &problem));
    QCOMPARE(conditions.size(), 3);
    QCOMPARE(conditions[0].value.toDouble(), 1200.5);
    QCOMPARE(conditions[1].value.toString(), u"产品"_s); // found literally, wherever it stands
    QVERIFY(conditions[2].value.isNull());
    // A value that is not of the column's kind is said and keeps the dialog open.
    dialog.addCondition(u"LaunchDate"_s, FilterOp::Equal, u"2008-13-01"_s);
    dialog.accept();
    QCOMPARE(boxes.shown.size(), 1);
    QVERIFY(boxes.last().text.contains(u"2008-13-01"_s));
    QVERIFY(dialog.isVisible());
    // After the bad condition, the three good ones are set back; reading them returns the contains
    // text as entered.
    dialog.setConditions(conditions); // read back as they were entered
    QVERIFY(dialog.conditions(&conditions, &problem));
    QCOMPARE(conditions[1].value.toString(), u"产品"_s);
}

void TestWindowKit::groupsComeFromTheDatabase()
{
    auto c = products(10);
    QVERIFY(c->isOpen());
    DataGrid grid;
    grid.bind(c.get(), productColumns());
    grid.setGroupingAllowed(true);
    QVERIFY(grid.groupBy(u"Unit"_s));
    GroupByModel *groups = grid.groups();
    // Groups arrive asynchronously. The three units give three groups, each labelled with its
    // count of 100.
    QTRY_COMPARE(groups->rowCount(), 3);
    QCOMPARE(groups->index(0, 0).data().toString(), u"单位：个（100）"_s);
    // A row deep in the last group is read when it is asked for.
    const QModelIndex last = groups->index(2, 0);
    // Row 99 is the last row of the third group. With 10-row blocks it lies far outside what has
    // been read, so the data() call starts the read and QTRY waits for the value.
    const QModelIndex deep = groups->index(99, c->columnIndex(u"Unit"_s), last);
    groups->data(deep, Qt::DisplayRole);
    QTRY_COMPARE(deep.data().toString(), u"箱"_s); // groups in code-point order
    // cursorRow maps the group row back to the cursor: 299 is the last of the 300 rows.
    QCOMPARE(groups->cursorRow(deep), 299);
}

void TestWindowKit::editorSavesOnlyTypedFields()
{
    QVERIFY(exec(u"update ProductInfo set Remark = 'old' where ID = 'P001'"_s));
    auto c = products();
    QVERIFY(c->isOpen());
    RecordEditor editor;
    auto *name = new QLineEdit(&editor);
    auto *remark = new QLineEdit(&editor);
    editor.setCursor(c.get());
    editor.bindField(name, u"ProductName"_s);
    editor.bindField(remark, u"Remark"_s);
    editor.show();
    QCOMPARE(name->text(), u"产品1"_s);
    QTest::keyClicks(name, u"X"_s);
    QCOMPARE(c->state(), SharedCursor::State::Edit); // typing began the edit
    // Meanwhile another field changes in the database: the save leaves it.
    QVERIFY(exec(u"update ProductInfo set Remark = 'theirs' where ID = 'P001'"_s));
    QVERIFY(editor.save());
    // Only the typed ProductName was written, so the remark changed elsewhere stays 'theirs'
    // instead of going back to 'old'.
    QCOMPARE(scalarSql(db(), u"select ProductName || '/' || Remark from ProductInfo "
                             "where ID = 'P001'"_s)
                 .toString(),
             u"产品1X/theirs"_s);
}

void TestWindowKit::editorRefusesABadFieldAndAsksOnClose()
{
    MessageRecorder boxes;
    auto c = products();
    QVERIFY(c->isOpen());
    RecordEditor editor;
    auto *name = new QLineEdit(&editor);
    editor.setCursor(c.get());
    editor.bindField(name, u"ProductName"_s);
    // The check shows its own warning and reverts the field before refusing. So the save fails
    // with the name restored and one box recorded.
    editor.addLeaveCheck(name, [&] {
        if (!name->text().isEmpty())
            return true;
        MessageBoxes::show(u"警告"_s, u"名称不能为空"_s, MessageIcon::Warning);
        editor.revertField(name);
        return false;
    });
    editor.setCloseQuestion(u"放弃修改吗？"_s, MessageIcon::Question);
    editor.show();
    name->selectAll();
    QTest::keyClick(name, Qt::Key_Delete);
    QVERIFY(!editor.save());
    QCOMPARE(name->text(), u"产品1"_s); // undone
    QCOMPARE(boxes.shown.size(), 1);
    // Closing with the row still being edited asks; No keeps the editor.
    boxes.answers << MbNo;
    editor.reject();
    QVERIFY(editor.isVisible());
    boxes.answers << MbYes;
    editor.reject();
    QVERIFY(!editor.isVisible());
    // Answering Yes cancels the edit: the cursor is back in browse and the stored name is
    // unchanged.
    QCOMPARE(c->state(), SharedCursor::State::Browse);
    QCOMPARE(scalarSql(db(), u"select ProductName from ProductInfo where ID = 'P001'"_s).toString(),
             u"产品1"_s);
}

void TestWindowKit::dateBoxKeepsTheTimeOfDay()
{
    // Stored with a time of 09:15, while the date edit shows only the date.
    QVERIFY(exec(u"insert into ClientVisit (Dates, ClientName) values (?, ?)"_s,
                 {QDateTime(QDate(2026, 12, 1), QTime(9, 15)), u"公司"_s}));
    auto c = cursor(u"select * from ClientVisit"_s);
    QVERIFY(c->open());
    RecordEditor editor;
    auto *date = new QDateEdit(&editor);
    date->setDisplayFormat(u"yyyy-MM-dd"_s);
    editor.setCursor(c.get());
    editor.bindField(date, u"Dates"_s);
    editor.show();
    QCOMPARE(date->date(), QDate(2026, 12, 1));
    date->setDate(QDate(2026, 12, 5));
    QVERIFY(editor.save());
    // Saving a new date keeps the 09:15 taken from the stored value.
    QCOMPARE(scalarSql(db(), u"select Dates from ClientVisit"_s).toDateTime(),
             QDateTime(QDate(2026, 12, 5), QTime(9, 15)));
}

void TestWindowKit::pickListShowsABlankAndTypingBackAsksNothing()
{
    MessageRecorder boxes;
    auto c = products();
    QVERIFY(c->isOpen());
    RecordEditor editor;
    auto *unit = new QComboBox(&editor);
    unit->addItems({u"个"_s, u"箱"_s, u"台"_s});
    auto *name = new QLineEdit(&editor);
    editor.setCursor(c.get());
    editor.bindField(unit, u"Unit"_s);
    editor.bindField(name, u"ProductName"_s);
    editor.setCloseQuestion(u"放弃修改吗？"_s, MessageIcon::Question);
    editor.show();
    // The current row is P001 (i = 1), so its unit is the item at index 1.
    QCOMPARE(unit->currentText(), u"箱"_s);
    // A new row has no unit: the list shows none, not the last row's.
    QVERIFY(c->append());
    // An index of -1 means no item is selected.
    QCOMPARE(unit->currentIndex(), -1);
    c->cancel();
    QCOMPARE(unit->currentText(), u"箱"_s);
    // Typed and typed back: saving writes nothing and asks nothing.
    QTest::keyClicks(name, u"X"_s);
    QTest::keyClick(name, Qt::Key_Backspace);
    // The name is back to its stored text, so the save writes nothing, asks no close question,
    // closes the editor and leaves the cursor in browse.
    QVERIFY(editor.save());
    QVERIFY(boxes.shown.isEmpty());
    QVERIFY(!editor.isVisible());
    QCOMPARE(c->state(), SharedCursor::State::Browse);
}

void TestWindowKit::exportEntryOnlyWithTheRight()
{
    auto c = products();
    QVERIFY(c->isOpen());
    ListWindow list;
    list.bind(c.get(), productColumns());
    QAction *exportEntry = list.addCommand(
        {9, u"导出产品列表"_s, QKeySequence(u"Ctrl+E"_s), {}, ListWindow::Role::Export});
    QAction *print = list.addCommand({8, u"打印"_s, {}, {}, ListWindow::Role::Print, 6});
    int exported = 0;
    // The export handler and the right check are replaced for this test and cleared at the end, so
    // no later test sees them.
    GridOutput::setExportHandler([&](QWidget *, const QString &) { ++exported; });
    bool allowed = false;
    GridOutput::setExportAllowed([&] { return allowed; });
    list.updateMenu();
    // While the right is refused, updateMenu hides the export entry, and Ctrl+E on the grid
    // exports nothing.
    QVERIFY(!exportEntry->isVisible());
    QVERIFY(!print->isEnabled()); // until the reports arrive
    list.show();
    QTest::keyClick(list.dataGrid()->grid(), Qt::Key_E, Qt::ControlModifier);
    QCOMPARE(exported, 0);
    allowed = true;
    list.updateMenu();
    // Once the right is granted, the entry shows and is enabled, and the same shortcut exports
    // exactly once.
    QVERIFY(exportEntry->isVisible() && exportEntry->isEnabled());
    QTest::keyClick(list.dataGrid()->grid(), Qt::Key_E, Qt::ControlModifier);
    QCOMPARE(exported, 1);
    GridOutput::setExportHandler({});
    GridOutput::setExportAllowed({});
}

QTEST_MAIN(TestWindowKit)
#include "tst_windowkit.moc"
