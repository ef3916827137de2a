#include "reports/xlsworkbook.h"
#include "xlsreader.h"

#include <QDateTime>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// The workbook writer read back by xlrd: typed cells, texts as written,
// sheets that continue past 65,535 rows, and files that cannot be made.
class TestXlsWorkbook : public QObject
{
    Q_OBJECT

private slots:
    void cellsReadBackTyped();
    void longTextsAreCutToOneRecord();
    void rowsPast65535ContinueOnAnotherSheet();
    void aPlaceThatCannotBeWrittenFailsAtOnce();
    void cancellingLeavesTheOldFileAlone();
};

void TestXlsWorkbook::cellsReadBackTyped()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"客户.xls"_s);
    XlsWorkbook book;
    book.setSheetName(u"客户资料"_s);
    book.setColumns({{u"代码"_s, 8},
                     {u"公司名称"_s, 20},
                     {u"电话"_s, 14},
                     {u"金额"_s, 12, u"#,##0.00"_s},
                     {u"生日"_s, 12, u"yyyy-mm-dd"_s},
                     {u"时间"_s, 8, u"hh:mm"_s},
                     {u"数量"_s, 8}});
    QVERIFY(book.begin(path));
    QVERIFY(book.addRow({u"007"_s, u"深圳华强电子有限公司"_s, u"075586001234"_s, 1234.5,
                         QDate(2009, 3, 5), QTime(14, 7), 42}));
    QVERIFY(book.addRow({u"0"_s, QVariant(), u"13800138000"_s, 0.0,
                         QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59)), QVariant(), -3}));
    QVERIFY(book.addHeading(u"客户类型：批发（2）"_s));
    QVERIFY(book.finish());
    QCOMPARE(book.sheetCount(), 1);

    const QJsonObject sheet = sheetOf(readXls(path));
    QCOMPARE(sheet.value(u"name"_s).toString(), u"客户资料"_s);
    QCOMPARE(sheet.value(u"rows"_s).toInt(), 4);
    QCOMPARE(sheet.value(u"columns"_s).toInt(), 7);
    QCOMPARE(valueOf(sheet, 0, 1).toString(), u"公司名称"_s);
    QCOMPARE(valueOf(sheet, 0, 6).toString(), u"数量"_s);
    struct Expected
    {
        int row, column;
        QString type;
        QJsonValue value;
    };
    const QList<Expected> cells{
        {1, 0, u"text"_s, u"007"_s},
        {1, 1, u"text"_s, u"深圳华强电子有限公司"_s},
        {1, 2, u"text"_s, u"075586001234"_s},
        {1, 3, u"number"_s, 1234.5},
        {1, 4, u"date"_s, QJsonArray{2009, 3, 5, 0, 0, 0}},
        {1, 5, u"date"_s, QJsonArray{0, 0, 0, 14, 7, 0}},
        {1, 6, u"number"_s, 42},
        {2, 0, u"text"_s, u"0"_s},
        {2, 1, u"empty"_s, u""_s},
        {2, 3, u"number"_s, 0},
        {2, 4, u"date"_s, QJsonArray{1999, 12, 31, 23, 59, 59}},
        {2, 6, u"number"_s, -3},
        {3, 0, u"text"_s, u"客户类型：批发（2）"_s},
    };
    for (const Expected &e : cells) {
        const QString where = u"row %1 column %2"_s.arg(e.row).arg(e.column);
        QVERIFY2(typeOf(sheet, e.row, e.column) == e.type, qPrintable(where));
        QVERIFY2(valueOf(sheet, e.row, e.column) == e.value, qPrintable(where));
    }
}

