/*
 * Drives the backup window TBackUpForm and the compaction window TCompressDataForm with clicks and
 * keys. They run over a UsersFixture that opens the data module DM1. The fixture records every
 * message box in boxes() and answers them from a scripted list. init() points the backup window at
 * a temporary folder before showing it. The tests check the list rows (file name, type, size), the
 * files on disk, the client rows seen through DM1's shared cursor and the dataReopened signal.
 * replacedButNotOpenedAgain calls ReplaceData::run directly with its own step.
 */
#include "common/screenshots.h"
#include "common/sqlhelpers.h"
#include "common/usersfixture.h"
#include "maintenance/backupform.h"
#include "maintenance/compressdataform.h"
#include "maintenance/maintenancejobs.h"
#include "maintenance/replacedata.h"
#include "settings/settings.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

using namespace Qt::StringLiterals;

// The backup and compaction windows driven as a user does, on the data
// module the program runs on.
class TestBackupForm : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void backupFollowsTheOptions_data();
    void backupFollowsTheOptions();
    void backupCancelledWithEscape();
    void restoreFromTheWindow();
    void restoreAnsweredNoChangesNothing();
    void vanishedFiles();
    void deleteThatFailsKeepsTheRow();
    void badBackupAndOtherWorkstation();
    void compaction();
    void replacedButNotOpenedAgain();

private:
    // Column 0 holds the file name, 1 the type and 2 the size, as the tests read them.
    QStringList rows(int column = 0) const;
    QStringList clients();
    void setClients(const QStringList &names);
    void selectRow(const QString &name);

    std::unique_ptr<UsersFixture> m_f;
    std::unique_ptr<QTemporaryDir> m_backups;
    std::unique_ptr<TBackUpForm> m_form;
};

void TestBackupForm::initTestCase()
{
    if (const QString why = TestDatabase::unavailableReason(); !why.isEmpty())
        QSKIP(qPrintable(why));
}

void TestBackupForm::init()
{
    m_f = std::make_unique<UsersFixture>();
    QVERIFY(m_f->ready());
    m_backups = std::make_unique<QTemporaryDir>();
    m_form = std::make_unique<TBackUpForm>();
    m_form->setBackupFolder(m_backups->path());
    m_form->show();
}

void TestBackupForm::cleanup()
{
    m_form.reset();
    m_f.reset();
    m_backups.reset();
}

QStringList TestBackupForm::rows(int column) const
{
    QStringList texts;
    for (int i = 0; i < m_form->ListView1->topLevelItemCount(); ++i)
        texts << m_form->ListView1->topLevelItem(i)->text(column);
    return texts;
}

// Reads DM1's shared cursor rather than a new query, so it shows what the program itself sees;
// sorted before it is returned.
QStringList TestBackupForm::clients()
{
    QStringList names;
    SharedCursor *c = DM1->ADODataSet1;
    for (int i = 0; i < c->rowCount(); ++i)
        names << c->valueAt(i, u"CoName"_s).toString();
    names.sort();
    return names;
}

void TestBackupForm::setClients(const QStringList &names)
{
    QVERIFY(m_f->exec(u"DELETE FROM ClientData"_s));
    for (const QString &name : names)
        QVERIFY(m_f->exec(u"INSERT INTO ClientData (ID, CoName) VALUES (?, ?)"_s, {name, name}));
    // The requery is needed because clients() reads the cursor, which would otherwise still show
    // the old rows.
    QVERIFY(DM1->ADODataSet1->requery());
}

void TestBackupForm::selectRow(const QString &name)
{
    const QList<QTreeWidgetItem *> found = m_form->ListView1->findItems(name, Qt::MatchExactly, 0);
    QVERIFY(!found.isEmpty());
    // Fails the test when no row has exactly this name; the buttons act on the current item.
    m_form->ListView1->setCurrentItem(found.first());
}

void TestBackupForm::backupFollowsTheOptions_data()
{
    QTest::addColumn<QString>("compress");
    QTest::addColumn<QString>("type");
    QTest::newRow("compressed") << u"1"_s << u"压缩文档"_s;
    QTest::newRow("plain") << u"0"_s << u"备份文档"_s;
}

