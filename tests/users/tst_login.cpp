/*
 * Qt Test cases that drive the login dialog TLoadForm against a test database prepared by
 * UsersFixture. Each case picks a name in the combo box, types a password and clicks OK, then
 * checks the UserSession the form fills, the message boxes the fixture records, and rows in the 用户
 * and Log tables. init gives every case a fresh fixture, session and form. cleanup destroys them
 * and resets the Clock. The cases cover creating the first administrator, the three password
 * attempts, empty and plain-text stored passwords, the remembered compact mode, a user deleted
 * while the form is open, and the login and logout rows of the log.
 */
#include "base/clock.h"
#include "common/usersfixture.h"
#include "settings/settings.h"
#include "users/loadform.h"
#include "users/passwords.h"
#include "users/userstore.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;

class TestLogin : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void firstRunCreatesTheAdministrator();
    void passwordAttempts_data();
    void passwordAttempts();
    void attemptsStartAgainWhenShown();
    void emptyPasswordWhereItIsEmpty();
    void legacyPasswordIsHashedAtLogin();
    void compactModeIsRememberedOnSuccessOnly();
    void vanishedUserIsReported();
    void loginLogRows();
    void namesTooLongForTheLogAreSaid();

private:
    void login(const QString &name, const QString &password);

    std::unique_ptr<UsersFixture> m_f;
    UserSession m_session;
    std::unique_ptr<TLoadForm> m_form;
};

void TestLogin::initTestCase()
{
    // When the test database cannot be reached, every case is skipped, with the reason given as
    // the skip message.
    if (const QString why = TestDatabase::unavailableReason(); !why.isEmpty())
        QSKIP(qPrintable(why));
}

void TestLogin::init()
{
    m_f = std::make_unique<UsersFixture>();
    QVERIFY(m_f->ready());
    // The session is reset before the form is built because the form keeps a pointer to m_session
    // and writes the login result into it; a login in one case must not be seen in the next.
    m_session = UserSession();
    m_form = std::make_unique<TLoadForm>(&m_session);
}

void TestLogin::cleanup()
{
    // The form is destroyed first, reversing the order in which init built it. Clock::reset then
    // undoes any time a case fixed with Clock::setNow.
    m_form.reset();
    m_f.reset();
    Clock::reset();
}

// The user is chosen by the text in the combo box; findText gives -1 for a name that is not
// listed, which leaves the combo box with no current item.
void TestLogin::login(const QString &name, const QString &password)
{
    m_form->RzComboBox1->setCurrentIndex(m_form->RzComboBox1->findText(name));
    m_form->RzEdit1->setText(password);
    QTest::mouseClick(m_form->btnOK, Qt::LeftButton);
}

void TestLogin::firstRunCreatesTheAdministrator()
{
    m_form->show();
    QVERIFY(m_form->isFirstRun());
    QVERIFY(m_form->edtAdminName->isVisible());
    QVERIFY(!m_form->RzComboBox1->isVisible());

    // The first click with an empty administrator name produces the first message; the second
    // click, with a confirmation that differs from the password, produces the second; nothing is
    // written to 用户.
    QTest::mouseClick(m_form->btnOK, Qt::LeftButton);
    m_form->edtAdminName->setText(u"管理员"_s);
    m_form->RzEdit1->setText(u"s3cret"_s);
    m_form->edtConfirm->setText(u"s3cre"_s);
    QTest::mouseClick(m_form->btnOK, Qt::LeftButton);
    QCOMPARE(m_f->shownTexts(), (QStringList{u"请输入系统管理员的用户名！"_s,
                                             u"您两次输入的密码不一致，请重新输入！"_s}));
    QVERIFY(!m_session.LoggedIn);
    QCOMPARE(m_f->scalar(u"SELECT count(*) FROM 用户"_s).toInt(), 0);

    // Once the confirmation matches, the dialog closes accepted, the session is logged in, and the
    // first administrator gets all six permissions, the type 系统管理员 and a hashed password that does
    // not contain the typed text.
    m_form->edtConfirm->setText(u"s3cret"_s);
    QTest::mouseClick(m_form->btnOK, Qt::LeftButton);
    QVERIFY(!m_form->isVisible());
    QCOMPARE(m_form->result(), int(QDialog::Accepted));
    QVERIFY(m_session.LoggedIn);
    QCOMPARE(m_session.CurrentUser, u"管理员"_s);
    const UserPermissions &p = m_session.permissions;
    QVERIFY(p.powerManage && p.changePassword && p.printReports && p.exportData &&
            p.backupRestore && p.viewLog);
    QCOMPARE(m_f->scalar(u"SELECT 用户类型 FROM 用户"_s).toString(), u"系统管理员"_s);
    const QString stored = m_f->scalar(u"SELECT 密码 FROM 用户"_s).toString();
    QVERIFY(Passwords::isHash(stored));
    QVERIFY(!stored.contains(u"s3cret"_s));
    QVERIFY(Passwords::verify(stored, u"s3cret"_s));

    // From now on the window asks for an existing user.
    m_form->show();
    // Shown again, the form finds one user, so first-run mode is over and the combo box lists that
    // user.
    QVERIFY(!m_form->isFirstRun());
    QCOMPARE(m_form->RzComboBox1->count(), 1);
}

