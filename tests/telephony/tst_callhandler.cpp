#include "base/clock.h"
#include "common/usersfixture.h"
#include "customers/callatform.h"
#include "data/columns.h"
#include "settings/settings.h"
#include "telephony/callhandler.h"
#include "telephony/callinform.h"
#include "telephony/callrecords.h"
#include "users/usersession.h"

#include <QLabel>
#include <QSignalSpy>
#include <QSqlError>
#include <QTest>

using namespace Qt::StringLiterals;

// The call state machine on a real database: line display, call records,
// durations under the test clock, popups, and the edits it must leave alone.
class TestCallHandler : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void sequences_data();
    void sequences();
    void lineDisplayFollowsTheLatestCall();
    void twoLinesKeepTheirOwnRecords();
    void popupsAndBringingForward();
    void numbersWithoutDigitsAndStrangers();
    void aFailedRecordIsSaidAndThePopupStillShows();
    void aCallLeavesAPendingEditAlone();
    void twoDesktopsLogOneCall();
    void outgoingCallOpensTheVisitEditorOnItsClient();
    void lostLinkEndsEveryCall();
    void callsDuringARestoreAreWrittenAfterIt();

private:
    // Runs "seconds kind line [number-or-id]" steps under the test clock.
    void play(CallHandler &handler, const QStringList &steps, const QString &callId = {});
    QStringList records();
    QDateTime t0() const { return QDateTime(QDate(2026, 12, 13), QTime(9, 0, 0)); }

    std::unique_ptr<UsersFixture> m_f;
    std::unique_ptr<CallInPopups> m_popups;
    std::unique_ptr<CallHandler> m_handler;
    UserSession m_session;
};

void TestCallHandler::initTestCase()
{
    if (const QString why = TestDatabase::unavailableReason(); !why.isEmpty())
        QSKIP(qPrintable(why));
}

void TestCallHandler::init()
{
    m_f = std::make_unique<UsersFixture>();
    QVERIFY(m_f->ready());
    QVERIFY(m_f->exec(u"INSERT INTO ClientData (ID, CoName, TEL) VALUES (?, ?, ?)"_s,
                      {u"C001"_s, u"华南电子"_s, u"075586001234"_s}));
    QVERIFY(m_f->exec(u"INSERT INTO ClientData (ID, CoName, TEL) VALUES (?, ?, ?)"_s,
                      {u"C002"_s, u"北方贸易"_s, u"01062345678"_s}));
    QVERIFY(m_f->exec(u"INSERT INTO LinkMan (ClientName, LinkManID, MobileTEL) VALUES (?, ?, ?)"_s,
                      {u"华南电子"_s, u"张伟"_s, u"13800138000"_s}));
    for (SharedCursor *c : m_f->dm().cursors()) {
        if (c->isOpen())
            c->requery();
    }
    m_session.CurrentUser = u"zhang"_s;
    m_session.LoggedIn = true;
    ActiveSession::set(&m_session);
    writeSetting(Setting::CallInShowVisit, u"0"_s);
    m_popups = std::make_unique<CallInPopups>();
    m_handler = std::make_unique<CallHandler>(m_popups.get());
    Clock::setNow(t0());
}

void TestCallHandler::cleanup()
{
    m_handler.reset();
    m_popups.reset();
    delete CallatForm;
    CallatForm = nullptr;
    ActiveSession::set(nullptr);
    Clock::reset();
    m_f.reset();
}

void TestCallHandler::play(CallHandler &handler, const QStringList &steps, const QString &callId)
{
    for (const QString &step : steps) {
        const QStringList p = step.split(u' ');
        Clock::setNow(t0().addSecs(p[0].toInt()));
        const QString kind = p[1], line = p[2], number = p.value(3);
        const QString time = Clock::now().toString(Qt::ISODate);
        if (kind == u"callin")
            handler.TMNCCallIn(line, number, callId);
        else if (kind == u"callout")
            handler.TMNCCallOut(line, number, callId);
        else if (kind == u"hookoff")
            handler.TMNCHookOff(line, time, callId);
        else if (kind == u"hookon")
            handler.TMNCHookOn(line, time, callId);
        else if (kind == u"noanswer")
            handler.TMNCNoAnswer(line, callId);
        else
            QFAIL(qPrintable(step));
    }
}

