/*
 * Qt Test cases for the permission window TPowerSetForm, its editor TEditPowerForm, the password
 * change form and the log window. They run against a fixture database that init seeds with Admin
 * (系统管理员), bob (普通用户) and carol (超级用户). The forms share the data module cursor ADODataSet11 with
 * the tests: locating a user or selecting a grid row moves that cursor, and the editor works on
 * its current row. Modal editors and message boxes are answered in advance, through onNextModal
 * and the answers list of boxes(). Results are read back from the recorded boxes and by SQL.
 */
#include "common/screenshots.h"
#include "common/usersfixture.h"
#include "users/editpowerform.h"
#include "users/logform.h"
#include "users/passwordform.h"
#include "users/passwords.h"
#include "users/powersetform.h"
#include "users/userstore.h"
#include "widgets/cursorgrid.h"
#include "widgets/datagrid.h"
#include "widgets/groupbymodel.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

using namespace Qt::StringLiterals;

class TestPermissions : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void gridGroupsByTypeDescending();
    void lastAdministratorRules_data();
    void lastAdministratorRules();
    void userNameChecks_data();
    void userNameChecks();
    void newUserWithPermissionsAndPassword();
    void closingAnEditedUserAsks();
    void passwordChange();
    void passwordRepeatMustMatch();
    void logRowsDeletedBySelection();

private:
    bool locateUser(const QString &name);
    void selectInGrid(const QString &name);
    QModelIndex userIndex(const QString &name, const QString &column);

    std::unique_ptr<UsersFixture> m_f;
    std::unique_ptr<TEditPowerForm> m_editor;
    std::unique_ptr<TPowerSetForm> m_window;
};

void TestPermissions::initTestCase()
{
    if (const QString why = TestDatabase::unavailableReason(); !why.isEmpty())
        QSKIP(qPrintable(why));
}

void TestPermissions::init()
{
    m_f = std::make_unique<UsersFixture>();
    QVERIFY(m_f->ready());
    QVERIFY(m_f->addUser(u"Admin"_s, Passwords::hash(u"pw"_s), u"系统管理员"_s, true));
    QVERIFY(m_f->addUser(u"bob"_s, Passwords::hash(u"b"_s), u"普通用户"_s));
    QVERIFY(m_f->addUser(u"carol"_s, Passwords::hash(u"c"_s), u"超级用户"_s));
    m_editor = std::make_unique<TEditPowerForm>();
    m_window = std::make_unique<TPowerSetForm>();
    // The window is handed this editor and opens it for its new and edit buttons, as the modal
    // handlers below show.
    m_window->setEditor(m_editor.get());
}

void TestPermissions::cleanup()
{
    m_window.reset();
    m_editor.reset();
    m_f.reset();
}

bool TestPermissions::locateUser(const QString &name)
{
    // This moves the shared cursor to the row whose 用户名 equals name; the result tells whether such
    // a row was found.
    return m_f->dm().ADODataSet11->locate(u"用户名"_s, name);
}

// The grouped grid's row of a user, once the groups have been read.
QModelIndex TestPermissions::userIndex(const QString &name, const QString &column)
{
    // Waits until the grouped model has finished loading and has group rows. It then scans the
    // child rows under each group heading for the name in the cursor's 用户名 column and returns the
    // index in the requested column of that row, or an invalid index if the name is absent. The
    // grouped model's column numbers are taken to match the cursor's.
    GroupByModel *groups = m_window->cxGrid->groups();
    // QTRY_VERIFY returns from the function it sits in when it fails, which needs a void function,
    // so it is wrapped in a lambda that is called at once.
    [&] { QTRY_VERIFY(!groups->isLoading() && groups->rowCount() > 0); }();
    SharedCursor *users = m_f->dm().ADODataSet11;
    const int nameColumn = users->columnIndex(u"用户名"_s);
    for (int g = 0; g < groups->rowCount(); ++g) {
        const QModelIndex heading = groups->index(g, 0);
        for (int r = 0; r < groups->rowCount(heading); ++r) {
            if (groups->index(r, nameColumn, heading).data().toString() == name)
                return groups->index(r, users->columnIndex(column), heading);
        }
    }
    return {};
}

