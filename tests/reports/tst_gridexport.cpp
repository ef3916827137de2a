/*
 * Exercises exporting list-window grids to XLS files, which are read back through readXls,
 * sheetOf, valueOf and typeOf. initTestCase points the grid output's export check at
 * ActiveSession::mayExport and installs the export entry once for the whole run. init then builds
 * a fresh fixture, a temporary folder and an active session that holds the export right, and seeds
 * 2100 contacts and three visits. Each test drives a window command, or GridExport::write
 * directly, with the file chooser swapped for a lambda that returns a fixed path. The tests check
 * the sheet's captions, row order, cell types, file naming, failure messages, and whether the
 * entries are visible under the export right.
 */
#include "common/usersfixture.h"
#include "customers/clientlistform.h"
#include "customers/linkmanform.h"
#include "customers/visitform.h"
#include "data/columns.h"
#include "reports/exportentry.h"
#include "reports/gridexport.h"
#include "users/usersession.h"
#include "widgets/datagrid.h"
#include "widgets/gridoutput.h"
#include "widgets/groupbymodel.h"
#include "xlsreader.h"

#include <QAction>
#include <QDir>
#include <QHeaderView>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// The list windows' grids exported as they are shown, read back by xlrd,
// on both engines; the entry's file names and failures; the export right.
class TestGridExport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void contactListAsShown();
    void groupedVisitsWithTheirFormats();
    void fileNames_data();
    void fileNames();
    void entryWritesTheXlsNameOrSaysWhyNot();
    void entriesAndButtonsOnlyWithTheRight();
    void clientListExportsItsClients();

private:
    // Exports through the window's entry to the name typed; the file written.
    QString exportAs(ListWindow &window, int code, const QString &typed);

    // Rebuilt in init and dropped in cleanup, so every test starts from the fixture's own data;
    // boxes() records each message box the code under test shows.
    std::unique_ptr<UsersFixture> m_f;
    // A new folder each test; the previous one is deleted when init replaces the pointer, so the
    // folder listings in the tests see only their own files.
    std::unique_ptr<QTemporaryDir> m_dir;
    // The session that init makes active; tests flip permissions.exportData on it to turn the
    // export right off and on between updateMenu calls.
    UserSession m_session;
    // Set to 2100 by init; a full export is expected to hold this many rows plus one row of
    // captions.
    int m_contacts = 0;
};

// Skips the whole class when no test database can be reached, before any process-wide wiring is
// done.
void TestGridExport::initTestCase()
{
    if (const QString why = TestDatabase::unavailableReason(); !why.isEmpty())
        QSKIP(qPrintable(why));
    // Every export check in these tests goes through this function, so the right follows whichever
    // session ActiveSession holds at that moment.
    GridOutput::setExportAllowed(&ActiveSession::mayExport);
    // Installed once; the only per-test state of the entry is its chooser, which cleanup clears.
    ExportEntry::install();
}

