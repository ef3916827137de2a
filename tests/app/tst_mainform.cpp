#include "loadform.h"
#include "mainactions.h"
#include "mainform.h"
#include "passwords.h"
#include "usersfixture.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

class TestMainForm : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cancelledLoginEndsTheProgram();
    void permissionsEnableActions_data();
    void permissionsEnableActions();
    void closingAsksAndStampsTheLogout();
    void logoutLogsInAgain();

private:
    void answerLogin(const QString &name, const QString &password);
    void answerLoginCancel();
    void showAndLogIn(const QString &name, const QString &password);

    std::unique_ptr<UsersFixture> m_f;
    std::unique_ptr<TMainForm> m_main;
    TLoadForm *m_login = nullptr;
    QList<QDialog *> m_dialogs;
};

void TestMainForm::initTestCase()
{
    if (const QString why = TestDatabase::unavailableReason(); !why.isEmpty())
        QSKIP(qPrintable(why));
}

void TestMainForm::init()
{
    m_f = std::make_unique<UsersFixture>();
    QVERIFY(m_f->ready());
    QVERIFY(m_f->addUser(u"zhang"_s, Passwords::hash(u"pw"_s), u"系统管理员"_s, true));
    QVERIFY(m_f->addUser(u"li"_s, Passwords::hash(u"pw2"_s), u"普通用户"_s));
    m_main = std::make_unique<TMainForm>();
    m_login = new TLoadForm(&m_main->session(), m_main.get());
    m_main->setLoginDialog(m_login);
    for (int tag : {55, 56, 57, 60}) {
        auto *dialog = new QDialog(m_main.get());
        m_main->registerDialog(tag, dialog);
    }
}

void TestMainForm::cleanup()
{
    m_main.reset();
    m_f.reset();
}

void TestMainForm::answerLogin(const QString &name, const QString &password)
{
    UsersFixture::onNextModal([name, password](QWidget *w) {
        auto *login = qobject_cast<TLoadForm *>(w);
        QVERIFY(login);
        login->RzComboBox1->setCurrentIndex(login->RzComboBox1->findText(name));
        login->RzEdit1->setText(password);
        QTest::mouseClick(login->btnOK, Qt::LeftButton);
    });
}

void TestMainForm::answerLoginCancel()
{
    UsersFixture::onNextModal([](QWidget *w) {
        auto *login = qobject_cast<TLoadForm *>(w);
        QVERIFY(login);
        QTest::mouseClick(login->btnCancel, Qt::LeftButton);
    });
}

void TestMainForm::showAndLogIn(const QString &name, const QString &password)
{
    QTimer::singleShot(0, this, [this, name, password] { answerLogin(name, password); });
    m_main->show();
    QTRY_VERIFY(m_main->session().LoggedIn);
}

void TestMainForm::cancelledLoginEndsTheProgram()
{
    QSignalSpy aborted(m_main.get(), &TMainForm::startupAborted);
    QTimer::singleShot(0, this, [this] { answerLoginCancel(); });
    m_main->show();
    QTRY_COMPARE(aborted.count(), 1);
    QVERIFY(!m_main->session().LoggedIn);
    QVERIFY(!m_main->isVisible());
    QVERIFY(m_f->boxes().shown.isEmpty()); // no question when nobody logged in
}

void TestMainForm::permissionsEnableActions_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QList<bool>>("enabled"); // PowerChange, ChangePassword, SystemLog, Option
    QTest::newRow("administrator") << u"zhang"_s << u"pw"_s << QList<bool>{true, true, true, true};
    QTest::newRow("ordinary user") << u"li"_s << u"pw2"_s << QList<bool>{false, false, true, false};
}

void TestMainForm::permissionsEnableActions()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QList<bool>, enabled);
    QVERIFY(m_f->exec(u"UPDATE 用户 SET 查看日志 = ? WHERE 用户名 = 'li'"_s, {true}));
    m_f->dm().ADODataSet11->requery();
    showAndLogIn(user, password);
    MainActions *a = m_main->actions();
    QCOMPARE(a->PowerChange->isEnabled(), enabled[0]);
    QCOMPARE(a->ChangePassword->isEnabled(), enabled[1]);
    QCOMPARE(a->SystemLog->isEnabled(), enabled[2]);
    QCOMPARE(a->Option->isEnabled(), enabled[3]);
    // Windows that are not there yet stay off whatever the rights.
    QVERIFY(!a->BackUpdata->isEnabled());
    QVERIFY(!a->LogReport->isEnabled());
    QVERIFY(!a->ClientList->isEnabled());
    QCOMPARE(m_main->RzStatusPane2->text(), u"用户："_s + user);
    QCOMPARE(m_f->dm().currentUserName(), user);
    QCOMPARE(a->Compress->isVisible(), !TestDatabase::isPostgres());
}

void TestMainForm::closingAsksAndStampsTheLogout()
{
    showAndLogIn(u"zhang"_s, u"pw"_s);
    m_f->boxes().answers << MbNo;
    m_main->close();
    QVERIFY(m_main->isVisible());
    QCOMPARE(m_f->boxes().last().text, u"您确定要退出当前系统吗？"_s);
    QCOMPARE(m_f->boxes().last().caption, u"询问"_s);
    QVERIFY(m_f->scalar(u"SELECT OutDate FROM Log"_s).isNull());

    m_f->boxes().answers << MbYes;
    m_main->close();
    QVERIFY(!m_main->isVisible());
    QVERIFY(!m_f->scalar(u"SELECT OutDate FROM Log"_s).isNull());
}

void TestMainForm::logoutLogsInAgain()
{
    showAndLogIn(u"zhang"_s, u"pw"_s);
    answerLogin(u"li"_s, u"pw2"_s);
    m_main->actions()->Logout->trigger();
    QCOMPARE(m_main->session().CurrentUser, u"li"_s);
    QCOMPARE(m_main->RzStatusPane2->text(), u"用户：li"_s);
    QVERIFY(!m_main->actions()->PowerChange->isEnabled());
    QCOMPARE(m_f->scalar(u"SELECT count(*) FROM Log"_s).toInt(), 2);
    QCOMPARE(m_f->scalar(u"SELECT count(*) FROM Log WHERE OutDate IS NOT NULL"_s).toInt(), 1);

    // A cancelled login after logging out ends the program, without the question.
    QSignalSpy aborted(m_main.get(), &TMainForm::startupAborted);
    answerLoginCancel();
    m_main->actions()->Logout->trigger();
    QCOMPARE(aborted.count(), 1);
    QVERIFY(!m_main->isVisible());
    QVERIFY(m_f->boxes().shown.isEmpty());
    QCOMPARE(m_f->scalar(u"SELECT count(*) FROM Log WHERE OutDate IS NOT NULL"_s).toInt(), 2);
}

QTEST_MAIN(TestMainForm)
#include "tst_mainform.moc"