void TestPermissions::selectInGrid(const QString &name)
{
    const QModelIndex index = userIndex(name, u"用户名"_s);
    QVERIFY(index.isValid());
    // Making the row current in the tree moves the shared cursor to that user, which the next line
    // checks.
    m_window->cxGrid->tree()->setCurrentIndex(index);
    QCOMPARE(m_f->dm().ADODataSet11->value(u"用户名"_s).toString(), name);
}

void TestPermissions::gridGroupsByTypeDescending()
{
    m_window->show();
    QVERIFY(userIndex(u"Admin"_s, u"用户名"_s).isValid());
    GroupByModel *groups = m_window->cxGrid->groups();
    QStringList headings;
    for (int g = 0; g < groups->rowCount(); ++g)
        headings << groups->index(g, 0).data().toString().section(u'（', 0, 0);
    // Descending in Chinese order, as the type texts sort there.
    QCOMPARE(headings, (QStringList{u"用户类型：系统管理员"_s, u"用户类型：普通用户"_s,
                                    u"用户类型：超级用户"_s}));
    SharedCursor *users = m_f->dm().ADODataSet11;
    QCOMPARE(groups->headerData(users->columnIndex(u"查看日志"_s), Qt::Horizontal, Qt::DisplayRole)
                 .toString(),
             u"查看日志"_s);
    // The 用户类型 column is hidden because its values already appear in the group headings.
    QVERIFY(m_window->cxGrid->tree()->isColumnHidden(users->columnIndex(u"用户类型"_s)));
    // Permission flags show a check mark when set and empty text when not.
    QCOMPARE(userIndex(u"Admin"_s, u"查看日志"_s).data().toString(), u"✔"_s);
    QCOMPARE(userIndex(u"bob"_s, u"修改密码"_s).data().toString(), QString());
    saveScreenshot(m_window.get(), u"permission-window"_s);
    m_editor->show();
    saveScreenshot(m_editor.get(), u"user-editor"_s);
    // The editor was shown outside a modal run, so it is closed directly.
    m_editor->reject();
}

void TestPermissions::lastAdministratorRules_data()
{
    QTest::addColumn<bool>("secondAdministrator");
    QTest::newRow("one administrator") << false;
    QTest::newRow("two administrators") << true;
}

void TestPermissions::lastAdministratorRules()
{
    QFETCH(bool, secondAdministrator);
    // The second administrator, root, is stored with a null password.
    if (secondAdministrator)
        QVERIFY(m_f->addUser(u"root"_s, QVariant(), u"系统管理员"_s, true));
    m_window->show();
    selectInGrid(u"Admin"_s);
    // TestAdministrators is expected to be true when Admin is the only administrator and false
    // when root also exists.
    QCOMPARE(UserStore::TestAdministrators(m_f->dm()), !secondAdministrator);

    // The editor of the last administrator keeps type and flags as they are.
    UsersFixture::onNextModal([this](QWidget *w) {
        QCOMPARE(w, m_editor.get());
        QTest::mouseClick(m_editor->btnCancel, Qt::LeftButton);
    });
    QTest::mouseClick(m_window->btnEdit, Qt::LeftButton);
    QCOMPARE(m_editor->RzDBComboBox1->isEnabled(), secondAdministrator);
    QCOMPARE(m_editor->RzDBCheckBox[0]->isEnabled(), secondAdministrator);
    QCOMPARE(m_editor->lblNote->text(), secondAdministrator
                                            ? u"说明：您可以分配、管理各用户权限。"_s
                                            : u"说明：系统管理员拥有最高权限，无需更改。"_s);
    QVERIFY(m_editor->RzDBEdit1->isEnabled()); // the name can change all the same

    // The deletion question is answered Yes. With a single administrator, a second critical box
    // refuses the deletion and the row stays; with two, the row is deleted after the one question.
    m_f->boxes().answers << MbYes;
    QTest::mouseClick(m_window->btnDelete, Qt::LeftButton);
    QCOMPARE(m_f->boxes().shown.first().text, u"您确定要删除这个用户记录吗？"_s);
    QCOMPARE(m_f->boxes().shown.first().caption, u"询问"_s);
    const int left = m_f->scalar(u"SELECT count(*) FROM 用户 WHERE 用户名 = 'Admin'"_s).toInt();
    if (secondAdministrator) {
        QCOMPARE(m_f->boxes().shown.size(), 1);
        QCOMPARE(left, 0);
    } else {
        QCOMPARE(m_f->boxes().last().text, u"系统要求必须有一个“系统管理员”！删除操作被拒绝！"_s);
        QCOMPARE(m_f->boxes().last().icon, MessageIcon::Critical);
        QCOMPARE(left, 1);
    }

    // An ordinary user goes at once, after the question.
    m_f->boxes().shown.clear();
    selectInGrid(u"bob"_s);
    m_f->boxes().answers << MbNo;
    QTest::mouseClick(m_window->btnDelete, Qt::LeftButton);
    QCOMPARE(m_f->scalar(u"SELECT count(*) FROM 用户 WHERE 用户名 = 'bob'"_s).toInt(), 1);
    m_f->boxes().answers << MbYes;
    QTest::mouseClick(m_window->btnDelete, Qt::LeftButton);
    QCOMPARE(m_f->scalar(u"SELECT count(*) FROM 用户 WHERE 用户名 = 'bob'"_s).toInt(), 0);
}