void TestXlsWorkbook::longTextsAreCutToOneRecord()
{
    // A LABEL record holds at most 8224 bytes, which readers do not join
    // across records: longer texts keep what fits, the rows after are whole.
    QTemporaryDir dir;
    const QString path = dir.filePath(u"long.xls"_s);
    XlsWorkbook book;
    book.setColumns({{u"备注"_s}, {u"代码"_s}});
    QVERIFY(book.begin(path));
    const QString chinese(5000, u'长');
    const QString latin(9000, u'x');
    QVERIFY(book.addRow({chinese, u"01"_s}));
    QVERIFY(book.addRow({latin, u"02"_s}));
    QVERIFY(book.addRow({u"短"_s, u"03"_s}));
    QVERIFY(book.finish());
    const QJsonObject sheet = sheetOf(readXls(path));
    QCOMPARE(sheet.value(u"rows"_s).toInt(), 4);
    QCOMPARE(valueOf(sheet, 1, 0).toString(), chinese.left(4107));
    QCOMPARE(valueOf(sheet, 2, 0).toString(), latin.left(8215));
    QCOMPARE(valueOf(sheet, 3, 0).toString(), u"短"_s);
    QCOMPARE(valueOf(sheet, 3, 1).toString(), u"03"_s);
}

void TestXlsWorkbook::rowsPast65535ContinueOnAnotherSheet()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"big.xls"_s);
    XlsWorkbook book;
    book.setSheetName(u"拜访记录"_s);
    book.setColumns({{u"序号"_s}, {u"代码"_s}});
    QVERIFY(book.begin(path));
    const int rows = XlsWorkbook::RowsPerSheet + 7;
    for (int i = 1; i <= rows; ++i)
        QVERIFY(book.addRow({i, u"%1"_s.arg(i, 6, 10, QChar(u'0'))}));
    QVERIFY(book.finish());
    QCOMPARE(book.sheetCount(), 2);

    const QJsonObject read = readXls(path, 2);
    const QJsonObject first = sheetOf(read, 0), second = sheetOf(read, 1);
    QCOMPARE(first.value(u"name"_s).toString(), u"拜访记录"_s);
    QCOMPARE(first.value(u"rows"_s).toInt(), 65536);
    QCOMPARE(valueOf(first, 1, 0).toInt(), 1);
    // The readback lists each sheet's first two rows, then its last.
    QCOMPARE(valueOf(first, 2, 0).toInt(), 65535);
    QCOMPARE(valueOf(first, 2, 1).toString(), u"065535"_s);
    QCOMPARE(second.value(u"name"_s).toString(), u"拜访记录 (2)"_s);
    QCOMPARE(second.value(u"rows"_s).toInt(), 8); // its own caption row and 7 rows
    QCOMPARE(valueOf(second, 0, 1).toString(), u"代码"_s);
    QCOMPARE(valueOf(second, 1, 0).toInt(), 65536);
    QCOMPARE(valueOf(second, 2, 1).toString(), u"065542"_s);
}

void TestXlsWorkbook::aPlaceThatCannotBeWrittenFailsAtOnce()
{
    QTemporaryDir dir;
    QFile plain(dir.filePath(u"a-file"_s));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();
    for (const QString &path :
         {dir.filePath(u"missing/report.xls"_s), dir.filePath(u"a-file/report.xls"_s)}) {
        XlsWorkbook book;
        book.setColumns({{u"代码"_s}});
        QVERIFY2(!book.begin(path), qPrintable(path));
        QVERIFY(!book.lastError().isEmpty());
        QVERIFY(!book.addRow({u"1"_s}));
        QVERIFY(!book.finish());
    }
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{u"a-file"_s});
}

void TestXlsWorkbook::cancellingLeavesTheOldFileAlone()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"report.xls"_s);
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();

    XlsWorkbook book;
    book.setColumns({{u"序号"_s}});
    qint64 reported = 0;
    book.setProgress([&](qint64 rows) { return (reported = rows) < 2000; }, 1000);
    QVERIFY(book.begin(path));
    int written = 0;
    while (book.addRow({written}))
        ++written;
    QVERIFY(book.wasCancelled());
    QCOMPARE(reported, 2000);
    book.discard();
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), QByteArray("old"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{u"report.xls"_s});
}

QTEST_MAIN(TestXlsWorkbook)
#include "tst_xlsworkbook.moc"