// "seconds after t0|relation|client|contact|number|minutes", oldest first.
QStringList TestCallHandler::records()
{
    QStringList found;
    QSqlQuery q = m_f->dm().ADOQuery1();
    if (!q.exec(u"SELECT Dates, Times, RelationMode, ClientName, Principal, PhoneNum, PhoneTime, "
                "Personnel, Remark, Motif FROM ClientVisit ORDER BY Num"_s))
        return {q.lastError().text()};
    while (q.next()) {
        const QDateTime dates = q.value(0).toDateTime();
        if (dates != q.value(1).toDateTime() || q.value(7).toString() != u"zhang"_s ||
            q.value(8).toString() != u""_s || q.value(9).toString() != u""_s ||
            q.value(8).isNull() || q.value(9).isNull() || q.value(4).isNull() ||
            q.value(5).isNull())
            found << u"odd row"_s;
        found << QStringList{QString::number(t0().secsTo(dates)),
                             q.value(2).toString(),
                             q.value(3).toString(),
                             q.value(4).toString(),
                             q.value(5).toString(),
                             q.value(6).isNull() ? u"-"_s : q.value(6).toString()}
                     .join(u'|');
    }
    return found;
}

void TestCallHandler::sequences_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("expected");
    const QString in = u"客户来电"_s, out = u"电话联系客户"_s;
    auto row = [](int secs, const QString &relation, const QString &client, const QString &contact,
                  const QString &number, const QString &minutes) {
        return QStringList{QString::number(secs), relation, client, contact, number, minutes}.join(
            u'|');
    };
    const QString mobile = u"13800138000"_s;
    QTest::newRow("answered, 30 s")
        << QStringList{u"0 callin 1 13800138000"_s, u"5 hookoff 1"_s, u"30 hookon 1"_s}
        << QStringList{row(0, in, u"华南电子"_s, u"张伟"_s, mobile, u"1"_s)};
    QTest::newRow("answered, 60 s")
        << QStringList{u"0 callin 1 13800138000"_s, u"2 hookoff 1"_s, u"60 hookon 1"_s}
        << QStringList{row(0, in, u"华南电子"_s, u"张伟"_s, mobile, u"2"_s)};
    QTest::newRow("answered, 130 s")
        << QStringList{u"0 callin 1 13800138000"_s, u"2 hookoff 1"_s, u"130 hookon 1"_s}
        << QStringList{row(0, in, u"华南电子"_s, u"张伟"_s, mobile, u"3"_s)};
    QTest::newRow("unanswered, then lifted and put down")
        << QStringList{u"0 callin 1 13800138000"_s, u"20 noanswer 1"_s, u"300 hookoff 1"_s,
                       u"400 hookon 1"_s}
        << QStringList{row(0, in, u"华南电子"_s, u"张伟"_s, mobile, u"-"_s)};
    QTest::newRow("outgoing, from the hook-off to the hang-up")
        << QStringList{u"0 hookoff 1"_s, u"4 callout 1 01062345678"_s, u"75 hookon 1"_s}
        << QStringList{row(75, out, u"北方贸易"_s, QString(), u"01062345678"_s, u"2"_s)};
    QTest::newRow("a later hang-up without a call keeps the length")
        << QStringList{u"0 callin 1 13800138000"_s, u"1 hookoff 1"_s, u"30 hookon 1"_s,
                       u"600 hookoff 1"_s, u"900 hookon 1"_s}
        << QStringList{row(0, in, u"华南电子"_s, u"张伟"_s, mobile, u"1"_s)};
    QTest::newRow("a client's own number")
        << QStringList{u"0 callin 1 075586001234"_s, u"1 hookoff 1"_s, u"61 hookon 1"_s}
        << QStringList{row(0, in, u"华南电子"_s, QString(), u"075586001234"_s, u"2"_s)};
}

void TestCallHandler::sequences()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, expected);
    play(*m_handler, steps);
    QCOMPARE(records(), expected);
    QVERIFY(!m_handler->display().busy());
    QVERIFY(m_f->shownTexts().isEmpty());
}