void TestBackupForm::backupFollowsTheOptions()
{
    QFETCH(QString, compress);
    QFETCH(QString, type);
    QVERIFY(writeSetting(Setting::BackUp, compress));
    m_form->hide();
    // The window reads the compression setting when it is shown, so hiding and showing it again
    // picks up the value just written.
    m_form->show(); // the options are taken when the window shows
    QTest::mouseClick(m_form->btnBackup, Qt::LeftButton);
    QCOMPARE(m_f->boxes().last().text, u"数据库维护操作成功！"_s);
    QCOMPARE(m_f->boxes().last().icon, MessageIcon::Information);
    QCOMPARE(rows(1), QStringList{type});
    QVERIFY(rows(2).first().endsWith(u" KB"_s));
    // Exactly one file was made, and it is the one listed.
    QCOMPARE(QDir(m_backups->path()).entryList(QDir::Files), QStringList{rows().first()});
    saveScreenshot(m_form.get(), u"backup-window"_s);
}

void TestBackupForm::backupCancelledWithEscape()
{
    if (TestDatabase::isPostgres())
        QSKIP("the server's dump is one step");
    // Large enough that the copy is still under way when Esc comes.
    QVERIFY(m_f->exec(u"CREATE TABLE Filler (Data blob)"_s));
    // 25000 rows of 4000 random bytes is about 100000000 bytes. The randomblob call is also why
    // this test is for the file database only.
    QVERIFY(m_f->exec(
        u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 25000) "
        "INSERT INTO Filler SELECT randomblob(4000) FROM n"_s));
    QVERIFY(writeSetting(Setting::BackUp, u"0"_s));
    bool waitShown = false;
    // A zero timer fires inside the event loop of the modal wait window that the click below
    // opens. It presses Esc only if that window is the active modal one.
    QTimer::singleShot(0, [&] {
        QWidget *wait = QApplication::activeModalWidget();
        waitShown = wait && wait->objectName() == u"WaitForm"_s;
        if (waitShown)
            QTest::keyClick(wait, Qt::Key_Escape);
    });
    QTest::mouseClick(m_form->btnBackup, Qt::LeftButton);
    QVERIFY(waitShown);
    QVERIFY2(m_f->boxes().last().text.contains(u"取消"_s), qPrintable(m_f->boxes().last().text));
    QVERIFY(rows().isEmpty());
    // The cancelled backup left no row and no file, hidden ones included.
    QCOMPARE(QDir(m_backups->path()).entryList(QDir::Files | QDir::Hidden), QStringList{});
}

void TestBackupForm::restoreFromTheWindow()
{
    setClients({u"甲"_s, u"乙"_s});
    QTest::mouseClick(m_form->btnBackup, Qt::LeftButton);
    setClients({u"丙"_s});
    QSignalSpy reopened(DM1, &TDM1::dataReopened);
    selectRow(rows().first());
    // Yes answers the overwrite question, so the restore goes ahead.
    m_f->boxes().answers = {MbYes};
    QTest::mouseClick(m_form->btnRestore, Qt::LeftButton);
    const QList<MessageRequest> &shown = m_f->boxes().shown;
    // The second-to-last box is the overwrite question and the last box is the success message.
    QCOMPARE(shown[shown.size() - 2].caption, u"提醒"_s);
    QCOMPARE(shown[shown.size() - 2].text,
             u"还原Tavrel数据时，将导致现有数据被覆盖，您确定要还原吗？"_s);
    QCOMPARE(shown.last().text, u"数据库维护操作成功！"_s);
    QCOMPARE(reopened.count(), 1);
    // The shared cursors are open again on the restored data.
    QVERIFY(DM1->ADODataSet1->isOpen());
    QVERIFY(DM1->ADOSort->isOpen());
    QCOMPARE(clients(), (QStringList{u"乙"_s, u"甲"_s}));
    // The connection is still writable after the restore.
    QVERIFY(m_f->exec(u"INSERT INTO ClientData (ID, CoName) VALUES ('x', '丁')"_s));
    if (TestDatabase::isPostgres()) {
        // The database put aside was dropped.
        const QString old = DM1->database().link().catalog.toLower() + u"\\_old\\_%"_s;
        QCOMPARE(
            m_f->scalar(u"SELECT count(*) FROM pg_database WHERE datname LIKE ?"_s, {old}).toInt(),
            0);
    }
}

