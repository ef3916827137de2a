#include "app/mainform.h"
#include "app/mainstatusbar.h"
#include "base/clock.h"
#include "common/screenshots.h"
#include "common/usersfixture.h"
#include "customers/callatform.h"
#include "customers/clientlistform.h"
#include "demodata.h"
#include "phoneserver.h"
#include "scriptedsources.h"
#include "settings/settings.h"
#include "telephony/callhandler.h"
#include "telephony/callinform.h"
#include "telephony/callrecords.h"
#include "telephony/calltestform.h"
#include "telephony/tmncocx.h"
#include "users/loadform.h"
#include "users/passwords.h"
#include "widgets/blinkinglabel.h"

#include <QAction>
#include <QComboBox>
#include <QLCDNumber>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTest>

using namespace Qt::StringLiterals;

// The main window with the telephone: its link to the telephone server, the
// call test and the popups, and a whole call through the real programs.
class TestMainCalls : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void connectionFailsOnceThenComesBack();
    void callTestRunsTheIncomingPath();
    void popupClickOpensTheCallersClient();
    void callsGoOnWhileTheVisitEditorIsOpen();
    void wholeCallThroughTheRealServer();
    void dialsFromItsOwnExtension();

private:
    void logIn();
    // A port nothing listens on.
    static quint16 freePort();

    std::unique_ptr<UsersFixture> m_f;
    std::unique_ptr<TMainForm> m_main;
};

void TestMainCalls::initTestCase()
{
    if (const QString why = TestDatabase::unavailableReason(); !why.isEmpty())
        QSKIP(qPrintable(why));
}

void TestMainCalls::init()
{
    m_f = std::make_unique<UsersFixture>();
    QVERIFY(m_f->ready());
    QVERIFY(m_f->addUser(u"zhang"_s, Passwords::hash(u"pw"_s), u"系统管理员"_s, true));
    QVERIFY(m_f->exec(u"INSERT INTO ClientData (ID, CoName) VALUES ('C001', '华南电子')"_s));
    QVERIFY(m_f->exec(u"INSERT INTO LinkMan (ClientName, LinkManID, MobileTEL) VALUES "
                      "('华南电子', '张伟', '13800138000')"_s));
    writeSetting(Setting::CallInShowVisit, u"0"_s);
    m_main = std::make_unique<TMainForm>();
    m_main->setLoginDialog(new TLoadForm(&m_main->session(), m_main.get()));
    m_main->windows()->registerChildWindow(
        WindowTag::ClientList, u"TClientListForm"_s,
        [](QWidget *owner) { return new TClientListForm(owner); });
}

void TestMainCalls::cleanup()
{
    m_main.reset();
    m_f.reset();
    Clock::reset();
}

void TestMainCalls::logIn()
{
    QTimer::singleShot(0, this, [] {
        UsersFixture::onNextModal([](QWidget *w) {
            auto *login = qobject_cast<TLoadForm *>(w);
            QVERIFY(login);
            login->RzComboBox1->setCurrentIndex(login->RzComboBox1->findText(u"zhang"_s));
            login->RzEdit1->setText(u"pw"_s);
            QTest::mouseClick(login->btnOK, Qt::LeftButton);
        });
    });
    m_main->show();
    QTRY_VERIFY(m_main->session().LoggedIn);
    QTRY_VERIFY(m_main->statusPanes->statusHardware->text().startsWith(u"硬件连接"_s));
}

quint16 TestMainCalls::freePort()
{
    PhoneServer probe;
    QString error;
    if (!probe.listen(QHostAddress::LocalHost, 0, &error))
        return 0;
    return probe.port();
}

