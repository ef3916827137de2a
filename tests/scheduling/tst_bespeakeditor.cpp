#include "base/clock.h"
#include "common/driving.h"
#include "common/screenshots.h"
#include "common/usersfixture.h"
#include "customers/clientlistform.h"
#include "scheduling/bespeakcommands.h"
#include "scheduling/editbespeakform.h"
#include "widgets/datebox.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimeEdit>

using namespace Qt::StringLiterals;

// The appointment editor and the client list's appointment commands, on
// both engines.
class TestBespeakEditor : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void newAppointmentIsSavedWithItsReminder();
    void endMustFollowStart();
    void conversionMakesAVisit();
    void conversionWaitsForTheSave();
    void deleteAsks();
    void subjects_data();
    void subjects();

private:
    int count(const QString &sql, const QVariantList &values = {})
    {
        return m_f->scalar(sql, values).toInt();
    }

    std::unique_ptr<UsersFixture> m_f;
    std::unique_ptr<TClientListForm> m_list;
    bool m_visitOpened = false;
};

void TestBespeakEditor::initTestCase()
{
    if (const QString why = TestDatabase::unavailableReason(); !why.isEmpty())
        QSKIP(qPrintable(why));
}

void TestBespeakEditor::init()
{
    m_f = std::make_unique<UsersFixture>();
    QVERIFY(m_f->ready());
    m_f->dm().setCurrentUserName(u"zhang"_s);
    Clock::setNow(QDateTime(QDate(2026, 12, 13), QTime(14, 30)));
    QVERIFY(m_f->exec(u"INSERT INTO ClientData (ID, CoName) VALUES ('C1', 'Acme')"_s));
    QVERIFY(m_f->exec(u"INSERT INTO LinkMan (ClientName, LinkManID) VALUES ('Acme', '张三')"_s));
    QVERIFY(
        m_f->exec(u"INSERT INTO tb_Client_rc (Rc_Type, ClientName, Caption, LinkManName, "
                  "LinkType, Message, Start, Finish) VALUES (1, 'Acme', '【客户预约】洽谈合同', "
                  "'张三', '会面', '带样品', '2026-12-10 09:30:00', '2026-12-10 10:30:00')"_s));
    for (SharedCursor *c : m_f->dm().cursors()) {
        if (c->isOpen())
            c->requery();
    }
    EditBespeakForm = new TEditBespeakForm;
    m_visitOpened = false;
    EditBespeakForm->openVisitEditor = [this] { m_visitOpened = true; };
    BespeakCommands::install();
    m_list = std::make_unique<TClientListForm>();
    QVERIFY(m_f->dm().ADODataSet1->locate(u"CoName"_s, u"Acme"_s));
}

void TestBespeakEditor::cleanup()
{
    m_list.reset();
    delete EditBespeakForm;
    EditBespeakForm = nullptr;
    TClientListForm::bespeakCommand = nullptr;
    m_f.reset();
    Clock::reset();
}

void TestBespeakEditor::newAppointmentIsSavedWithItsReminder()
{
    onNextDialog<TEditBespeakForm>([&](TEditBespeakForm *e) {
        QCOMPARE(e->RzDBEdit1->text(), u"【客户预约】"_s);
        QCOMPARE(e->RzDBEdit2->text(), u"Acme"_s);
        QCOMPARE(e->cxDBDateEdit1->date(), QDate(2026, 12, 14));
        QCOMPARE(e->cxDBTimeEdit1->time(), QTime(14, 30));
        QCOMPARE(e->cxDBTimeEdit2->time(), QTime(15, 30));
        QCOMPARE(e->RzDBLookupComboBox1->itemText(0), u"张三"_s);
        e->RzDBEdit1->end(false);
        typeInto(e->RzDBEdit1, u"送样"_s);
        saveScreenshot(e, u"appointment-editor"_s);
        QTest::mouseClick(e->RzBitBtn1, Qt::LeftButton);
        QVERIFY(!e->isVisible());
    });
    m_list->EditClient(TClientListForm::NewBespeak);
    QCOMPARE(count(u"SELECT count(*) FROM tb_Client_rc WHERE Caption = ? AND Rc_Type = 1 AND "
                   "Options = 4 AND ReminderMinutes = 10 AND LabelColor = 8689404 AND "
                   "UserName = 'zhang'"_s,
                   {u"【客户预约】送样"_s}),
             1);
    QCOMPARE(m_f->scalar(u"SELECT ReminderDate FROM tb_Client_rc WHERE Caption = ?"_s,
                         {u"【客户预约】送样"_s})
                 .toDateTime(),
             QDateTime(QDate(2026, 12, 14), QTime(14, 30)));
}

