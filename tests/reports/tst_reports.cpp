/*
 * Exercises PrintReports::PrintReport over the data module's cursors. init gives each test a fresh
 * fixture with two clients, contacts, a visit, an appointment, a product, orders with their lines
 * and a log entry, requeries every cursor and makes 杭州西湖贸易有限公司 the current client. printedPages
 * builds a preview for a report number, saves it as a PDF and reads each page back as text with
 * pdftotext. Other tests drive the ReportPreview and its ReportDocument directly: page navigation,
 * find, XLS output, the question asked above AskAbovePages, printing through a QPrinter, data
 * closed or changed under an open preview, and a cancelled print job.
 */
#include "common/screenshots.h"
#include "common/usersfixture.h"
#include "data/columns.h"
#include "reports/printreport.h"
#include "reports/reportdocument.h"
#include "reports/reportpageview.h"
#include "reports/reportpreview.h"
#include "xlsreader.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// PrintReport over the data module's cursors on both engines: each layout's
// text read back from its PDF with pdftotext, an order longer than a page,
// nothing to print, the current client's rows against the list's, the
// preview's pages and its XLS, and the question before many pages.
class TestReports : public QObject
{
    Q_OBJECT

private slots:
    // Skips the whole class when no test database can be reached.
    void initTestCase();
    void init();
    void cleanup();
    void layoutsReadBack_data();
    void layoutsReadBack();
    void orderLongerThanAPage();
    void nothingToPrint();
    void currentClientAgainstTheList();
    void previewPagesAndXls();
    void manyPagesAskFirst();
    void longTextsShrinkToFit();
    void printsThroughAPrinter();
    void listClosedUnderThePreview();
    void cancelledPrintIsAborted();

private:
    // The report's PDF as text, one string per page, white space made single.
    QStringList printedPages(int number, bool raw = false);
    // Adds count lines to the given order for Client, coded L001, L002 and so on. It stops at the
    // first failed insert, logs the error and returns false.
    bool insertLines(const QString &order, int count);

    // Rebuilt by init and dropped by cleanup, so every test starts from the same rows.
    std::unique_ptr<UsersFixture> m_f;
    std::unique_ptr<QTemporaryDir> m_dir;
};

namespace {
// The client that init locates as current; Other owns the second contact, order XS-0002 and a
// stray XS-0001 line.
const QString Client = u"杭州西湖贸易有限公司"_s;
const QString Other = u"北京中关村科技"_s;

// As laid out on the page, or (raw) in the order the text was drawn.
QString pdfText(const QString &pdf, int page, bool raw = false)
{
    QProcess p;
    p.start(u"pdftotext"_s, {raw ? u"-raw"_s : u"-layout"_s, u"-f"_s, QString::number(page),
                             u"-l"_s, QString::number(page), pdf, u"-"_s});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput()).simplified();
}
} // namespace

void TestReports::initTestCase()
{
    if (const QString why = TestDatabase::unavailableReason(); !why.isEmpty())
        QSKIP(qPrintable(why));
}