// Each row gives the passwords typed for zhang in order, the expected messages, and whether the
// session is logged in and the dialog still open. Failures count down from 2 chances to 1; a third
// failure closes the dialog without another message. The row typing PW shows that a password
// differing only in case is rejected.
void TestLogin::passwordAttempts_data()
{
    QTest::addColumn<QStringList>("typed");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<bool>("loggedIn");
    QTest::addColumn<bool>("stillOpen");
    const QString two = u"您输入的密码有误，您还有2次机会重新输入！"_s;
    const QString one = u"您输入的密码有误，您还有1次机会重新输入！"_s;
    QTest::newRow("right") << QStringList{u"pw"_s} << QStringList() << true << false;
    QTest::newRow("wrong, right") << QStringList{u"x"_s, u"pw"_s} << QStringList{two} << true
                                  << false;
    QTest::newRow("wrong twice, right")
        << QStringList{u"x"_s, u"y"_s, u"pw"_s} << QStringList{two, one} << true << false;
    QTest::newRow("wrong three times")
        << QStringList{u"x"_s, u"y"_s, u"z"_s} << QStringList{two, one} << false << false;
    QTest::newRow("wrong twice") << QStringList{u"x"_s, u"PW"_s} << QStringList{two, one} << false
                                 << true;
}

void TestLogin::passwordAttempts()
{
    QFETCH(QStringList, typed);
    // A second user is added so the combo box holds two names and the login must pick zhang by its
    // text.
    QVERIFY(m_f->addUser(u"zhang"_s, Passwords::hash(u"pw"_s), u"普通用户"_s));
    QVERIFY(m_f->addUser(u"li"_s, Passwords::hash(u"other"_s), u"普通用户"_s));
    m_form->show();
    QCOMPARE(m_form->RzComboBox1->count(), 2);
    for (const QString &password : typed)
        login(u"zhang"_s, password);
    QTEST(m_f->shownTexts(), "messages");
    // Every recorded box, whatever its text, is a warning captioned 错误.
    for (const MessageRequest &box : m_f->boxes().shown) {
        QCOMPARE(box.caption, u"错误"_s);
        QCOMPARE(box.icon, MessageIcon::Warning);
    }
    QTEST(m_session.LoggedIn, "loggedIn");
    QTEST(m_form->isVisible(), "stillOpen");
    // A dialog that closed without a login, which happens after the third failure, must have been
    // rejected.
    if (m_session.LoggedIn)
        QCOMPARE(m_session.CurrentUser, u"zhang"_s);
    else if (!m_form->isVisible())
        QCOMPARE(m_form->result(), int(QDialog::Rejected));
}