void TestGridExport::init()
{
    m_f = std::make_unique<UsersFixture>();
    QVERIFY(m_f->ready());
    m_dir = std::make_unique<QTemporaryDir>();
    // Reset to a default session and then logged in with the export right; tests that need the
    // right withheld switch it off themselves.
    m_session = {};
    m_session.LoggedIn = true;
    m_session.permissions.exportData = true;
    // Made active before any window in a test is built or updates its menu.
    ActiveSession::set(&m_session);

    // More contacts than one read of the export brings, so that it seeks on.
    QSqlDatabase db = m_f->dm().database().connection();
    // The 2100 inserts run in one transaction and commit together.
    QVERIFY(db.transaction());
    QSqlQuery q(db);
    QVERIFY(q.prepare(u"INSERT INTO LinkMan (ClientName, LinkManID, MostlyLinkMan, MobileTEL, "
                      "OfficeTEL, Birthday) VALUES (?, ?, ?, ?, ?, ?)"_s));
    // For example, i = 7 gives company 深圳华强电子, name 联系人0007, not main, mobile 01380000007, office
    // 0755-86000007, birthday 1980-01-08. i = 0 gives 北京中关村科技, main, and no office number or
    // birthday.
    m_contacts = 2100;
    for (int i = 0; i < m_contacts; ++i) {
        q.addBindValue(i % 2 ? u"深圳华强电子"_s : u"北京中关村科技"_s);
        q.addBindValue(u"联系人%1"_s.arg(i, 4, 10, QChar(u'0')));
        q.addBindValue(i % 3 == 0);
        q.addBindValue(u"0138%1"_s.arg(i, 7, 10, QChar(u'0')));
        // A typed null QVariant stores NULL, and the export must turn it into an empty cell rather
        // than an empty string.
        q.addBindValue(i % 5 ? QVariant(u"0755-8600%1"_s.arg(i, 4, 10, QChar(u'0')))
                             : QVariant(QMetaType(QMetaType::QString)));
        // Birthdays are stored at midnight, so the exported date reads back with all time parts at
        // zero.
        q.addBindValue(i % 4 ? QVariant(QDateTime(QDate(1980, 1, 1).addDays(i), QTime(0, 0)))
                             : QVariant(QMetaType(QMetaType::QDateTime)));
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    }
    QVERIFY(db.commit());
    // Three visits: two by 上门 and one by 客户来电. Times are stored on the day 1899-12-30, and the
    // third visit has no time.
    const QString visit = u"INSERT INTO ClientVisit (ClientName, Dates, Times, Motif, "
                          "RelationMode, PhoneTime) VALUES (?, ?, ?, ?, ?, ?)"_s;
    QVERIFY(m_f->exec(visit, {u"深圳华强电子"_s, u"2026-03-01 00:00:00"_s, u"1899-12-30 09:05:00"_s,
                              u"首次拜访"_s, u"上门"_s, 0}));
    QVERIFY(m_f->exec(visit, {u"深圳华强电子"_s, u"2026-03-02 14:30:00"_s, u"1899-12-30 14:30:00"_s,
                              u"来电"_s, u"客户来电"_s, 75}));
    QVERIFY(m_f->exec(
        visit, {u"北京中关村科技"_s, u"2026-03-03 00:00:00"_s, {}, u"回访"_s, u"上门"_s, 3}));
    // The lists read what is stored now, as their refresh would.
    QVERIFY(m_f->dm().LinkManList->requery());
    QVERIFY(m_f->dm().ADODataSet10->requery());
}

void TestGridExport::cleanup()
{
    // The session is cleared and the chooser emptied before the fixture goes, so no later test
    // meets a lambda that returns a path in a folder already deleted.
    ActiveSession::set(nullptr);
    ExportEntry::setChooser({});
    m_f.reset();
}

// Installs a chooser that returns the typed name inside the temporary folder, whatever the parent
// widget, and then runs the command. The returned path is what xlsFileName makes of the typed
// name, for example report.txt becomes report.xls. It is returned even when nothing was written,
// so callers check for the file themselves.
QString TestGridExport::exportAs(ListWindow &window, int code, const QString &typed)
{
    const QString chosen = m_dir->filePath(typed);
    ExportEntry::setChooser([chosen](QWidget *) { return chosen; });
    window.run(code);
    return GridExport::xlsFileName(chosen);
}