void TestReports::init()
{
    m_f = std::make_unique<UsersFixture>();
    QVERIFY(m_f->ready());
    m_dir = std::make_unique<QTemporaryDir>();
    auto &f = *m_f;
    // Every column is filled so that each label of report 1 has a value to show.
    QVERIFY(f.exec(u"INSERT INTO ClientData (ID, CoName, ClientTypes, ClientTier, Area, Region, "
                   "Postalcode, Address, TEL, FAX, WEBs, EMail, Remark) "
                   "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
                   {u"C000777"_s, Client, u"经销商"_s, u"★★★"_s, u"浙江省"_s, u"杭州"_s, 310000,
                    u"西湖路1号"_s, u"0571-88886666"_s, u"0571-88887777"_s, u"www.xihu.example"_s,
                    u"sales@xihu.example"_s, u"主营茶叶"_s}));
    QVERIFY(f.exec(u"INSERT INTO ClientData (ID, CoName) VALUES (?, ?)"_s, {u"C000778"_s, Other}));
    const QString contact = u"INSERT INTO LinkMan (ClientName, LinkManID, MostlyLinkMan, Duty, "
                            "Branch, OfficeTEL, MobileTEL, Birthday, Remark) "
                            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"_s;
    QVERIFY(f.exec(contact, {Client, u"王小明"_s, true, u"经理"_s, u"销售部"_s, u"0571-1234567"_s,
                             u"013800138000"_s, u"1980-01-02 00:00:00"_s, u"喜欢喝茶"_s}));
    // The other client's contact has no office number, mobile, birthday or remark, so the reports
    // must handle those NULLs.
    QVERIFY(f.exec(contact, {Other, u"李四"_s, false, u"主任"_s, u"办公室"_s, {}, {}, {}, {}}));
    QVERIFY(f.exec(u"INSERT INTO ClientVisit (ClientName, Dates, Times, Motif, RelationMode, "
                   "Principal, Personnel, Remark) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"_s,
                   {Client, u"2026-03-05 00:00:00"_s, u"1899-12-30 14:07:00"_s, u"报价"_s,
                    u"电话"_s, u"王小明"_s, u"admin"_s, u"询问价格"_s}));
    QVERIFY(f.exec(u"INSERT INTO tb_Client_rc (Rc_Type, ClientName, Caption, LinkType, "
                   "LinkManName, Start, Finish, Message) VALUES (1, ?, ?, ?, ?, ?, ?, ?)"_s,
                   {Client, u"送样品"_s, u"上门"_s, u"王小明"_s, u"2026-03-05 09:30:00"_s,
                    u"2026-03-05 10:30:00"_s, u"带上目录"_s}));
    QVERIFY(f.exec(u"INSERT INTO ProductInfo (ID, ProductName, Spec, Unit, Price, CostPrice, "
                   "Remark) VALUES (?, ?, ?, ?, ?, ?, ?)"_s,
                   {u"P01"_s, u"西湖龙井"_s, u"500克"_s, u"盒"_s, 150, 99.5, u"明前"_s}));
    const QString order = u"INSERT INTO ProductSell (OrderFormID, ClientName, SellDate, Operator, "
                          "Remark) VALUES (?, ?, ?, ?, ?)"_s;
    QVERIFY(f.exec(order, {u"XS-0001"_s, Client, u"2026-03-05 00:00:00"_s, u"admin"_s, u"首单"_s}));
    QVERIFY(f.exec(order, {u"XS-0002"_s, Other, u"2026-03-06 00:00:00"_s, u"admin"_s, {}}));
    const QString line =
        u"INSERT INTO SellDetail (OrderFormID, ClientName, ID, ProductName, "
        "Spec, Unit, UnitPrice, Number, Agio) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"_s;
    // Totals in report 5 match unit price × quantity × Agio / 10: 123.45 × 10 × 10 / 10 = 1,234.50
    // here, and 1000 × 1000 × 9 / 10 = 900,000.00 for XS-0002.
    QVERIFY(f.exec(line, {u"XS-0001"_s, Client, u"P01"_s, u"西湖龙井"_s, u"500克"_s, u"盒"_s,
                          123.45, 10, 10}));
    QVERIFY(f.exec(
        line, {u"XS-0002"_s, Other, u"P01"_s, u"西湖龙井"_s, u"500克"_s, u"盒"_s, 1000, 1000, 9}));
    // A line of the same order number for another client is not the order's;
    // a client's name in other Latin letter case is the same client.
    QVERIFY(f.exec(line, {u"XS-0001"_s, Other, u"P99"_s, u"别的"_s, {}, {}, 1, 1, 10}));
    QVERIFY(f.exec(order, {u"xs-0003"_s, u"Acme Trading"_s, u"2026-03-07 00:00:00"_s, {}, {}}));
    QVERIFY(f.exec(line, {u"XS-0003"_s, u"ACME TRADING"_s, u"P03"_s, u"红茶"_s, {}, {}, 5, 2, 10}));
    QVERIFY(f.exec(u"INSERT INTO Log (UserName, LoadDate, OutDate) VALUES (?, ?, ?)"_s,
                   {u"admin"_s, u"2009-03-05 14:07:09"_s, u"2009-03-05 18:00:00"_s}));

    TDM1 &dm = f.dm();
    // Each cursor is requeried so it sees the rows just inserted, and a failure names the cursor
    // with its error. The locate after this sets the current client that reports 211 and 213 read.
    for (SharedCursor *c : {dm.ADODataSet1, dm.LinkManList, dm.ADODataSet10, dm.Ado_DsRc,
                            dm.SellList, dm.ADODataSet5, dm.LogData})
        QVERIFY2(c->requery(), qPrintable(c->name() + c->lastError()));
    QVERIFY(dm.ADODataSet1->locate(u"CoName"_s, Client));
}

