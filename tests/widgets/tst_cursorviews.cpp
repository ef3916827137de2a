#include "common/databasetest.h"
#include "common/sqlhelpers.h"
#include "common/testdatabase.h"
#include "data/sharedcursor.h"
#include "widgets/cursorgrid.h"

#include <QDataWidgetMapper>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

using namespace Qt::StringLiterals;

// Views and editors bound to a cursor keep their row and what the user
// typed through the refresh that begins an edit, the save and the cancel.
class TestCursorViews : public DatabaseTest
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void mapperKeepsEveryTypedField();
    void mapperFollowsARowThatMoves();
    void gridCellEditorSavesInPlace();
    void cancelledNewRowIsNotSavedByTheGrid();
    void mapperShowsColumnsItCannotWrite();
    void mapperSaysWhatItCouldNotHandOver_data();
    void mapperSaysWhatItCouldNotHandOver();

private:
    std::unique_ptr<SharedCursor> clients() const;

    std::unique_ptr<Database> m_otherWorkstation;
};

void TestCursorViews::init()
{
    QVERIFY(openDatabase());
    m_otherWorkstation = std::make_unique<Database>(u"other"_s);
    QVERIFY(testDatabase().open(m_otherWorkstation.get()));
    QSqlDatabase db = this->db();
    QVERIFY(db.transaction());
    for (int i = 0; i < 600; ++i) {
        QVERIFY(
            execSql(db, u"insert into ClientData (ID, CoName, Address) values (?, ?, ?)"_s,
                    {u"C%1"_s.arg(i, 4, 10, QChar(u'0')), u"公司%1"_s.arg(i), u"路%1"_s.arg(i)}));
    }
    QVERIFY(db.commit());
}

void TestCursorViews::cleanup()
{
    m_otherWorkstation.reset();
    closeDatabase();
}

// An editor's fields bound to the cursor's columns, on its current row.
static void bind(QDataWidgetMapper &mapper, SharedCursor &cursor,
                 const QList<QPair<QLineEdit *, QString>> &fields,
                 QDataWidgetMapper::SubmitPolicy policy)
{
    mapper.setModel(&cursor);
    mapper.setSubmitPolicy(policy);
    for (const auto &[field, column] : fields)
        mapper.addMapping(field, cursor.columnIndex(column));
    mapper.setCurrentIndex(cursor.currentRow());
}

std::unique_ptr<SharedCursor> TestCursorViews::clients() const
{
    auto c = cursor(u"select * from ClientData"_s);
    c->setBlockSize(50);
    c->beforeEdit = [](SharedCursor &cursor) { cursor.refreshRow(); };
    c->setSort({{u"ID"_s}});
    return c;
}

void TestCursorViews::mapperKeepsEveryTypedField()
{
    auto c = clients();
    QVERIFY(c->open());
    QVERIFY(c->locate(u"ID"_s, u"C0420"_s));
    QDataWidgetMapper mapper;
    QLineEdit name, address;
    bind(mapper, *c, {{&name, u"CoName"_s}, {&address, u"Address"_s}},
         QDataWidgetMapper::ManualSubmit);
    QCOMPARE(name.text(), u"公司420"_s);

    // Another workstation changed a column the user does not edit.
    QVERIFY(execSql(m_otherWorkstation->connection(),
                    u"update ClientData set TEL = '010-9' where ID = 'C0420'"_s));
    name.setText(u"新名字"_s);
    address.setText(u"新地址"_s);
    QVERIFY(mapper.submit());
    QCOMPARE(c->state(), SharedCursor::State::Edit);
    QCOMPARE(c->value(u"TEL"_s).toString(), u"010-9"_s); // the edit began from the stored row
    QCOMPARE(c->value(u"Address"_s).toString(), u"新地址"_s);
    QVERIFY2(c->post(), qPrintable(c->lastError()));
    QCOMPARE(mapper.currentIndex(), c->currentRow());
    QCOMPARE(name.text(), u"新名字"_s);
    QCOMPARE(address.text(), u"新地址"_s);
    QCOMPARE(scalarSql(db(), u"select CoName || Address from ClientData where ID = 'C0420'"_s)
                 .toString(),
             u"新名字新地址"_s);

    // Cancel brings the stored values back into the fields.
    name.setText(u"不要"_s);
    QVERIFY(mapper.submit());
    c->cancel();
    QCOMPARE(name.text(), u"新名字"_s);
    QCOMPARE(mapper.currentIndex(), c->currentRow());
}