void TestLogin::attemptsStartAgainWhenShown()
{
    QVERIFY(m_f->addUser(u"zhang"_s, Passwords::hash(u"pw"_s), u"普通用户"_s));
    m_form->show();
    login(u"zhang"_s, u"x"_s);
    login(u"zhang"_s, u"y"_s);
    // LoginAttempt holds the number of the next attempt: 1 at first, 3 after two failures. Showing
    // the form again sets it back to 1, so the next failure again reports 2 chances.
    QCOMPARE(m_form->LoginAttempt, 3);
    m_form->hide();
    m_form->show();
    QCOMPARE(m_form->LoginAttempt, 1);
    login(u"zhang"_s, u"z"_s);
    QVERIFY(m_f->shownTexts().last().contains(u"2次"_s));
}

void TestLogin::emptyPasswordWhereItIsEmpty()
{
    // A user stored with a null password logs in only with empty text. After that login the stored
    // value is a hash.
    QVERIFY(m_f->addUser(u"newbie"_s, QVariant(), u"普通用户"_s));
    m_form->show();
    login(u"newbie"_s, u"x"_s);
    QVERIFY(!m_session.LoggedIn);
    login(u"newbie"_s, QString());
    QVERIFY(m_session.LoggedIn);
    QVERIFY(Passwords::isHash(m_f->scalar(u"SELECT 密码 FROM 用户"_s).toString()));
}

void TestLogin::legacyPasswordIsHashedAtLogin()
{
    // The password is stored as plain text; logging in with it succeeds, and the stored value is
    // then replaced by a hash of the same text.
    QVERIFY(m_f->addUser(u"old"_s, u"plain-secret"_s, u"超级用户"_s, true));
    m_form->show();
    login(u"old"_s, u"plain-secret"_s);
    QVERIFY(m_session.LoggedIn);
    QVERIFY(m_session.permissions.exportData);
    const QString stored = m_f->scalar(u"SELECT 密码 FROM 用户"_s).toString();
    QVERIFY(Passwords::isHash(stored));
    QVERIFY(Passwords::verify(stored, u"plain-secret"_s));
}

// Checking checkMiniShow changes the MiniShow setting only when a login succeeds: a failed login
// leaves it at 0, a successful one writes -1 and sets CompactMode. The next show then starts with
// the box checked.
void TestLogin::compactModeIsRememberedOnSuccessOnly()
{
    QVERIFY(m_f->addUser(u"zhang"_s, Passwords::hash(u"pw"_s), u"普通用户"_s));
    m_form->show();
    QVERIFY(!m_form->checkMiniShow->isChecked());
    m_form->checkMiniShow->setChecked(true);
    login(u"zhang"_s, u"wrong"_s);
    QCOMPARE(readSetting(Setting::MiniShow), u"0"_s);
    login(u"zhang"_s, u"pw"_s);
    QVERIFY(m_session.CompactMode);
    QCOMPARE(readSetting(Setting::MiniShow), u"-1"_s);
    m_form->show();
    QVERIFY(m_form->checkMiniShow->isChecked());
}

void TestLogin::vanishedUserIsReported()
{
    QVERIFY(m_f->addUser(u"zhang"_s, Passwords::hash(u"pw"_s), u"普通用户"_s));
    m_form->show();
    // The row is deleted in the database and the shared users cursor is read again, while the open
    // form's combo box still lists zhang; the login must then report an unknown user and keep the
    // form open.
    QVERIFY(m_f->exec(u"DELETE FROM 用户"_s));
    QVERIFY(m_f->dm().ADODataSet11->requery()); // another window read the users again
    login(u"zhang"_s, u"pw"_s);
    QCOMPARE(m_f->shownTexts(),
             QStringList{u"找不到该用户名，请检查您选择的用户名是否正确或与管理员联系！"_s});
    QVERIFY(!m_session.LoggedIn);
    QVERIFY(m_form->isVisible());
}