void TestBespeakEditor::endMustFollowStart()
{
    onNextDialog<TEditBespeakForm>([&](TEditBespeakForm *e) {
        e->cxDBTimeEdit2->setTime(QTime(14, 30)); // the same as the start
        QTest::mouseClick(e->RzBitBtn1, Qt::LeftButton);
        QVERIFY(e->isVisible());
        QCOMPARE(m_f->boxes().last().caption, u"重要"_s);
        // An end left blank is refused alike.
        e->cxDBDateEdit2->setDate(QDate());
        const qsizetype shown = m_f->boxes().shown.size();
        QTest::mouseClick(e->RzBitBtn1, Qt::LeftButton);
        QVERIFY(e->isVisible());
        QCOMPARE(m_f->boxes().shown.size(), shown + 1);
        QCOMPARE(m_f->boxes().last().caption, u"重要"_s);
        // Closing asks; the new appointment goes.
        m_f->boxes().answers = {MbYes};
        e->reject();
        QCOMPARE(m_f->shownTexts().last(), u"您确定要放弃对客户预约记录的修改吗？"_s);
    });
    m_list->EditClient(TClientListForm::NewBespeak);
    QCOMPARE(count(u"SELECT count(*) FROM tb_Client_rc"_s), 1);
}

void TestBespeakEditor::conversionMakesAVisit()
{
    onNextDialog<TEditBespeakForm>([&](TEditBespeakForm *e) {
        m_f->boxes().answers = {MbYes};
        QVERIFY(e->convertToVisit());
        QCOMPARE(m_f->shownTexts().last(),
                 u"您确定已经完成了预约过程并要将其转化成正式联系记录吗？"_s);
    });
    m_list->EditClient(TClientListForm::EditBespeak);
    QVERIFY(m_visitOpened);
    QCOMPARE(count(u"SELECT count(*) FROM tb_Client_rc"_s), 0);
    QCOMPARE(count(u"SELECT count(*) FROM ClientVisit WHERE Motif = '洽谈合同' AND "
                   "ClientName = 'Acme' AND Principal = '张三' AND RelationMode = '会面' AND "
                   "Remark = '带样品' AND Personnel = 'zhang'"_s),
             1);
    QCOMPARE(m_f->scalar(u"SELECT Dates FROM ClientVisit"_s).toDateTime(),
             QDateTime(QDate(2026, 12, 10), QTime(9, 30)));
}

void TestBespeakEditor::conversionWaitsForTheSave()
{
    onNextDialog<TEditBespeakForm>([&](TEditBespeakForm *e) {
        typeInto(e->RzDBEdit3, u"会议室"_s);
        QVERIFY(!e->convertToVisit());
        QCOMPARE(m_f->shownTexts().last(),
                 u"不能将空记录或正在编辑中的记录转化成正式联系记录！请保存后再试！"_s);
        m_f->boxes().answers = {MbYes};
    });
    m_list->EditClient(TClientListForm::EditBespeak);
    QCOMPARE(count(u"SELECT count(*) FROM ClientVisit"_s), 0);
    QCOMPARE(count(u"SELECT count(*) FROM tb_Client_rc WHERE Location IS NULL"_s), 1);
}

void TestBespeakEditor::deleteAsks()
{
    m_f->boxes().answers = {MbNo};
    m_list->EditClient(TClientListForm::DeleteBespeak);
    QCOMPARE(count(u"SELECT count(*) FROM tb_Client_rc"_s), 1);
    m_f->boxes().answers = {MbYes};
    m_list->EditClient(TClientListForm::DeleteBespeak);
    QCOMPARE(count(u"SELECT count(*) FROM tb_Client_rc"_s), 0);
}

void TestBespeakEditor::subjects_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("subject");
    QTest::newRow("after the bracket") << u"【客户预约】洽谈合同"_s << u"洽谈合同"_s;
    QTest::newRow("only the bracket") << u"【客户预约】"_s << QString();
    QTest::newRow("no bracket") << u"回访"_s << u"回访"_s;
    QTest::newRow("first bracket only") << u"【甲】【乙】丙"_s << u"【乙】丙"_s;
}

void TestBespeakEditor::subjects()
{
    QFETCH(QString, caption);
    QTEST(visitSubject(caption), "subject");
}

QTEST_MAIN(TestBespeakEditor)
#include "tst_bespeakeditor.moc"