void TestBackupForm::restoreAnsweredNoChangesNothing()
{
    setClients({u"甲"_s});
    QTest::mouseClick(m_form->btnBackup, Qt::LeftButton);
    setClients({u"乙"_s});
    selectRow(rows().first());
    m_f->boxes().answers = {MbNo};
    const qsizetype before = m_f->boxes().shown.size();
    QTest::mouseClick(m_form->btnRestore, Qt::LeftButton);
    // Answering No shows nothing after the question itself.
    QCOMPARE(m_f->boxes().shown.size(), before + 1);
    QCOMPARE(clients(), QStringList{u"乙"_s});
}

void TestBackupForm::vanishedFiles()
{
    // Two backups are made, then both files are deleted behind the window's back.
    QTest::mouseClick(m_form->btnBackup, Qt::LeftButton);
    QTest::mouseClick(m_form->btnBackup, Qt::LeftButton);
    QCOMPARE(rows().size(), 2);
    const QStringList names = rows();
    for (const QString &name : names)
        QVERIFY(QFile::remove(m_backups->filePath(name)));

    // Delete: the row goes; the only box is the question.
    selectRow(names[0]);
    const qsizetype before = m_f->boxes().shown.size();
    m_f->boxes().answers = {MbYes};
    QTest::mouseClick(m_form->btnDelete, Qt::LeftButton);
    QCOMPARE(m_f->boxes().shown.size(), before + 1);
    QCOMPARE(m_f->boxes().last().caption, u"询问"_s);
    QCOMPARE(rows(), QStringList{names[1]});

    // Restore: said before anything changes, and the list is read again.
    selectRow(names[1]);
    QTest::mouseClick(m_form->btnRestore, Qt::LeftButton);
    QCOMPARE(m_f->boxes().last().text, u"您所选择的数据库备份文件不存在，请选择其他备份文件！"_s);
    QVERIFY(rows().isEmpty());

    // F5 reads the folder again.
    QFile(m_backups->filePath(u"x.Zbk"_s)).open(QIODevice::WriteOnly);
    // The window must be active for the F5 key to reach it from the focused button.
    QApplication::setActiveWindow(m_form.get());
    m_form->btnExit->setFocus();
    QTest::keyClick(m_form->btnExit, Qt::Key_F5);
    QCOMPARE(rows(), QStringList{u"x.Zbk"_s});
}

void TestBackupForm::deleteThatFailsKeepsTheRow()
{
    QTest::mouseClick(m_form->btnBackup, Qt::LeftButton);
    const QString name = rows().first();
    // Something that cannot be deleted as a file took the backup's name.
    QVERIFY(QFile::remove(m_backups->filePath(name)));
    // A folder with content under the backup's name, so deleting it as a file fails.
    QVERIFY(QDir().mkpath(m_backups->filePath(name + u"/inside"_s)));
    selectRow(name);
    m_f->boxes().answers = {MbYes};
    QTest::mouseClick(m_form->btnDelete, Qt::LeftButton);
    QCOMPARE(m_f->boxes().last().caption, u"错误"_s);
    QVERIFY2(m_f->boxes().last().text.contains(name), qPrintable(m_f->boxes().last().text));
    // The failed delete keeps the row in the list.
    QCOMPARE(rows(), QStringList{name});
}