void TestLogin::loginLogRows()
{
    QVERIFY(m_f->addUser(u"zhang"_s, Passwords::hash(u"pw"_s), u"普通用户"_s));
    // Fixing the clock lets the session's LoginTime and the Log row's LoadDate be compared
    // exactly.
    const QDateTime in(QDate(2026, 12, 13), QTime(8, 30, 0));
    Clock::setNow(in);
    m_form->show();
    login(u"zhang"_s, u"pw"_s);
    QVERIFY(m_session.LoggedIn);
    QCOMPARE(m_session.LoginTime, in);
    QCOMPARE(m_f->scalar(u"SELECT count(*) FROM Log"_s).toInt(), 1);
    QCOMPARE(m_f->scalar(u"SELECT UserName FROM Log"_s).toString().trimmed(), u"zhang"_s);
    QVERIFY(m_f->scalar(u"SELECT OutDate FROM Log"_s).isNull());
    // The session keeps the Degree value of the Log row written at login.
    QCOMPARE(m_session.LoginDegree, m_f->scalar(u"SELECT Degree FROM Log"_s));

    // A logout one hour later fills OutDate in that same row instead of adding a second one.
    Clock::setNow(in.addSecs(3600));
    UserStore::UserExitDate(m_f->dm(), m_session);
    QCOMPARE(m_f->scalar(u"SELECT count(*) FROM Log"_s).toInt(), 1);
    QCOMPARE(m_f->dm().LogData->value(u"OutDate"_s).toDateTime(), in.addSecs(3600));

    // The row was deleted in the log window: the logout writes a whole row.
    QVERIFY(m_f->exec(u"DELETE FROM Log"_s));
    // With the row gone, the logout inserts a complete row, taking LoadDate from the session's
    // login time and OutDate from the clock.
    Clock::setNow(in.addSecs(7200));
    UserStore::UserExitDate(m_f->dm(), m_session);
    QCOMPARE(m_f->scalar(u"SELECT count(*) FROM Log"_s).toInt(), 1);
    SharedCursor *log = m_f->dm().LogData;
    QVERIFY(log->requery());
    QCOMPARE(log->value(u"LoadDate"_s).toDateTime(), in);
    QCOMPARE(log->value(u"OutDate"_s).toDateTime(), in.addSecs(7200));
    QCOMPARE(log->value(u"UserName"_s).toString().trimmed(), u"zhang"_s);
}

void TestLogin::namesTooLongForTheLogAreSaid()
{
    // The name is one character longer than UserStore::MaxNameLength; on first run the form
    // refuses it and creates no user.
    const QString tooLong(UserStore::MaxNameLength + 1, u'a');
    // The first administrator cannot get such a name.
    m_form->show();
    m_form->edtAdminName->setText(tooLong);
    m_form->RzEdit1->setText(u"pw"_s);
    m_form->edtConfirm->setText(u"pw"_s);
    QTest::mouseClick(m_form->btnOK, Qt::LeftButton);
    QCOMPARE(m_f->shownTexts(), QStringList{u"用户名不能超过 50 个字符！"_s});
    QVERIFY(!m_session.LoggedIn);
    QCOMPARE(m_f->scalar(u"SELECT count(*) FROM 用户"_s).toInt(), 0);

    // A user who has one from elsewhere logs in, and hears that the log has no row.
    QVERIFY(m_f->addUser(tooLong, Passwords::hash(u"pw"_s), u"普通用户"_s));
    // Hiding and showing the form again reloads the users, so the combo box lists the user just
    // added.
    m_form->hide();
    m_form->show();
    login(tooLong, u"pw"_s);
    QVERIFY(m_session.LoggedIn);
    // Two boxes have been recorded: the earlier length message and a warning naming the user,
    // because no Log row could be written for the name.
    QCOMPARE(m_f->boxes().shown.size(), 2);
    QCOMPARE(m_f->boxes().last().caption, u"警告"_s);
    QVERIFY(m_f->boxes().last().text.contains(tooLong));
    QCOMPARE(m_f->scalar(u"SELECT count(*) FROM Log"_s).toInt(), 0);
}

QTEST_MAIN(TestLogin)
#include "tst_login.moc"