void TestGridExport::contactListAsShown()
{
    TLinkManForm window;
    window.show();
    DataGrid *grid = window.dataGrid();
    QHeaderView *header = grid->grid()->horizontalHeader();
    SharedCursor *list = window.cursor();
    // The user moved the company to the end and the window hides a column.
    const int company = list->columnIndex(Column::LinkMan::ClientName);
    header->moveSection(header->visualIndex(company), header->count() - 1);
    grid->grid()->setColumnHidden(list->columnIndex(Column::LinkMan::Email), true);
    // The expected captions are read from the header in visual order, skipping hidden sections,
    // just as the export should write them.
    QStringList captions;
    for (int v = 0; v < header->count(); ++v) {
        const int logical = header->logicalIndex(v);
        if (!grid->grid()->isColumnHidden(logical))
            captions << grid->grid()->model()->headerData(logical, Qt::Horizontal).toString();
    }
    QCOMPARE(captions.size(), 10);
    QCOMPARE(captions.last(), u"所属公司"_s);

    const QString path = exportAs(window, TLinkManForm::Export, u"联系人.txt"_s);
    QCOMPARE(QFileInfo(path).fileName(), u"联系人.xls"_s);
    QVERIFY(m_f->boxes().shown.isEmpty());
    const QJsonObject sheet = sheetOf(readXls(path));
    // 2101 rows: one caption row plus every contact. The comment in init explains why this needs
    // more than one read.
    QCOMPARE(sheet.value(u"rows"_s).toInt(), m_contacts + 1);
    QCOMPARE(sheet.value(u"columns"_s).toInt(), captions.size());
    for (int c = 0; c < captions.size(); ++c)
        QCOMPARE(valueOf(sheet, 0, c).toString(), captions[c]);

    // Every row in the grid's order, each cell as the grid reads it.
    const int main = int(captions.indexOf(u"主联系人"_s));
    const int mobile = int(captions.indexOf(u"手机"_s));
    const int office = int(captions.indexOf(u"办公电话"_s));
    const int birthday = int(captions.indexOf(u"生日"_s));
    const int owner = int(captions.size() - 1);
    // ensureKnown has the cursor fetch row r before valueAt reads it. The contact's number is
    // taken from the last four digits of its name, for example 联系人0042 gives 42: mobile
    // 01380000042, main because 42 % 3 == 0, an office number because 42 % 5 != 0, and birthday
    // 1980-02-12.
    for (int r = 0; r < m_contacts; ++r) {
        QVERIFY(list->ensureKnown(r));
        const QString name = list->valueAt(r, Column::LinkMan::LinkManID).toString();
        const int i = name.right(4).toInt();
        const QString where = u"row %1 (%2)"_s.arg(r + 1).arg(name);
        QVERIFY2(valueOf(sheet, r + 1, mobile).toString() == u"0138%1"_s.arg(i, 7, 10, QChar(u'0')),
                 qPrintable(where));
        QVERIFY2(valueOf(sheet, r + 1, owner).toString() ==
                     list->valueAt(r, Column::LinkMan::ClientName).toString(),
                 qPrintable(where));
        // A true flag is exported as the text 是 and a false one as an empty string, not as a
        // boolean.
        QVERIFY2(valueOf(sheet, r + 1, main).toString() == (i % 3 == 0 ? u"是"_s : u""_s),
                 qPrintable(where));
        QVERIFY2(typeOf(sheet, r + 1, office) == (i % 5 ? u"text"_s : u"empty"_s),
                 qPrintable(where));
        // xlrd gives dates back as year, month, day, hour, minute, second; a midnight birthday has
        // three zero time parts.
        if (i % 4) {
            const QDate born = QDate(1980, 1, 1).addDays(i);
            QVERIFY2(valueOf(sheet, r + 1, birthday) ==
                         QJsonArray({born.year(), born.month(), born.day(), 0, 0, 0}),
                     qPrintable(where));
        } else {
            QVERIFY2(typeOf(sheet, r + 1, birthday) == u"empty"_s, qPrintable(where));
        }
    }

    // Cancelled half way: no file.
    const QString cancelled = m_dir->filePath(u"cancelled.xls"_s);
    // The progress callback lets the write go on while the total equals all 2100 rows and fewer
    // than 1000 are done. Stopping part way must report Cancelled and leave no file, not a
    // truncated one.
    const qint64 rows = m_contacts;
    QCOMPARE(GridExport::write(
                 grid, cancelled, u"联系人"_s,
                 [rows](qint64 done, qint64 total) { return total == rows && done < 1000; }),
             GridExport::Result::Cancelled);
    QVERIFY(!QFile::exists(cancelled));
}