void TestCallHandler::lineDisplayFollowsTheLatestCall()
{
    QSignalSpy changes(m_handler.get(), &CallHandler::displayChanged);
    using S = LineDisplay::State;
    const QList<std::pair<QString, LineDisplay>> steps{
        {u"0 hookoff 1"_s, {S::Outgoing, {}}}, // lifted to dial: no number yet
        {u"2 callout 1 01062345678"_s, {S::Outgoing, u"01062345678"_s}},
        {u"9 hookon 1"_s, {}},
        {u"20 callin 1 13800138000"_s, {S::Incoming, u"13800138000"_s}},
        {u"22 hookoff 1"_s, {S::Incoming, u"13800138000"_s}}, // answered
        {u"40 hookon 1"_s, {}},
        {u"50 callin 1 13800138000"_s, {S::Incoming, u"13800138000"_s}},
        {u"55 noanswer 1"_s, {}},
    };
    for (const auto &[step, shown] : steps) {
        play(*m_handler, {step});
        QCOMPARE(m_handler->display(), shown);
        QCOMPARE(m_handler->display().text(), shown.state == S::Idle       ? u"空闲"_s
                                              : shown.state == S::Incoming ? u"电话呼入"_s
                                                                           : u"电话呼出"_s);
    }
    QCOMPARE(changes.size(), 7); // the answer changed nothing
    QCOMPARE(changes.last().at(0).value<LineDisplay>(), LineDisplay());
}

void TestCallHandler::twoLinesKeepTheirOwnRecords()
{
    using S = LineDisplay::State;
    play(*m_handler, {u"0 callin 1 13800138000"_s, u"3 hookoff 1"_s});
    play(*m_handler, {u"10 hookoff 2"_s, u"12 callout 2 01062345678"_s});
    QCOMPARE(m_handler->display(), (LineDisplay{S::Outgoing, u"01062345678"_s}));
    play(*m_handler, {u"100 hookon 2"_s});
    // Line 1's call is still going on: it is shown again.
    QCOMPARE(m_handler->display(), (LineDisplay{S::Incoming, u"13800138000"_s}));
    play(*m_handler, {u"200 hookon 1"_s});
    QVERIFY(!m_handler->display().busy());
    QCOMPARE(records(), (QStringList{u"0|客户来电|华南电子|张伟|13800138000|4"_s,
                                     u"100|电话联系客户|北方贸易||01062345678|2"_s}));
    // The call test names no line; any line's hang-up ends it.
    m_handler->TMNCCallIn({}, u"13800138000"_s);
    QVERIFY(m_handler->display().busy());
    play(*m_handler, {u"300 hookon 3"_s});
    QVERIFY(!m_handler->display().busy());
}

void TestCallHandler::popupsAndBringingForward()
{
    QSignalSpy forward(m_handler.get(), &CallHandler::bringForwardRequested);
    play(*m_handler,
         {u"0 callin 1 13800138000"_s, u"1 callin 2 075586001234"_s, u"2 callin 3 01062345678"_s});
    QCOMPARE(m_popups->CountVisibleCallInForms(), 2);
    TCallInForm *first = m_popups->CallInForms[0];
    QCOMPARE(first->Customer, u"华南电子"_s);
    QCOMPARE(first->LinkManName, u"张伟"_s);
    QVERIFY(first->LinkManKey.toInt() > 0);
    QCOMPARE(first->PhoneNumber, u"13800138000"_s);
    QVERIFY(!first->PhoneInfo.isEmpty());
    QCOMPARE(first->CallTime, t0());
    QCOMPARE(m_popups->CallInForms[1]->Customer, u"华南电子"_s);
    QCOMPARE(m_popups->CallInForms[1]->LinkManKey, u"0"_s);
    // The third call found no free popup, and is logged all the same.
    QCOMPARE(records().size(), 3);
    QCOMPARE(forward.size(), 0);

    for (TCallInForm *popup : m_popups->CallInForms)
        popup->closePopup();
    writeSetting(Setting::CallInAlarm, u"1"_s);
    play(*m_handler, {u"10 callin 4 13800138000"_s});
    QCOMPARE(forward.size(), 1);
    QCOMPARE(m_popups->CountVisibleCallInForms(), 0);
    // In compact mode the popup shows whatever Alarm says.
    m_session.CompactMode = true;
    play(*m_handler, {u"11 callin 5 13800138000"_s});
    QCOMPARE(forward.size(), 1);
    QCOMPARE(m_popups->CountVisibleCallInForms(), 1);
}