void TestReports::cleanup()
{
    // The preview's file chooser is process-wide, so it is cleared before the next test.
    ReportPreview::setFileChooser({});
    m_f.reset();
}

QStringList TestReports::printedPages(int number, bool raw)
{
    // The preview is owned here; a null result means PrintReport found nothing to print.
    std::unique_ptr<ReportPreview> preview(PrintReports::PrintReport(m_f->dm(), number, nullptr));
    if (!preview)
        return {};
    const QString pdf = m_dir->filePath(u"report%1.pdf"_s.arg(number));
    if (!preview->savePdf(pdf))
        return {};
    QStringList pages;
    // pdftotext numbers pages from 1, so each page is read in its own run.
    for (int p = 1; p <= preview->document()->pageCount(); ++p)
        pages << pdfText(pdf, p, raw);
    // When TAVREL_SCREENSHOTS names a folder, the PDF is copied there. Any earlier copy is removed
    // first because QFile::copy does not overwrite an existing file.
    if (const QByteArray keep = qgetenv("TAVREL_SCREENSHOTS"); !keep.isEmpty()) {
        const QString kept = QString::fromLocal8Bit(keep) + u"/report%1.pdf"_s.arg(number);
        QFile::remove(kept);
        QFile::copy(pdf, kept);
    }
    return pages;
}

void TestReports::layoutsReadBack_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QStringList>("expected");
    // With this data every layout fits on one page, so each report's footer reads page 1 of 1.
    const QString footer = u"第1页，共1页"_s;
    QTest::newRow("1 clients") << 1
                               << QStringList{u"客户资料列表"_s,
                                              Client,
                                              u"代码： C000777"_s,
                                              u"客户类型： 经销商"_s,
                                              u"邮编： 310000"_s,
                                              u"E-Mail： sales@xihu.example"_s,
                                              u"公司概况： 主营茶叶"_s,
                                              u"Tavrel"_s,
                                              footer};
    // Records are numbered from 1 in list order, so the two contacts show numbers 1 and 2.
    QTest::newRow("2 contacts") << 2
                                << QStringList{
                                       u"客户联系人资料"_s,    u"编号：1"_s,
                                       u"编号：2"_s,           u"王小明 所属公司： "_s + Client,
                                       u"主联系人： 是"_s,     u"移动电话: 013800138000"_s,
                                       u"生日： 1980-01-02"_s, u"备注： 喜欢喝茶"_s};
    QTest::newRow("3 visits") << 3 << QStringList{u"客户拜访记录"_s,
                                                  u"编号：1"_s,
                                                  u"联系时间： 2026年03月05日 星期四 14:07"_s,
                                                  u"联系人： 王小明"_s,
                                                  u"我方人员： admin"_s,
                                                  u"主要内容： 询问价格"_s};
    QTest::newRow("4 appointments")
        << 4
        << QStringList{u"客户预约记录"_s, u"客户名称： "_s + Client, u"相关主题： 送样品"_s,
                       u"联系时间： 2026年03月05日 星期四 2026-03-05 10:30"_s,
                       u"备注： 带上目录"_s};
    // The two orders' totals are the worked figures from init, with thousands separators and a
    // yuan sign.
    QTest::newRow("5 sales") << 5
                             << QStringList{u"产品销售记录"_s,
                                            u"订单号： XS-0001"_s,
                                            u"销售明细"_s,
                                            u"单价： ￥123.45"_s,
                                            u"本订单总金额为：￥1,234.50"_s,
                                            u"数量： 1,000"_s,
                                            u"本订单总金额为：￥900,000.00"_s};
    QTest::newRow("6 products") << 6
                                << QStringList{u"产品目录"_s, u"产品代码： P01"_s,
                                               u"产品名称： 西湖龙井"_s, u"成本价： 99.50"_s,
                                               u"销售价： 150.00"_s};
    QTest::newRow("7 log") << 7
                           << QStringList{u"系统登陆日志"_s, u"用户名 登陆时间 退出时间"_s,
                                          u"admin 2009年03月05日 星期四 14:07:09 "
                                          "2009年03月05日 星期四 18:00:00"_s};
}