void TestMainCalls::connectionFailsOnceThenComesBack()
{
    const quint16 port = freePort();
    writeSetting(Setting::PhoneAddress, u"127.0.0.1:%1"_s.arg(port));
    logIn();
    QLabel *state = m_main->statusPanes->statusHardware;
    QCOMPARE(state->text(), u"硬件连接失败"_s);
    QVERIFY(state->styleSheet().contains(u"red"_s));
    QCOMPARE(m_f->shownTexts(), QStringList{u"连接到电话服务器失败，请检查设置！"_s});
    QCOMPARE(m_f->boxes().last().icon, MessageIcon::Information);

    // The server comes up later: the desktop finds it by itself.
    m_main->TMNC->setRetryInterval(100);
    auto server = std::make_unique<PhoneServer>();
    QString error;
    QVERIFY2(server->listen(QHostAddress::LocalHost, port, &error), qPrintable(error));
    QTRY_COMPARE(state->text(), u"硬件连接正常"_s);
    QVERIFY(!state->styleSheet().contains(u"red"_s));
    QTRY_COMPARE(server->clientCount(), 1);

    // A call is going on when the server goes away: the line falls idle.
    server->broadcast(LineEvent::Kind::CallIn, 1, u"13800138000"_s);
    QTRY_COMPARE(m_main->lbState->text(), u"电话呼入"_s);
    server.reset();
    QTRY_COMPARE(state->text(), u"硬件连接失败"_s);
    QCOMPARE(m_main->lbState->text(), u"空闲"_s);
    QVERIFY(!m_main->lbState->isBlinking());
    QCOMPARE(m_main->ledNumber->intValue(), 0);
    QCOMPARE(m_f->shownTexts().size(), 1); // said once, at the start
}

void TestMainCalls::callTestRunsTheIncomingPath()
{
    writeSetting(Setting::PhoneAddress, u"127.0.0.1:%1"_s.arg(freePort()));
    logIn();
    QVERIFY(!m_main->callTestWindow());
    QTest::keyClick(m_main.get(), Qt::Key_F12);
    TfrmCallTest *test = m_main->callTestWindow();
    QVERIFY(test);
    QVERIFY(test->isVisible());
    QCOMPARE(test->windowTitle(), u"来电测试"_s);
    test->Edit1->setText(u"13800138000"_s);
    QTest::mouseClick(test->Button1, Qt::LeftButton);

    TCallInForm *popup = m_main->callInPopups()->CallInForms[0];
    QVERIFY(popup->isVisible());
    QCOMPARE(popup->lbLinkMan->text(), u"张伟"_s);
    QCOMPARE(popup->lbCustomer->text(), u"华南电子"_s);
    QCOMPARE(m_main->lbState->text(), u"电话呼入"_s);
    QCOMPARE(m_f->scalar(u"SELECT RelationMode FROM ClientVisit WHERE PhoneNum = ?"_s,
                         {u"13800138000"_s})
                 .toString(),
             u"客户来电"_s);
    // F12 again shows the same window.
    test->hide();
    QTest::keyClick(m_main.get(), Qt::Key_F12);
    QCOMPARE(m_main->callTestWindow(), test);
    QVERIFY(test->isVisible());
    saveScreenshot(popup, u"callin-popup"_s);
    saveScreenshot(m_main.get(), u"main-incoming-call"_s);
}

void TestMainCalls::popupClickOpensTheCallersClient()
{
    writeSetting(Setting::PhoneAddress, u"127.0.0.1:%1"_s.arg(freePort()));
    logIn();
    // The stranger's call: its client is the placeholder.
    m_main->calls()->TMNCCallIn(u"1"_s, u"02088889999"_s);
    m_main->showMinimized();
    TCallInForm *popup = m_main->callInPopups()->CallInForms[0];
    QVERIFY(popup->isVisible());
    QTest::mouseClick(popup->lbLinkMan, Qt::LeftButton);
    QVERIFY(!popup->isVisible());
    QTRY_VERIFY(!m_main->isMinimized());
    auto *list = qobject_cast<TClientListForm *>(m_main->windows()->window(WindowTag::ClientList));
    QVERIFY(list);
    QCOMPARE(m_f->dm().ADODataSet1->value(u"CoName"_s).toString(), u"未知客户"_s);
    QCOMPARE(m_f->dm().ADODataSet1->recordCount(), 1);
}