void TestCursorViews::mapperFollowsARowThatMoves()
{
    auto c = clients();
    QVERIFY(c->open());
    QVERIFY(c->locate(u"ID"_s, u"C0010"_s));
    QDataWidgetMapper mapper;
    QLineEdit id, name;
    bind(mapper, *c, {{&id, u"ID"_s}, {&name, u"CoName"_s}}, QDataWidgetMapper::AutoSubmit);
    // The new code sorts far beyond the rows read so far.
    QVERIFY(c->setValue(u"ID"_s, u"C0555x"_s));
    QVERIFY(c->setValue(u"CoName"_s, u"搬家"_s));
    QVERIFY2(c->post(), qPrintable(c->lastError()));
    QCOMPARE(c->currentRow(), 555);
    QCOMPARE(mapper.currentIndex(), 555);
    QCOMPARE(id.text(), u"C0555x"_s);
    QCOMPARE(name.text(), u"搬家"_s);
    QCOMPARE(c->valueAt(554, u"ID"_s).toString(), u"C0555"_s);
    QCOMPARE(c->valueAt(10, u"ID"_s).toString(), u"C0011"_s);

    // A new row lands in its place too, and the mapper goes with it.
    QVERIFY(c->append());
    mapper.setCurrentIndex(c->currentRow());
    id.setText(u"C0003a"_s);
    name.setText(u"新客户"_s);
    QVERIFY(mapper.submit());
    QVERIFY2(c->post(), qPrintable(c->lastError()));
    QCOMPARE(c->currentRow(), 4);
    QCOMPARE(mapper.currentIndex(), 4);
    QCOMPARE(name.text(), u"新客户"_s);
}

void TestCursorViews::gridCellEditorSavesInPlace()
{
    auto c = clients();
    QVERIFY(c->open());
    QTableView view;
    view.setModel(c.get());
    view.resize(600, 300);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QVERIFY(c->locate(u"ID"_s, u"C0030"_s));
    const QModelIndex cell = c->index(c->currentRow(), c->columnIndex(u"Address"_s));
    view.setCurrentIndex(cell);
    view.scrollTo(cell);

    QTest::failOnWarning(QRegularExpression(u"closeEditor|commitData|does not belong"_s));
    view.edit(cell);
    auto *editor = view.findChild<QLineEdit *>();
    QVERIFY(editor);
    editor->selectAll();
    QTest::keyClicks(editor, u"Chang An Jie 1"_s);
    QTest::keyClick(editor, Qt::Key_Return); // commits once the event loop runs
    QTRY_COMPARE(c->state(), SharedCursor::State::Edit);
    QTRY_VERIFY(!view.findChild<QLineEdit *>() || !view.findChild<QLineEdit *>()->isVisible());
    QVERIFY(c->post());
    QCOMPARE(view.currentIndex().row(), cell.row());
    QCOMPARE(c->valueAt(cell.row(), u"Address"_s).toString(), u"Chang An Jie 1"_s);
    QCOMPARE(c->valueAt(cell.row(), u"ID"_s).toString(), u"C0030"_s);
}

// A grid showing the new row moves off it as the row goes: the row is
// dropped, not saved on the way out.
void TestCursorViews::cancelledNewRowIsNotSavedByTheGrid()
{
    auto c = clients();
    QVERIFY(c->open());
    CursorGrid view;
    view.bind(c.get(), {{u"ID"_s, u"代号"_s}, {u"CoName"_s, u"公司名称"_s}});
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QVERIFY(c->locate(u"ID"_s, u"C0003"_s));
    QVERIFY(c->append());
    QVERIFY(c->setValue(u"CoName"_s, u"半途而废"_s));
    c->cancel();
    QCOMPARE(c->state(), SharedCursor::State::Browse);
    QCOMPARE(scalarSql(db(), u"select count(*) from ClientData"_s).toInt(), 600);
    QCOMPARE(c->value(u"ID"_s).toString(), u"C0003"_s);
}