void TestCallHandler::numbersWithoutDigitsAndStrangers()
{
    const int clients = m_f->scalar(u"SELECT count(*) FROM ClientData"_s).toInt();
    play(*m_handler, {u"0 callin 1 anonymous"_s, u"1 noanswer 1"_s, u"2 callin 1 -"_s,
                      u"3 noanswer 1"_s, u"4 callin 1 02088889999"_s});
    QCOMPARE(records(),
             (QStringList{u"0|客户来电|未知客户||anonymous|-"_s, u"2|客户来电|未知客户||-|-"_s,
                          u"4|客户来电|未知客户||02088889999|-"_s}));
    // The placeholder client was made once.
    QCOMPARE(m_f->scalar(u"SELECT count(*) FROM ClientData"_s).toInt(), clients + 1);
    QCOMPARE(m_popups->CallInForms[0]->PhoneInfo, u"未知"_s);
}

void TestCallHandler::aFailedRecordIsSaidAndThePopupStillShows()
{
    QVERIFY(m_f->exec(u"DROP TABLE ClientVisit"_s));
    play(*m_handler, {u"0 callin 1 13800138000"_s});
    QCOMPARE(m_f->shownTexts(), QStringList{u"操作失败！"_s});
    QCOMPARE(m_f->boxes().last().caption, u"错误"_s);
    QCOMPARE(m_f->boxes().last().icon, MessageIcon::Critical);
    QCOMPARE(m_popups->CountVisibleCallInForms(), 1);
    // The hang-up has no record to finish and says nothing more.
    play(*m_handler, {u"30 hookon 1"_s});
    QCOMPARE(m_f->shownTexts().size(), 1);
}

void TestCallHandler::aCallLeavesAPendingEditAlone()
{
    TDM1 &dm = m_f->dm();
    QVERIFY(dm.ADODataSet1->locate(u"CoName"_s, u"北方贸易"_s));
    QVERIFY(dm.ADODataSet4->append());
    QVERIFY(dm.ADODataSet4->setValue(u"Motif"_s, u"谈价格"_s));
    const QList<FilterCondition> narrowing = dm.ADODataSet1->statementConditions();

    play(*m_handler, {u"0 callin 1 13800138000"_s});
    // The call is logged and shown; the client being worked on stays current.
    QCOMPARE(records().size(), 1);
    QCOMPARE(m_popups->CountVisibleCallInForms(), 1);
    QCOMPARE(dm.ADODataSet1->value(u"CoName"_s).toString(), u"北方贸易"_s);
    QCOMPARE(dm.ADODataSet1->statementConditions().size(), narrowing.size());
    QCOMPARE(dm.ADODataSet4->state(), SharedCursor::State::Insert);
    QCOMPARE(dm.ADODataSet4->value(u"Motif"_s).toString(), u"谈价格"_s);
    play(*m_handler, {u"40 hookon 1"_s});
    QVERIFY(dm.ADODataSet4->post());

    // An editor merely open on a row holds it as well.
    CallatForm = new TCallatForm;
    CallatForm->show();
    play(*m_handler, {u"100 callin 1 13800138000"_s});
    QCOMPARE(dm.ADODataSet1->value(u"CoName"_s).toString(), u"北方贸易"_s);
    CallatForm->hide();
    play(*m_handler, {u"200 callin 2 13800138000"_s});
    QCOMPARE(dm.ADODataSet1->value(u"CoName"_s).toString(), u"华南电子"_s);
    QCOMPARE(m_f->scalar(u"SELECT ClientName FROM ClientVisit WHERE Motif = ?"_s, {u"谈价格"_s})
                 .toString(),
             u"北方贸易"_s);
    QCOMPARE(
        m_f->scalar(u"SELECT PhoneTime FROM ClientVisit WHERE PhoneNum = ?"_s, {u"13800138000"_s})
            .toInt(),
        1);
}