void TestReports::layoutsReadBack()
{
    QFETCH(int, number);
    QFETCH(QStringList, expected);
    const QStringList pages = printedPages(number);
    QCOMPARE(pages.size(), 1);
    const QString &text = pages.first();
    for (const QString &e : expected)
        QVERIFY2(text.contains(e), qPrintable(u"「%1」 not in: %2"_s.arg(e, text)));
    // The print date is today's, in yyyy-MM-dd.
    QVERIFY(text.contains(u"打印日期："_s + QDate::currentDate().toString(u"yyyy-MM-dd"_s)));
    QVERIFY(m_f->boxes().shown.isEmpty());
    if (number == 5) // the other client's line with the same order number
        QVERIFY(!text.contains(u"P99"_s));
}

bool TestReports::insertLines(const QString &order, int count)
{
    // One prepared statement is reused; the values bound for each row are used up by exec, so each
    // row binds seven fresh ones.
    QSqlDatabase db = m_f->dm().database().connection();
    QSqlQuery q(db);
    q.prepare(u"INSERT INTO SellDetail (OrderFormID, ClientName, ID, ProductName, UnitPrice, "
              "Number, Agio) VALUES (?, ?, ?, ?, ?, ?, ?)"_s);
    for (int i = 1; i <= count; ++i) {
        // For i = 5: code L005, name 产品5, price 10, quantity 5, Agio 10, a line worth 50.
        for (const QVariant &v : QVariantList{order, Client, u"L%1"_s.arg(i, 3, 10, QChar(u'0')),
                                              u"产品%1"_s.arg(i), 10, i, 10})
            q.addBindValue(v);
        if (!q.exec()) {
            qWarning() << q.lastError().text();
            return false;
        }
    }
    return true;
}

void TestReports::orderLongerThanAPage()
{
    // The current client's orders (213): one of 70 lines, far taller than a page.
    QVERIFY(m_f->exec(u"INSERT INTO ProductSell (OrderFormID, ClientName, SellDate) "
                      "VALUES (?, ?, ?)"_s,
                      {u"XS-0100"_s, Client, u"2026-04-01 00:00:00"_s}));
    QVERIFY(insertLines(u"XS-0100"_s, 70));
    // The client is located again and the order cursor requeried so the report sees XS-0100 with
    // its 70 lines.
    QVERIFY(m_f->dm().ADODataSet1->locate(u"CoName"_s, Client));
    QVERIFY(m_f->dm().ADODataSet6->requery());
    const QStringList pages = printedPages(213);
    // A 70-line order cannot fit on one page, so there must be at least four pages.
    QVERIFY(pages.size() >= 4);
    const QString all = pages.join(u' ');
    for (int i = 1; i <= 70; ++i) // every line once
        QCOMPARE(all.count(u"产品代码： L%1"_s.arg(i, 3, 10, QChar(u'0'))), 1);
    // Its pages after the first go on under the detail header, then the total:
    // 10 × (1 + … + 70) = 24,850.
    for (qsizetype p = 2; p < pages.size(); ++p) {
        // The pages from the third on continue the long order, so they carry the repeated detail
        // header but never start a new order.
        QVERIFY2(pages[p].contains(u"销售明细"_s), qPrintable(pages[p]));
        QVERIFY(!pages[p].contains(u"订单号："_s));
    }
    QVERIFY(pages.last().contains(u"本订单总金额为：￥24,850.00"_s));
    // The footer on the last page reads page N of N with the real page count.
    QVERIFY(pages.last().contains(u"第%1页，共%1页"_s.arg(pages.size())));
    QVERIFY(pages.first().contains(u"本订单总金额为：￥1,234.50"_s)); // the first order, whole
    QVERIFY(!all.contains(u"XS-0002"_s));                             // another client's
}

void TestReports::nothingToPrint()
{
    TDM1 &dm = m_f->dm();
    // An empty contact list, a closed one, a number not in the catalogue.
    QVERIFY(dm.LinkManList->setFilter({{u"ClientName"_s, FilterOp::Equal, u"没有这个客户"_s}}));
    QVERIFY(dm.LinkManList->isEmpty());
    QVERIFY(!PrintReports::PrintReport(dm, 2, nullptr));
    // A closed log cursor is also treated as having nothing to print.
    dm.LogData->close();
    QVERIFY(!PrintReports::PrintReport(dm, 7, nullptr));
    QVERIFY(!PrintReports::PrintReport(dm, 99, nullptr));
    // Each of the three failures shows the same warning box.
    QCOMPARE(m_f->boxes().shown.size(), 3);
    for (const MessageRequest &box : std::as_const(m_f->boxes().shown)) {
        QCOMPARE(box.caption, u"错误"_s);
        QCOMPARE(box.text, u"没有可打印的报表数据！"_s);
        QCOMPARE(box.icon, MessageIcon::Warning);
    }
}