void TestPermissions::userNameChecks_data()
{
    // Rows either rename Admin or type a name into a new row; an empty message means the name is
    // accepted. A rename that differs from the user's own name only in case is not a clash, while
    // another user's name or an empty name is refused with a warning.
    QTest::addColumn<bool>("newUser");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    const QString taken = u"您输入的用户名已存在，请选择其他的用户名！"_s;
    QTest::newRow("rename, other case") << false << u"admin"_s << QString();
    QTest::newRow("rename to another user") << false << u"bob"_s << taken;
    QTest::newRow("rename to a free name") << false << u"dave"_s << QString();
    QTest::newRow("rename to nothing") << false << QString() << u"对不起，用户名不能为空！"_s;
    QTest::newRow("new, taken") << true << u"carol"_s << taken;
    QTest::newRow("new, free") << true << u"erin"_s << QString();
}

void TestPermissions::userNameChecks()
{
    QFETCH(bool, newUser);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    SharedCursor *users = m_f->dm().ADODataSet11;
    if (newUser) {
        QVERIFY(users->append());
    } else {
        QVERIFY(locateUser(u"Admin"_s));
        QVERIFY(users->edit());
    }
    m_editor->show();
    const QString before = m_editor->RzDBEdit1->text();
    // The check runs on editingFinished, so the test sets focus and emits the signal itself after
    // setting the text.
    m_editor->RzDBEdit1->setFocus();
    m_editor->RzDBEdit1->setText(typed);
    emit m_editor->RzDBEdit1->editingFinished();
    if (message.isEmpty()) {
        QVERIFY(m_f->boxes().shown.isEmpty());
        QCOMPARE(users->value(u"用户名"_s).toString(), typed);
    } else {
        QCOMPARE(m_f->shownTexts(), QStringList{message});
        QCOMPARE(m_f->boxes().last().caption, u"警告"_s);
        QCOMPARE(m_editor->RzDBEdit1->text(), before); // the edit is undone
    }
    // The Yes answers the question asked when the editor closes a row that is still being edited
    // or appended.
    m_f->boxes().answers << MbYes;
    m_editor->reject();
}