void TestGridExport::groupedVisitsWithTheirFormats()
{
    using namespace Column::ClientVisit;
    SharedCursor *visits = m_f->dm().ADODataSet10;
    DataGrid grid;
    // The display formats decide the cell types: Date writes a date without its time, Time writes
    // only the time of day, and Integer writes a number.
    grid.bind(visits, {{Dates, u"日期"_s, 90, DisplayFormat::Date},
                       {Times, u"时间"_s, 60, DisplayFormat::Time},
                       {Motif, u"主题"_s, 160},
                       {RelationMode, u"联系方式"_s, 90},
                       {PhoneTime, u"通话时长(分钟)"_s, 100, DisplayFormat::Integer}});
    // The spy is made before groupBy so that groupsLoaded is recorded even if it comes while
    // groupBy is still running; wait() then blocks until it has arrived.
    QSignalSpy loaded(grid.groups(), &GroupByModel::groupsLoaded);
    QVERIFY(grid.groupBy(RelationMode));
    QVERIFY(loaded.wait());
    const QString path = m_dir->filePath(u"visits.xls"_s);
    QCOMPARE(GridExport::write(&grid, path, u"客户拜访记录"_s), GridExport::Result::Written);

    const QJsonObject sheet = sheetOf(readXls(path));
    QCOMPARE(sheet.value(u"name"_s).toString(), u"客户拜访记录"_s);
    // Each heading reads caption：value（count）, so 上门 with two visits comes first and 客户来电 with one
    // follows under its own heading.
    QCOMPARE(sheet.value(u"rows"_s).toInt(), 1 + 2 + 3); // captions, two headings, three visits
    QCOMPARE(valueOf(sheet, 0, 1).toString(), u"时间"_s);
    QCOMPARE(valueOf(sheet, 1, 0).toString(), u"联系方式：上门（2）"_s);
    QCOMPARE(valueOf(sheet, 4, 0).toString(), u"联系方式：客户来电（1）"_s);
    // Under "上门": the visit of 03-01 at 09:05 and the one of 03-03 without a time.
    QList<QJsonArray> days;
    // Rows 2 and 3 hold the two 上门 visits in an order the test does not fix, so the dates are
    // checked by membership; row 5 is the one 客户来电 visit.
    for (int r : {2, 3, 5})
        days << valueOf(sheet, r, 0).toArray();
    QVERIFY(days.contains(QJsonArray({2026, 3, 1, 0, 0, 0})));
    QVERIFY(days.contains(QJsonArray({2026, 3, 3, 0, 0, 0})));
    QCOMPARE(valueOf(sheet, 5, 0), QJsonArray({2026, 3, 2, 0, 0, 0})); // a date, the time left out
    QCOMPARE(valueOf(sheet, 5, 1), QJsonArray({0, 0, 0, 14, 30, 0}));  // hours and minutes
    // PhoneTime with the Integer format is written as the number 75, not as the text 75.
    QCOMPARE(typeOf(sheet, 5, 4), u"number"_s);
    QCOMPARE(valueOf(sheet, 5, 4).toInt(), 75);
    QCOMPARE(valueOf(sheet, 5, 2).toString(), u"来电"_s);
}

// xlsFileName replaces only the last extension after the final slash with a lower-case .xls,
// appends .xls where there is none, and treats a dot in a folder name as no extension.
void TestGridExport::fileNames_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("written");
    QTest::newRow("other extension") << u"/tmp/report.txt"_s << u"/tmp/report.xls"_s;
    QTest::newRow("none") << u"/tmp/客户"_s << u"/tmp/客户.xls"_s;
    QTest::newRow("already xls") << u"/tmp/客户.xls"_s << u"/tmp/客户.xls"_s;
    QTest::newRow("upper case") << u"/tmp/LIST.XLS"_s << u"/tmp/LIST.xls"_s;
    QTest::newRow("only the last") << u"/tmp/a.b.csv"_s << u"/tmp/a.b.xls"_s;
    QTest::newRow("dotted folder") << u"/tmp/v1.2/名单"_s << u"/tmp/v1.2/名单.xls"_s;
    QTest::newRow("trailing dot") << u"/tmp/名单."_s << u"/tmp/名单.xls"_s;
}

void TestGridExport::fileNames()
{
    QFETCH(QString, chosen);
    QFETCH(QString, written);
    QCOMPARE(GridExport::xlsFileName(chosen), written);
}

void TestGridExport::entryWritesTheXlsNameOrSaysWhyNot()
{
    TVisitForm window;
    window.show();
    // Two exports from the same window. The folder must then hold exactly the two .xls names, so
    // the typed .txt name and the bare name are never written as typed.
    const QString report = exportAs(window, TVisitForm::Export, u"report.txt"_s);
    const QString clients = exportAs(window, TVisitForm::Export, u"客户"_s);
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files, QDir::Name),
             QStringList({u"report.xls"_s, u"客户.xls"_s}));
    // 4 rows: captions plus the three visits, since this window's grid is not grouped.
    QCOMPARE(sheetOf(readXls(report)).value(u"rows"_s).toInt(), 4);
    QCOMPARE(sheetOf(readXls(clients)).value(u"name"_s).toString(), u"客户拜访记录"_s);
    QVERIFY(m_f->boxes().shown.isEmpty());

    // Cancelling the dialog writes nothing and says nothing.
    ExportEntry::setChooser([](QWidget *) { return QString(); });
    // An empty name from the chooser means the dialog was cancelled.
    window.run(TVisitForm::Export);
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files).size(), 2);
    QVERIFY(m_f->boxes().shown.isEmpty());

    // A place where no file can be made.
    exportAs(window, TVisitForm::Export, u"no-such-folder/report"_s);
    QCOMPARE(m_f->boxes().shown.size(), 1);
    QCOMPARE(m_f->boxes().last().caption, u"Tavrel"_s);
    QCOMPARE(m_f->boxes().last().text, u"Can't create the export output file"_s);
    QCOMPARE(m_f->boxes().last().icon, MessageIcon::Critical);
    QVERIFY(window.cursor()->isOpen());
}