void TestCallHandler::twoDesktopsLogOneCall()
{
    CallInPopups otherPopups;
    CallHandler other(&otherPopups);
    const QString id = u"mk2x9-17"_s;
    play(*m_handler, {u"0 callin 1 13800138000"_s}, id);
    play(other, {u"1 callin 1 13800138000"_s}, id);
    QCOMPARE(otherPopups.CountVisibleCallInForms(), 1); // both desktops show it
    play(*m_handler, {u"2 hookoff 1"_s, u"70 hookon 1"_s}, id);
    play(other, {u"2 hookoff 1"_s, u"71 hookon 1"_s}, id);
    QCOMPARE(records(), QStringList{u"0|客户来电|华南电子|张伟|13800138000|2"_s});
    QCOMPARE(m_f->scalar(u"SELECT CallID FROM ClientVisit"_s).toString(), id);
    // Another call gets a record of its own.
    play(other, {u"100 callin 1 13800138000"_s}, u"mk2x9-18"_s);
    QCOMPARE(records().size(), 2);
    // The database itself refuses a second record of one call.
    QVERIFY(
        !m_f->exec(u"INSERT INTO ClientVisit (ClientName, CallID) VALUES (?, ?)"_s, {u"x"_s, id}));
}

void TestCallHandler::outgoingCallOpensTheVisitEditorOnItsClient()
{
    writeSetting(Setting::CallInShowVisit, u"-1"_s);
    CallatForm = new TCallatForm;
    TDM1 &dm = m_f->dm();
    QString caption, client, visitNumber;
    UsersFixture::onNextModal([&](QWidget *w) {
        caption = w->windowTitle();
        client = dm.ADODataSet1->value(u"CoName"_s).toString();
        visitNumber = dm.ADODataSet4->value(u"PhoneNum"_s).toString();
        Clock::setNow(t0().addSecs(3600)); // the editor stays open a long time
        CallatForm->reject();
    });
    play(*m_handler, {u"0 hookoff 1"_s, u"2 callout 1 01062345678"_s, u"50 hookon 1"_s});
    QVERIFY(caption.contains(u"01062345678"_s));
    QCOMPARE(client, u"北方贸易"_s);
    QCOMPARE(visitNumber, u"01062345678"_s);
    // The length ends at the hang-up, not when the editor closed.
    QCOMPARE(records(), QStringList{u"50|电话联系客户|北方贸易||01062345678|1"_s});

    // While a client is being edited the editor does not open.
    QVERIFY(dm.ADODataSet1->edit());
    bool opened = false;
    UsersFixture::onNextModal([&](QWidget *) {
        opened = true;
        CallatForm->reject();
    });
    play(*m_handler, {u"4000 hookoff 1"_s, u"4001 callout 1 13800138000"_s, u"4010 hookon 1"_s});
    QTest::qWait(50);
    QVERIFY(!opened);
    QCOMPARE(dm.ADODataSet1->value(u"CoName"_s).toString(), u"北方贸易"_s);
    dm.ADODataSet1->cancel();
    QCOMPARE(records().size(), 2);
}

void TestCallHandler::lostLinkEndsEveryCall()
{
    play(*m_handler, {u"0 callin 1 13800138000"_s, u"1 hookoff 2"_s});
    QVERIFY(m_handler->display().busy());
    m_handler->lineLost();
    QVERIFY(!m_handler->display().busy());
    QVERIFY(m_handler->lines().isEmpty());
    // A hang-up after the link came back ends nothing.
    play(*m_handler, {u"30 hookon 1"_s});
    QCOMPARE(records(), QStringList{u"0|客户来电|华南电子|张伟|13800138000|-"_s});
}

void TestCallHandler::callsDuringARestoreAreWrittenAfterIt()
{
    // While the database is replaced nothing is written; afterwards the
    // calls are, at the times they came.
    m_f->dm().beginReplacing();
    play(*m_handler, {u"0 callin 1 13800138000"_s, u"3 hookoff 1"_s, u"200 hookon 1"_s,
                      u"210 hookoff 2"_s, u"212 callout 2 01062345678"_s, u"300 hookon 2"_s});
    QVERIFY(records().isEmpty());
    Clock::setNow(t0().addSecs(1000));
    m_f->dm().endReplacing();
    QCOMPARE(records(), (QStringList{u"0|客户来电|华南电子|张伟|13800138000|4"_s,
                                     u"300|电话联系客户|北方贸易||01062345678|2"_s}));
    QVERIFY(!m_handler->display().busy());
}

QTEST_MAIN(TestCallHandler)
#include "tst_callhandler.moc"