void TestMainCalls::callsGoOnWhileTheVisitEditorIsOpen()
{
    PhoneServer server;
    QString error;
    QVERIFY2(server.listen(QHostAddress::LocalHost, 0, &error), qPrintable(error));
    writeSetting(Setting::PhoneAddress, u"127.0.0.1:%1"_s.arg(server.port()));
    writeSetting(Setting::CallInShowVisit, u"-1"_s);
    CallatForm = new TCallatForm(m_main.get());
    logIn();
    QTRY_COMPARE(server.clientCount(), 1);

    // While the editor of the outgoing call is open, a call rings.
    bool shownDuringEdit = false;
    int recordsDuringEdit = 0;
    QTimer watch;
    watch.setInterval(10);
    connect(&watch, &QTimer::timeout, this, [&] {
        if (QApplication::activeModalWidget() != CallatForm)
            return;
        watch.stop();
        server.broadcast(LineEvent::Kind::CallIn, 2, u"13800138000"_s);
        shownDuringEdit =
            QTest::qWaitFor([&] { return m_main->callInPopups()->CallInForms[0]->isVisible(); });

        recordsDuringEdit = m_f->scalar(u"SELECT count(*) FROM ClientVisit"_s).toInt();
        CallatForm->reject();
    });
    watch.start();
    server.broadcast(LineEvent::Kind::HookOff, 1, {});
    server.broadcast(LineEvent::Kind::CallOut, 1, u"13800138000"_s);
    server.broadcast(LineEvent::Kind::HookOn, 1, {});
    QTRY_VERIFY(shownDuringEdit);
    QCOMPARE(recordsDuringEdit, 2);
    CallatForm = nullptr; // the main window owns it
}

void TestMainCalls::wholeCallThroughTheRealServer()
{
    // The demo data, a contact of it, and the real telephone server.
    QString error;
    const DemoData demo(m_f->dm().database().engine(), DemoData::demo());
    QVERIFY2(demo.fill(m_f->dm().database().connection(), &error), qPrintable(error));
    QSqlQuery q = m_f->dm().ADOQuery1();
    QVERIFY(q.exec(u"SELECT LinkManID, ClientName, MobileTEL FROM LinkMan WHERE MobileTEL "
                   "IS NOT NULL AND MobileTEL <> '' ORDER BY Num"_s));
    QVERIFY(q.next());
    const QString contact = q.value(0).toString(), client = q.value(1).toString(),
                  number = q.value(2).toString();

    const QString control = u"tavrel-test-phoned-%1"_s.arg(QCoreApplication::applicationPid());
    QProcess server;
    server.start(QStringLiteral(TAVREL_BIN_DIR "/tavrel-phoned"),
                 {u"--listen"_s, u"127.0.0.1:0"_s, u"--control"_s, control});
    QString address;
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            const auto m = QRegularExpression(u"listening on (\\S+)"_s)
                               .match(QString::fromUtf8(server.readAllStandardError()));
            if (m.hasMatch())
                address = m.captured(1);
            return !address.isEmpty();
        }(),
        5000);
    writeSetting(Setting::PhoneAddress, address);
    logIn();
    QCOMPARE(m_main->statusPanes->statusHardware->text(), u"硬件连接正常"_s);

    auto phone = [&](const QStringList &args) {
        return QProcess::execute(QStringLiteral(TAVREL_BIN_DIR "/tavrel-phone"),
                                 args + QStringList{u"--control"_s, control});
    };
    Clock::setNow(QDateTime(QDate(2026, 12, 13), QTime(10, 0, 0)));
    QCOMPARE(phone({u"callin"_s, number}), 0);
    TCallInForm *popup = m_main->callInPopups()->CallInForms[0];
    QTRY_VERIFY(popup->isVisible());
    QCOMPARE(popup->lbLinkMan->text(), contact);
    QCOMPARE(popup->lbCustomer->text(), client);
    QVERIFY(popup->lbPhoneInfo->text().startsWith(u"移动电话："_s));
    // The call is in the client's visits, which the client cursor now holds.
    QCOMPARE(m_f->dm().ADODataSet1->value(u"CoName"_s).toString(), client);
    SharedCursor *visits = m_f->dm().ADODataSet4;
    const QVariant record =
        m_f->scalar(u"SELECT max(Num) FROM ClientVisit WHERE PhoneNum = ?"_s, {number});
    QVERIFY(visits->locateKey(record));
    QCOMPARE(visits->value(u"RelationMode"_s).toString(), u"客户来电"_s);
    QVERIFY(visits->value(u"PhoneTime"_s).isNull());

    QCOMPARE(phone({u"hookoff"_s}), 0);
    Clock::setNow(QDateTime(QDate(2026, 12, 13), QTime(10, 1, 10)));
    QCOMPARE(phone({u"hookon"_s}), 0);
    QTRY_COMPARE(m_main->lbState->text(), u"空闲"_s);
    QCOMPARE(m_f->scalar(u"SELECT PhoneTime FROM ClientVisit WHERE Num = ?"_s, {record}).toInt(),
             2);
    QVERIFY(visits->locateKey(record));
    QCOMPARE(visits->value(u"PhoneTime"_s).toInt(), 2);
    server.terminate();
    server.waitForFinished(3000);
}