void TestGridExport::entriesAndButtonsOnlyWithTheRight()
{
    // The right is withdrawn before either window is built.
    m_session.permissions.exportData = false;
    TVisitForm visits;
    TLinkManForm contacts;
    // Both forms are KeywordListWindows, so the same checks, and the same RzBitBtn4 button, apply
    // to each.
    const QList<std::pair<KeywordListWindow *, int>> windows{{&visits, TVisitForm::Export},
                                                             {&contacts, TLinkManForm::Export}};
    for (auto [window, code] : windows) {
        window->show();
        window->updateMenu();
        QVERIFY(!window->action(code)->isVisible());
        QVERIFY(!window->RzBitBtn4->isVisible());
        // The entry and the button are hidden, yet running the command directly and clicking the
        // button must still write nothing; the folder is checked once both windows are done.
        exportAs(*window, code, u"denied"_s);
        QTest::mouseClick(window->RzBitBtn4, Qt::LeftButton);
        window->hide();
    }
    QVERIFY(QDir(m_dir->path()).entryList(QDir::Files).isEmpty());

    // With the right restored, updateMenu on the same windows must show the entry and the button
    // again.
    m_session.permissions.exportData = true;
    int n = 0;
    for (auto [window, code] : windows) {
        window->show();
        window->updateMenu();
        QVERIFY(window->action(code)->isVisible());
        QVERIFY(window->RzBitBtn4->isVisible());
        // The names allowed1 and allowed2 have no extension, so a file counts as written only
        // under the name with .xls appended.
        const QString chosen = m_dir->filePath(u"allowed%1"_s.arg(++n));
        ExportEntry::setChooser([chosen](QWidget *) { return chosen; });
        QTest::mouseClick(window->RzBitBtn4, Qt::LeftButton); // the button runs the entry
        QVERIFY(QFile::exists(chosen + u".xls"_s));
    }
    QVERIFY(m_f->boxes().shown.isEmpty());
}

void TestGridExport::clientListExportsItsClients()
{
    const QString client = u"INSERT INTO ClientData (ID, CoName, Postalcode) VALUES (?, ?, ?)"_s;
    // Client codes are text with leading zeros, which the sheet must keep.
    QVERIFY(m_f->exec(client, {u"007"_s, u"深圳华强电子"_s, 518000}));
    QVERIFY(m_f->exec(client, {u"010"_s, u"北京中关村科技"_s, 100080}));
    QVERIFY(m_f->dm().ADODataSet1->requery());
    TClientListForm window;
    window.show();
    // The client list form holds a clients window with its own export entry; the entry's data is
    // the command code passed to run.
    QAction *entry = window.clients->exportEntry();
    QVERIFY(entry);
    QCOMPARE(entry->text(), u"导出客户资料"_s);
    m_session.permissions.exportData = false;
    // Visibility follows the right each time updateMenu runs, in both directions.
    window.clients->updateMenu();
    QVERIFY(!entry->isVisible());
    m_session.permissions.exportData = true;
    window.clients->updateMenu();
    QVERIFY(entry->isVisible());

    const QString path = exportAs(*window.clients, entry->data().toInt(), u"客户"_s);
    const QJsonObject sheet = sheetOf(readXls(path));
    QCOMPARE(sheet.value(u"name"_s).toString(), u"客户列表"_s);
    // 3 rows: captions plus the two clients inserted here.
    QCOMPARE(sheet.value(u"rows"_s).toInt(), 3);
    QCOMPARE(valueOf(sheet, 1, 0).toString(), u"007"_s); // sorted by code, leading zeros kept
    QCOMPARE(valueOf(sheet, 2, 0).toString(), u"010"_s);
}

QTEST_MAIN(TestGridExport)
#include "tst_gridexport.moc"