void TestBackupForm::badBackupAndOtherWorkstation()
{
    setClients({u"甲"_s});
    QTest::mouseClick(m_form->btnBackup, Qt::LeftButton);
    const QString good = rows().first();
    QFile bad(m_backups->filePath(u"bad.Zbk"_s));
    QVERIFY(bad.open(QIODevice::WriteOnly));
    bad.write("rubbish");
    bad.close();
    // The list is read again so that the junk file appears in it.
    m_form->UpdateList();
    setClients({u"乙"_s});

    selectRow(u"bad.Zbk"_s);
    m_f->boxes().answers = {MbYes};
    QTest::mouseClick(m_form->btnRestore, Qt::LeftButton);
    QCOMPARE(m_f->boxes().last().icon, MessageIcon::Critical);
    QVERIFY(m_f->boxes().last().text.startsWith(u"数据库维护操作失败，请稍候再试！"_s));
    QVERIFY(m_f->boxes().last().text.contains(u"现有数据没有改变"_s));
    // Requeried before the check, so the rows come from the database and not from the cursor's old
    // buffer.
    QVERIFY(DM1->ADODataSet1->requery());
    QCOMPARE(clients(), QStringList{u"乙"_s});

    Database other(u"other-workstation"_s);
    QString error;
    // A second Database on the same link and working folder, never creating one, stands for
    // another workstation.
    QVERIFY(
        other.open(DM1->database().link(), DM1->workingFolder(), Database::Create::Never, &error));
    selectRow(good);
    m_f->boxes().answers = {MbYes};
    QTest::mouseClick(m_form->btnRestore, Qt::LeftButton);
    QVERIFY2(m_f->boxes().last().text.contains(u"工作站"_s), qPrintable(m_f->boxes().last().text));
    QCOMPARE(clients(), QStringList{u"乙"_s});
}

void TestBackupForm::compaction()
{
    TCompressDataForm form;
    form.show();
    setClients({u"甲"_s, u"乙"_s});
    QTest::mouseClick(form.btnCompress, Qt::LeftButton);
    // On the server compaction cannot find its source and reports that; the rest of the test is
    // for the file database only.
    if (TestDatabase::isPostgres()) {
        QCOMPARE(m_f->boxes().last().text, u"无法获得数据库来源，压缩数据库失败。"_s);
        return;
    }
    QCOMPARE(m_f->boxes().last().text, u"数据库压缩成功！"_s);
    // Success closes the window and leaves the shared cursor open on the data.
    QVERIFY(!form.isVisible());
    QVERIFY(DM1->ADODataSet1->isOpen());
    QCOMPARE(clients(), (QStringList{u"乙"_s, u"甲"_s}));

    // With another workstation on the file: refused, data in place.
    Database other(u"other-workstation"_s);
    QString error;
    QVERIFY(
        other.open(DM1->database().link(), DM1->workingFolder(), Database::Create::Never, &error));
    form.show();
    QTest::mouseClick(form.btnCompress, Qt::LeftButton);
    // Said as what it is, not as a damaged file.
    QCOMPARE(m_f->boxes().last().caption, u"提示"_s);
    QVERIFY(m_f->boxes().last().text.contains(u"工作站"_s));
    QVERIFY2(!m_f->boxes().last().text.contains(u"损坏"_s), qPrintable(m_f->boxes().last().text));
    QVERIFY(DM1->ADODataSet1->isOpen());
    QCOMPARE(clients(), (QStringList{u"乙"_s, u"甲"_s}));
}

void TestBackupForm::replacedButNotOpenedAgain()
{
    setClients({u"甲"_s});
    QTest::mouseClick(m_form->btnBackup, Qt::LeftButton);
    const QString backup = m_backups->filePath(rows().first());
    setClients({u"乙"_s});
    // The connection file turns unreadable while the backup is read.
    const QString udl =
        QDir(DM1->workingFolder()).absoluteFilePath(QString::fromLatin1(DataLink::FileName));
    QFile file(udl);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray content = file.readAll();
    file.close();
    // The custom step deletes the connection file and then prepares the restore. The data are
    // replaced, but the data module cannot be opened again.
    const Maintenance::Result result = ReplaceData::run(
        m_form.get(), [&](const Maintenance::Source &source, Maintenance::Replacement *replacement,
                          const Maintenance::Progress &progress) {
            QFile::remove(udl);
            return Maintenance::prepareRestore(source, backup, replacement, progress);
        });
    QVERIFY(!result.ok);
    QVERIFY(result.replacedNotReopened);
    // The message must say that the data were already replaced and give the missing file's path.
    QVERIFY2(result.message.contains(u"已经替换"_s) && result.message.contains(udl),
             qPrintable(result.message));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();
    // With the connection file written back, the data module opens on the restored data holding 甲.
    QVERIFY(DM1->Opendata());
    QCOMPARE(clients(), QStringList{u"甲"_s});
}

QTEST_MAIN(TestBackupForm)
#include "tst_backupform.moc"