// A form shows the key, a calculated and a joined column beside the ones
// it edits: handing those back unchanged is no refusal.
void TestCursorViews::mapperShowsColumnsItCannotWrite()
{
    auto c = cursor(u"select ClientData.*, ClientData.ID || '/' || ClientData.CoName as Label "
                    "from ClientData join ClientData other on other.Num = ClientData.Num"_s);
    c->setTable(u"ClientData"_s);
    c->addCalculatedColumn(
        u"Twice"_s, [](const SharedCursor &, const SharedCursor::Row &) { return QVariant(2.0); });
    c->setSort({{u"ID"_s}});
    QVERIFY2(c->open(), qPrintable(c->lastError()));
    QSignalSpy refused(c.get(), &SharedCursor::valueRefused);
    QDataWidgetMapper mapper;
    mapper.setModel(c.get());
    mapper.setSubmitPolicy(QDataWidgetMapper::ManualSubmit);
    QLineEdit key, label, twice, name;
    for (QLineEdit *shown : {&key, &label, &twice})
        shown->setReadOnly(true);
    mapper.addMapping(&key, c->columnIndex(u"Num"_s));
    mapper.addMapping(&label, c->columnIndex(u"Label"_s));
    mapper.addMapping(&twice, c->columnIndex(u"Twice"_s));
    mapper.addMapping(&name, c->columnIndex(u"CoName"_s));
    mapper.toFirst();
    QCOMPARE(label.text(), u"C0000/公司0"_s);
    name.setText(u"改名"_s);
    QVERIFY(mapper.submit());
    QVERIFY(refused.isEmpty());
    QVERIFY2(c->post(), qPrintable(c->lastError()));
    QCOMPARE(scalarSql(db(), u"select CoName from ClientData where ID = 'C0000'"_s).toString(),
             u"改名"_s);
}

void TestCursorViews::mapperSaysWhatItCouldNotHandOver_data()
{
    QTest::addColumn<bool>("deletedElsewhere");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    QTest::newRow("row deleted elsewhere") << true << u"新名字"_s << QString();
    QTest::newRow("NUL character")
        << false << u"a"_s + QChar(u'\0') + u"b"_s << nulCharacterMessage();
}

// An editor over a mapper has no caller to tell: the cursor says what it
// refused, and the save that follows fails instead of looking done.
void TestCursorViews::mapperSaysWhatItCouldNotHandOver()
{
    QFETCH(bool, deletedElsewhere);
    QFETCH(QString, name);
    QFETCH(QString, message);
    auto c = clients();
    QVERIFY(c->open());
    QVERIFY(c->locate(u"ID"_s, u"C0007"_s));
    QSignalSpy refused(c.get(), &SharedCursor::valueRefused);
    QDataWidgetMapper mapper;
    QLineEdit nameEdit, telEdit;
    bind(mapper, *c, {{&nameEdit, u"CoName"_s}, {&telEdit, u"TEL"_s}},
         QDataWidgetMapper::ManualSubmit);
    if (deletedElsewhere)
        QVERIFY(execSql(m_otherWorkstation->connection(),
                        u"delete from ClientData where ID = 'C0007'"_s));
    nameEdit.setText(name);
    telEdit.setText(u"010-7"_s);
    mapper.submit();
    QVERIFY(!refused.isEmpty());
    if (!message.isEmpty())
        QCOMPARE(refused.first().at(1).toString(), message);
    QVERIFY(!c->post());
    QVERIFY(c->lastErrorHandled()); // said already
    QCOMPARE(scalarSql(db(), u"select count(*) from ClientData where TEL = '010-7'"_s).toInt(), 0);
    if (deletedElsewhere) {
        QCOMPARE(c->value(u"ID"_s).toString(), u"C0008"_s); // the deleted row left the list
        return;
    }
    // Nothing lost: the other field waits, and the mended one goes through.
    QCOMPARE(c->value(u"TEL"_s).toString(), u"010-7"_s);
    nameEdit.setText(u"ab"_s);
    mapper.submit();
    QVERIFY2(c->post(), qPrintable(c->lastError()));
    QCOMPARE(
        scalarSql(db(), u"select CoName || TEL from ClientData where ID = 'C0007'"_s).toString(),
        u"ab010-7"_s);
}

QTEST_MAIN(TestCursorViews)
#include "tst_cursorviews.moc"