void TestMainCalls::dialsFromItsOwnExtension()
{
    PhoneServer server;
    DiallingSource pbx;
    server.addSource(&pbx);
    QString error;
    QVERIFY2(server.listen(QHostAddress::LocalHost, 0, &error), qPrintable(error));
    writeSetting(Setting::PhoneAddress, u"127.0.0.1:%1"_s.arg(server.port()));
    writeSetting(Setting::PhoneChanel, u"8001"_s);
    logIn();
    m_main->ShowWindows(tagNumber(WindowTag::ClientList));
    auto *list = qobject_cast<TClientListForm *>(m_main->windows()->window(WindowTag::ClientList));
    QVERIFY(list);
    auto *mobile = list->findChild<QLineEdit *>(u"viewMobileTEL"_s);
    auto *dial = list->findChild<QAction *>(u"viewMobileTELDial"_s);
    QVERIFY(mobile && dial);
    list->FocusClientRecord(u"华南电子"_s, {}, u"张伟"_s, true, {});
    QTRY_COMPARE(mobile->text(), u"13800138000"_s);
    QTRY_VERIFY(dial->isVisible());
    QVERIFY(!list->findChild<QAction *>(u"viewHomeTELDial"_s)->isVisible()); // no number
    saveScreenshot(list->findChild<QWidget *>(u"contactView"_s), u"contact-view-dial"_s);

    dial->trigger();
    QTRY_COMPARE(pbx.dialled, QStringList{u"8001 13800138000"_s});
    // The PBX rings the phone and dials: an outgoing call of this desktop's
    // extension. Calls of other extensions are not this desktop's to log.
    pbx.send(LineEvent::Kind::HookOff, 8001);
    pbx.send(LineEvent::Kind::CallOut, 8001, u"13800138000"_s);
    pbx.send(LineEvent::Kind::HookOn, 8001);
    pbx.send(LineEvent::Kind::CallIn, 8002, u"02011112222"_s);
    pbx.send(LineEvent::Kind::NoAnswer, 8002);
    pbx.send(LineEvent::Kind::CallIn, 8001, u"02033334444"_s);
    QTRY_VERIFY(m_main->callInPopups()->CallInForms[0]->isVisible());
    QCOMPARE(m_f->scalar(u"SELECT RelationMode FROM ClientVisit WHERE PhoneNum = ?"_s,
                         {u"13800138000"_s})
                 .toString(),
             CallRecords::CallOut);
    QCOMPARE(
        m_f->scalar(u"SELECT count(*) FROM ClientVisit WHERE PhoneNum = ?"_s, {u"02011112222"_s})
            .toInt(),
        0);

    // What is no number is said, and nothing is asked of the PBX.
    mobile->setText(u"前台转接"_s);
    dial->trigger();
    QCOMPARE(m_f->shownTexts().last(), u"这个号码无法拨打：前台转接"_s);
    QCOMPARE(pbx.dialled.size(), 1);

    // A desktop following every line has no extension to ring.
    writeSetting(Setting::PhoneChanel, u"0"_s);
    m_main->LoadCallInSettings();
    QVERIFY(!dial->isVisible());
}

QTEST_MAIN(TestMainCalls)
#include "tst_maincalls.moc"