void TestReports::currentClientAgainstTheList()
{
    // Report 211 prints only the current client's contacts, while report 2 prints the contact list
    // and follows its filter.
    const QString current = printedPages(211).join(u' ');
    QVERIFY(current.contains(u"王小明"_s));
    QVERIFY(!current.contains(u"李四"_s));
    const QString list = printedPages(2).join(u' ');
    QVERIFY(list.contains(u"王小明"_s));
    QVERIFY(list.contains(u"李四"_s));
    // The list as it is narrowed now.
    QVERIFY(m_f->dm().LinkManList->setFilter({{u"ClientName"_s, FilterOp::Equal, Other}}));
    const QString narrowed = printedPages(2).join(u' ');
    QVERIFY(narrowed.contains(u"李四"_s));
    QVERIFY(!narrowed.contains(u"王小明"_s));
}

void TestReports::previewPagesAndXls()
{
    QSqlDatabase db = m_f->dm().database().connection();
    QVERIFY(db.transaction());
    QSqlQuery q(db);
    q.prepare(u"INSERT INTO ClientData (ID, CoName, TEL) VALUES (?, ?, ?)"_s);
    for (int i = 0; i < 40; ++i) {
        // i = 7 gives the code 000007, which must reach the XLS as text with its leading zero.
        q.addBindValue(u"0%1"_s.arg(i, 5, 10, QChar(u'0'))); // codes keep their leading zero
        q.addBindValue(u"客户%1"_s.arg(i));
        q.addBindValue(u"010-%1"_s.arg(i));
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    }
    QVERIFY(db.commit());
    SharedCursor *clients = m_f->dm().ADODataSet1;
    QVERIFY(clients->requery());
    // The count includes the two clients from init as well as the 40 added here.
    const int count = clients->totalCount();

    std::unique_ptr<ReportPreview> preview(PrintReports::PrintReport(m_f->dm(), 1, nullptr));
    QVERIFY(preview);
    QCOMPARE(preview->windowTitle(), u"Tavrel"_s);
    ReportDocument *doc = preview->document();
    QCOMPARE(doc->recordCount(), count);
    const int per = doc->pages().recordsPerPage();
    // The page count is the record count divided by the records per page, rounded up.
    QCOMPARE(doc->pageCount(), (count + per - 1) / per);
    auto *label = preview->findChild<QLabel *>(u"pageLabel"_s);
    QCOMPARE(label->text(), u"第1页，共%1页"_s.arg(doc->pageCount()));
    preview->findChild<QAction *>(u"actNext"_s)->trigger();
    QCOMPARE(label->text(), u"第2页，共%1页"_s.arg(doc->pageCount()));
    preview->findChild<QAction *>(u"actLast"_s)->trigger();
    QCOMPARE(preview->pageView()->currentPage(), doc->pageCount() - 1);
    preview->findChild<QAction *>(u"actFirst"_s)->trigger();
    QCOMPARE(preview->pageView()->currentPage(), 0);
    // Pages are drawn only as they are shown, and only a few are kept.
    preview->pageView()->resize(600, 800);
    for (int p = 0; p < doc->pageCount(); ++p) {
        preview->pageView()->setCurrentPage(p);
        preview->pageView()->viewport()->grab();
    }
    QVERIFY(preview->pageView()->cachedPages() <= 6);

    // Find goes to the page of the next record that holds the text, round
    // from the first record when the shown page is past it.
    auto *find = preview->findChild<QLineEdit *>(u"findBox"_s);
    QTest::keyClicks(find, u"010-37"_s);
    QTest::keyClick(find, Qt::Key_Return);
    // Searching from record 0 finds the record whose phone is 010-37. Its page is found / per, and
    // the label shows its 1-based record number.
    const int found = doc->findRecord(u"010-37"_s, 0);
    QVERIFY(found > 0);
    QCOMPARE(preview->pageView()->currentPage(), found / per);
    QVERIFY(label->text().contains(QString::number(found + 1)));
    find->setText(u"没有这样的"_s);
    QTest::keyClick(find, Qt::Key_Return);
    // When no record holds the text, the label says it was not found, quoting the text.
    QCOMPARE(label->text(), u"未找到“没有这样的”"_s);

    // Save as XLS: the report's rows with its labels as captions.
    const QString typed = m_dir->filePath(u"客户.txt"_s);
    ReportPreview::setFileChooser(
        [typed](QWidget *, const QString &, const QString &) { return typed; });
    preview->findChild<QAction *>(u"actSaveXls"_s)->trigger();
    const QString xls = m_dir->filePath(u"客户.xls"_s);
    QVERIFY(QFile::exists(xls));
    const QJsonObject sheet = sheetOf(readXls(xls));
    QCOMPARE(sheet.value(u"rows"_s).toInt(), count + 1);
    // The sheet's captions are the report's labels, starting with the client name and then the
    // code.
    QCOMPARE(cellOf(sheet, 0, 0).value(u"value"_s).toString(), u"客户名称"_s);
    QCOMPARE(cellOf(sheet, 0, 1).value(u"value"_s).toString(), u"代码"_s);
    bool leadingZero = false;
    for (int r = 1; r <= count; ++r)
        leadingZero |= cellOf(sheet, r, 1).value(u"value"_s).toString() == u"000007"_s;
    QVERIFY(leadingZero);
    saveScreenshot(preview.get(), u"report-preview"_s);
}