void TestPermissions::newUserWithPermissionsAndPassword()
{
    m_window->show();
    UsersFixture::onNextModal([this](QWidget *) {
        QVERIFY(m_editor->edtPassword->isEnabled());
        QVERIFY(m_editor->RzDBComboBox1->isEnabled()); // a new row is never protected
        m_editor->RzDBEdit1->setText(u"dave"_s);
        emit m_editor->RzDBEdit1->editingFinished();
        // Index 2 of the type combo box gives the stored type 普通用户, as the query after the click
        // shows.
        m_editor->RzDBComboBox1->setCurrentIndex(2);
        m_editor->RzDBCheckBox[1]->setChecked(true); // 修改密码
        m_editor->RzDBCheckBox[5]->setChecked(true); // 查看日志
        m_editor->edtPassword->setText(u"first"_s);
        QTest::mouseClick(m_editor->btnSave, Qt::LeftButton);
    });
    QTest::mouseClick(m_window->btnNew, Qt::LeftButton);
    QVERIFY(m_f->boxes().shown.isEmpty());
    QCOMPARE(m_f->scalar(u"SELECT 用户类型 FROM 用户 WHERE 用户名 = 'dave'"_s).toString(),
             u"普通用户"_s);
    QVERIFY(locateUser(u"dave"_s));
    UserPermissions p;
    // SetUserPower reads the permission flags of the cursor's current row into p; only the two
    // boxes checked in the editor come out set.
    UserStore::SetUserPower(*m_f->dm().ADODataSet11, &p);
    QVERIFY(p.changePassword && p.viewLog);
    QVERIFY(!p.powerManage && !p.printReports && !p.exportData && !p.backupRestore);
    const QString stored = m_f->scalar(u"SELECT 密码 FROM 用户 WHERE 用户名 = 'dave'"_s).toString();
    QVERIFY(Passwords::verify(stored, u"first"_s));
    QVERIFY(userIndex(u"dave"_s, u"用户名"_s).isValid());
}

void TestPermissions::closingAnEditedUserAsks()
{
    QVERIFY(locateUser(u"bob"_s));
    // The editor is unprotected directly, so bob's type and flags can be edited without opening it
    // through the window.
    m_editor->setProtected(false);
    m_editor->show();
    // Checking a flag puts the shared cursor into Edit state; box 3 is the 导出数据 column checked at
    // the end.
    m_editor->RzDBCheckBox[3]->setChecked(true);
    QCOMPARE(m_f->dm().ADODataSet11->state(), SharedCursor::State::Edit);
    m_f->boxes().answers << MbNo;
    // Answering No to the discard question keeps the editor open. The later Yes closes it, returns
    // the cursor to Browse and leaves the database unchanged.
    m_editor->close();
    QVERIFY(m_editor->isVisible());
    QCOMPARE(m_f->boxes().last().text, u"您确定要放弃对用户权限的修改吗？"_s);
    m_f->boxes().answers << MbYes;
    m_editor->close();
    QVERIFY(!m_editor->isVisible());
    QCOMPARE(m_f->dm().ADODataSet11->state(), SharedCursor::State::Browse);
    QVERIFY(!m_f->scalar(u"SELECT 导出数据 FROM 用户 WHERE 用户名 = 'bob'"_s).toBool());

    // A new row that was not saved disappears.
    QVERIFY(m_f->dm().ADODataSet11->append());
    m_editor->show();
    m_f->boxes().answers << MbYes;
    m_editor->reject();
    QCOMPARE(m_f->dm().ADODataSet11->rowCount(), 3);
}

void TestPermissions::passwordChange()
{
    // The form takes the user name from this function, not from the cursor row, which is moved to
    // Admin to show that difference.
    TPasswordForm form([] { return u"bob"_s; });
    QVERIFY(locateUser(u"Admin"_s));
    form.show();
    QCOMPARE(form.edtUser->text(), u"bob"_s);
    form.OldPas->setText(u"wrong"_s);
    form.NewPas->setText(u"new"_s);
    form.NewPass->setText(u"new"_s);
    // A wrong old password keeps the form open and changes nothing.
    QTest::mouseClick(form.SaveButton, Qt::LeftButton);
    QCOMPARE(m_f->shownTexts(), QStringList{u"您输入的旧密码有误，请重新输入！"_s});
    QVERIFY(form.isVisible());

    form.OldPas->setText(u"b"_s);
    QTest::mouseClick(form.SaveButton, Qt::LeftButton);
    QCOMPARE(m_f->shownTexts().last(), u"密码修改成功！"_s);
    QCOMPARE(m_f->boxes().last().caption, u"信息"_s);
    QVERIFY(!form.isVisible());
    const QString stored = m_f->scalar(u"SELECT 密码 FROM 用户 WHERE 用户名 = 'bob'"_s).toString();
    QVERIFY(Passwords::isHash(stored));
    QVERIFY(Passwords::verify(stored, u"new"_s));

    // Reopened, the boxes are empty; an empty new password is accepted.
    form.show();
    // On reopening, all three fields are cleared; saving with both new-password fields empty
    // stores a hash that verifies against empty text.
    QVERIFY(form.OldPas->text().isEmpty() && form.NewPas->text().isEmpty() &&
            form.NewPass->text().isEmpty());
    form.OldPas->setText(u"new"_s);
    QTest::mouseClick(form.SaveButton, Qt::LeftButton);
    QVERIFY(Passwords::verify(
        m_f->scalar(u"SELECT 密码 FROM 用户 WHERE 用户名 = 'bob'"_s).toString(), QString()));
}

