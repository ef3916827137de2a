/*
 * Checks UserStore's name rules against a users table rebuilt for every test, skipping the whole
 * class when no test database can be reached. Each test starts from three users: plain Latin,
 * mixed case with a space, and Chinese. The data rows use them to probe case-insensitive matching
 * and the ok flag that tells "free" apart from "could not ask". The width test drives UserLanding,
 * UserExitDate and createAdministrator in that order with one session.
 */
#include "common/usersfixture.h"
#include "users/userstore.h"

#include <QTest>

using namespace Qt::StringLiterals;

// The users table's rules apart from the windows: names unique whatever the
// case of their Latin letters, and names the login log can hold.
class TestUserStore : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void nameTakenIgnoringCase_data();
    void nameTakenIgnoringCase();
    void databaseRefusesANameInAnotherCase();
    void nameTakenOnADatabaseError();
    void loginLogHoldsNamesUpToTheWidth_data();
    void loginLogHoldsNamesUpToTheWidth();

private:
    // Created in init and reset in cleanup, so no added row or dropped table carries over into the
    // next test.
    std::unique_ptr<UsersFixture> m_f;
};

void TestUserStore::initTestCase()
{
    // A non-empty reason skips the class once, instead of failing every test on a missing
    // database.
    if (const QString why = TestDatabase::unavailableReason(); !why.isEmpty())
        QSKIP(qPrintable(why));
}

void TestUserStore::init()
{
    m_f = std::make_unique<UsersFixture>();
    QVERIFY(m_f->ready());
    // These three rows are what every nameTakenIgnoringCase row matches against, and they are why
    // databaseRefusesANameInAnotherCase expects a count of 4 after one more insert.
    for (const QString &name : {u"zhang"_s, u"Li Si"_s, u"王五"_s})
        QVERIFY(m_f->addUser(name, QString(), u"普通用户"_s));
}

void TestUserStore::cleanup()
{
    m_f.reset();
}

void TestUserStore::nameTakenIgnoringCase_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("own"); // empty: a new row
    QTest::addColumn<bool>("taken");
    QTest::newRow("new, same name") << u"zhang"_s << QString() << true;
    QTest::newRow("new, other case") << u"ZHANG"_s << QString() << true;
    QTest::newRow("new, mixed case") << u"li si"_s << QString() << true;
    QTest::newRow("new, chinese") << u"王五"_s << QString() << true;
    QTest::newRow("new, free") << u"zhao"_s << QString() << false;
    // The trailing blank is not trimmed before comparing, so "zhang " counts as a different name
    // from "zhang".
    QTest::newRow("new, a blank more") << u"zhang "_s << QString() << false;
    // Expected free, so the percent sign is compared as a plain character and does not match
    // "zhang" as a pattern.
    QTest::newRow("new, pattern characters") << u"zh%"_s << QString() << false;
    // With own given, the row's own name is excluded even when it differs only in case, so
    // renaming zhang to Zhang is allowed.
    QTest::newRow("edited, own name in another case") << u"Zhang"_s << u"zhang"_s << false;
    QTest::newRow("edited, began in another case") << u"zhang"_s << u"ZHANG"_s << false;
    QTest::newRow("edited, another user's name") << u"LI SI"_s << u"zhang"_s << true;
    QTest::newRow("edited, free name") << u"zhao"_s << u"zhang"_s << false;
}

void TestUserStore::nameTakenIgnoringCase()
{
    QFETCH(QString, name);
    QFETCH(QString, own);
    bool ok = false;
    QTEST(UserStore::isNameTaken(m_f->dm(), name, own, &ok), "taken");
    // ok must come back true, showing the answer came from a query that ran.
    QVERIFY(ok);
}

void TestUserStore::databaseRefusesANameInAnotherCase()
{
    // The database itself refuses these two names that differ only in case, so the count goes from
    // the 3 seeded rows to 4.
    QVERIFY(!m_f->addUser(u"ZHANG"_s, QString(), u"普通用户"_s));
    QVERIFY(!m_f->addUser(u"li si"_s, QString(), u"普通用户"_s));
    QVERIFY(m_f->addUser(u"zhang2"_s, QString(), u"普通用户"_s));
    QCOMPARE(m_f->scalar(u"SELECT count(*) FROM 用户"_s).toInt(), 4);
}

void TestUserStore::nameTakenOnADatabaseError()
{
    // With the users table dropped the query fails: isNameTaken answers false and clears ok, so a
    // caller has to check ok before treating false as free.
    QVERIFY(m_f->exec(u"DROP TABLE 用户"_s));
    bool ok = true;
    QVERIFY(!UserStore::isNameTaken(m_f->dm(), u"zhang"_s, {}, &ok));
    QVERIFY(!ok);
}

void TestUserStore::loginLogHoldsNamesUpToTheWidth_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("logged");
    // Keeps the data rows on the boundary: if MaxNameLength moves, 50 and 51 no longer straddle
    // it.
    QCOMPARE(UserStore::MaxNameLength, 50);
    QTest::newRow("50 letters") << QString(50, u'a') << true;
    // Fifty Chinese characters must fit as well, so the limit is counted in characters.
    QTest::newRow("50 chinese characters") << QString(50, u'名') << true;
    QTest::newRow("51 letters") << QString(51, u'a') << false;
}

void TestUserStore::loginLogHoldsNamesUpToTheWidth()
{
    QFETCH(QString, name);
    QFETCH(bool, logged);
    UserSession session;
    session.LoggedIn = true;
    session.CurrentUser = name;
    QString error;
    QCOMPARE(UserStore::UserLanding(m_f->dm(), &session, &error), logged);
    QCOMPARE(m_f->scalar(u"SELECT count(*) FROM Log"_s).toInt(), logged ? 1 : 0);
    if (logged) {
        QVERIFY(error.isEmpty());
        // trimmed() lets the comparison hold if the column pads the stored name.
        QCOMPARE(m_f->scalar(u"SELECT UserName FROM Log"_s).toString().trimmed(), name);
    } else {
        QVERIFY2(error.contains(u"50"_s), qPrintable(error));
    }
    // The logout stamp writes nothing for a name the log cannot hold.
    UserStore::UserExitDate(m_f->dm(), session);
    QCOMPARE(m_f->scalar(u"SELECT count(*) FROM Log WHERE OutDate IS NOT NULL"_s).toInt(),
             logged ? 1 : 0);

    // After emptying the users table and requerying the fixture's ADODataSet11,
    // createAdministrator accepts the name under the same width rule as the log.
    QVERIFY(m_f->exec(u"DELETE FROM 用户"_s));
    QVERIFY(m_f->dm().ADODataSet11->requery());
    QCOMPARE(UserStore::createAdministrator(m_f->dm(), name, u"pw"_s, &error), logged);
    QCOMPARE(m_f->scalar(u"SELECT count(*) FROM 用户"_s).toInt(), logged ? 1 : 0);
}

QTEST_MAIN(TestUserStore)
#include "tst_userstore.moc"