void TestReports::manyPagesAskFirst()
{
    // More than 500 pages of contacts: saving asks first, with the count.
    QSqlDatabase db = m_f->dm().database().connection();
    QVERIFY(db.transaction());
    QSqlQuery q(db);
    q.prepare(u"INSERT INTO LinkMan (ClientName, LinkManID) VALUES (?, ?)"_s);
    for (int i = 0; i < 3000; ++i) {
        q.addBindValue(Client);
        q.addBindValue(u"联系人%1"_s.arg(i));
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    }
    QVERIFY(db.commit());
    QVERIFY(m_f->dm().LinkManList->requery());
    std::unique_ptr<ReportPreview> preview(PrintReports::PrintReport(m_f->dm(), 2, nullptr));
    QVERIFY(preview);
    const int pages = preview->document()->pageCount();
    QVERIFY(pages > ReportPreview::AskAbovePages);
    // The fixture answers the next box No, so saving must stop before the file is made.
    m_f->boxes().answers = {MbNo};
    const QString pdf = m_dir->filePath(u"many.pdf"_s);
    QVERIFY(!preview->savePdf(pdf));
    QVERIFY(!QFile::exists(pdf));
    QCOMPARE(m_f->boxes().shown.size(), 1);
    // The question names the page count.
    QVERIFY(m_f->boxes().last().text.contains(QString::number(pages)));
    QCOMPARE(m_f->boxes().last().icon, MessageIcon::Question);
}

void TestReports::longTextsShrinkToFit()
{
    // The longest remark and address a client is given print whole, smaller.
    QString remark, address;
    // Each string is built past 200 characters and then cut to exactly 200.
    for (int i = 0; remark.size() < 200; ++i)
        remark += u"主营办公设备耗材第%1类"_s.arg(i);
    for (int i = 0; address.size() < 200; ++i)
        address += u"浙江省杭州市西湖区文三路%1号"_s.arg(i);
    remark.truncate(200);
    address.truncate(200);
    QVERIFY(m_f->exec(u"UPDATE ClientData SET Remark = ?, Address = ? WHERE ID = 'C000777'"_s,
                      {remark, address}));
    QVERIFY(m_f->dm().ADODataSet1->requery());
    // Raw text with the spaces removed keeps the shrunk text whole even where it wraps across
    // lines; the absence of an ellipsis shows nothing was cut.
    QString text = printedPages(1, true).join(u' ');
    text.remove(u' ');
    QVERIFY2(text.contains(u"公司概况："_s + remark), qPrintable(text));
    QVERIFY2(text.contains(u"通讯地址："_s + address), qPrintable(text));
    QVERIFY(!text.contains(u"…"_s));
}