void TestPermissions::passwordRepeatMustMatch()
{
    TPasswordForm form([] { return u"bob"_s; });
    form.show();
    form.OldPas->setText(u"b"_s);
    form.NewPas->setText(u"first"_s);
    form.NewPass->setText(u"second"_s);
    // The mismatch is reported as soon as the repeat field finishes editing, before any click on
    // SaveButton.
    emit form.NewPass->editingFinished();
    const QStringList mismatch{u"您两次输入的新密码不一致，请重新输入！"_s};
    QCOMPARE(m_f->shownTexts(), mismatch);
    // "确定" compares again, says so and stores nothing.
    QTest::mouseClick(form.SaveButton, Qt::LeftButton);
    QCOMPARE(m_f->shownTexts(), mismatch + mismatch);
    const QString stored = u"SELECT 密码 FROM 用户 WHERE 用户名 = 'bob'"_s;
    QVERIFY(Passwords::verify(m_f->scalar(stored).toString(), u"b"_s));
    form.NewPass->setText(u"first"_s);
    QTest::mouseClick(form.SaveButton, Qt::LeftButton);
    QVERIFY(Passwords::verify(m_f->scalar(stored).toString(), u"first"_s));
}

void TestPermissions::logRowsDeletedBySelection()
{
    // This inserts five Log rows, user0 to user4, logged in on consecutive days from the 1st to
    // the 5th.
    for (int i = 0; i < 5; ++i)
        QVERIFY(m_f->exec(u"INSERT INTO Log (UserName, LoadDate) VALUES (?, ?)"_s,
                          {u"user%1"_s.arg(i), u"2026-12-0%1 08:00:00"_s.arg(i + 1)}));
    TLogForm form;
    form.show();
    QCOMPARE(form.cxGrid->model()->rowCount(), 5);
    // With no rows selected, the delete button asks nothing and deletes nothing.
    form.cxGrid->clearSelection();
    QTest::mouseClick(form.btnDelete, Qt::LeftButton);
    QVERIFY(m_f->boxes().shown.isEmpty()); // nothing selected: nothing happens

    QItemSelectionModel *selection = form.cxGrid->selectionModel();
    selection->clearSelection();
    // Whole rows 0, 2 and 4 are selected; the question gives the count 3, and the checks after it
    // find only the rows of user1 and user3 left.
    for (int row : {0, 2, 4})
        selection->select(form.cxGrid->model()->index(row, 0),
                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
    m_f->boxes().answers << MbYes;
    QTest::mouseClick(form.btnDelete, Qt::LeftButton);
    QCOMPARE(m_f->shownTexts(), QStringList{u"您确定要删除这 3 条登陆记录吗？"_s});
    QCOMPARE(m_f->boxes().last().caption, u"询问"_s);
    QCOMPARE(m_f->scalar(u"SELECT count(*) FROM Log"_s).toInt(), 2);
    QCOMPARE(
        m_f->scalar(
               u"SELECT count(*) FROM Log WHERE UserName LIKE 'user1%' OR UserName LIKE 'user3%'"_s)
            .toInt(),
        2);

    // This row is added behind the open window, so the grid shows it only after the F5 refresh.
    QVERIFY(m_f->exec(u"INSERT INTO Log (UserName) VALUES ('later')"_s));
    // F5 anywhere in the window, not only in the grid.
    QApplication::setActiveWindow(&form);
    form.btnDelete->setFocus();
    QTest::keyClick(form.btnDelete, Qt::Key_F5);
    QCOMPARE(form.cxGrid->model()->rowCount(), 3);
    saveScreenshot(&form, u"log-window"_s);
    QVERIFY(!form.btnPrint->isEnabled()); // until reports exist
}

QTEST_MAIN(TestPermissions)
#include "tst_permissions.moc"