void TestReports::printsThroughAPrinter()
{
    // The printer takes the report's paper, here A5 landscape, and its pages.
    std::unique_ptr<ReportPreview> preview(PrintReports::PrintReport(m_f->dm(), 5, nullptr));
    QVERIFY(preview);
    ReportDocument *doc = preview->document();
    // The page count is read after the layout changes, so the render range and the pdfinfo check
    // both use the A5 count.
    doc->setPageLayout(QPageLayout(QPageSize(QPageSize::A5), QPageLayout::Landscape,
                                   QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString pdf = m_dir->filePath(u"printed.pdf"_s);
    printer.setOutputFileName(pdf);
    // The page range runs from first to last, both inclusive.
    QCOMPARE(doc->render(&printer, 0, doc->pageCount() - 1), ReportDocument::Outcome::Done);
    QProcess info;
    info.start(u"pdfinfo"_s, {pdf});
    QVERIFY(info.waitForFinished(60000));
    const QString about = QString::fromUtf8(info.readAllStandardOutput());
    QVERIFY2(about.simplified().contains(u"Pages: %1 "_s.arg(doc->pageCount())), qPrintable(about));
    // 595 by 420 points is A5 with its long side across, that is landscape.
    QVERIFY2(about.contains(u"595 x 420 pts (A5)"_s), qPrintable(about)); // landscape
    QString all;
    for (int p = 1; p <= doc->pageCount(); ++p)
        all += pdfText(pdf, p);
    QVERIFY(all.contains(u"本订单总金额为：￥1,234.50"_s));
    QVERIFY(all.contains(u"第%1页，共%1页"_s.arg(doc->pageCount())));
}

void TestReports::listClosedUnderThePreview()
{
    // A restore closes the lists while a preview is open: saving says so,
    // even of the rows the preview has read already, and so does find.
    std::unique_ptr<ReportPreview> preview(PrintReports::PrintReport(m_f->dm(), 1, nullptr));
    QVERIFY(preview);
    preview->pageView()->viewport()->grab();
    m_f->dm().ADODataSet1->close();
    const QString pdf = m_dir->filePath(u"closed.pdf"_s);
    QVERIFY(!preview->savePdf(pdf));
    QVERIFY(!QFile::exists(pdf));
    const QString changed = u"报表的数据已经关闭或改变，请重新打印。"_s;
    QVERIFY(m_f->boxes().last().text.contains(changed));
    // Saving as XLS refuses too, with the same data-closed message.
    QVERIFY(!preview->saveXls(m_dir->filePath(u"closed.xls"_s)));
    QVERIFY(m_f->boxes().last().text.contains(u"报表的数据已经关闭"_s));
    preview->findChild<QLineEdit *>(u"findBox"_s)->setText(Client);
    preview->findNext();
    QCOMPARE(preview->findChild<QLabel *>(u"pageLabel"_s)->text(), changed);

    // An order's lines deleted after the report counted them.
    preview.reset(PrintReports::PrintReport(m_f->dm(), 5, nullptr));
    QVERIFY(preview);
    QVERIFY(m_f->exec(u"DELETE FROM SellDetail WHERE OrderFormID = 'XS-0002'"_s));
    QVERIFY(!preview->savePdf(pdf));
    QVERIFY(m_f->boxes().last().text.contains(changed));
}

void TestReports::cancelledPrintIsAborted()
{
    std::unique_ptr<ReportPreview> preview(PrintReports::PrintReport(m_f->dm(), 1, nullptr));
    QVERIFY(preview);
    ReportDocument *doc = preview->document();
    // A6 with 5 mm margins makes the client report run to more than one page.
    doc->setPageLayout(QPageLayout(QPageSize(QPageSize::A6), QPageLayout::Portrait,
                                   QMarginsF(5, 5, 5, 5), QPageLayout::Millimeter));
    QVERIFY(doc->pageCount() > 1);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(m_dir->filePath(u"cancelled.pdf"_s));
    // The job is abandoned while the printer is still printing, before its
    // pages would go out.
    QPrinter::PrinterState stateWhenAbandoned = QPrinter::Idle;
    // The progress callback lets the first page through and cancels before the second. The abandon
    // callback records the printer's state at that moment, which must still be Active, so the job
    // is aborted rather than finished.
    const auto outcome = doc->render(
        &printer, 0, doc->pageCount() - 1, [](int done, int) { return done < 1; },
        [&] { stateWhenAbandoned = printer.printerState(); });
    QCOMPARE(outcome, ReportDocument::Outcome::Cancelled);
    QCOMPARE(stateWhenAbandoned, QPrinter::Active);
}

QTEST_MAIN(TestReports)
#include "tst_reports.moc"
