#include "app/mainform.h"
#include "app/singleinstance.h"
#include "app/welcomeform.h"
#include "common/messagerecorder.h"
#include "data/dm1.h"
#include "settings/settings.h"
#include "version.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    void lockIsHeldOnce();
    void secondCopyLeavesSilently();
    void splashShowsVersionAndClosesOnLeftClick();
    void mainWindowEndsTheProgramWithoutDatabase();
};

void TestStartup::lockIsHeldOnce()
{
    QTemporaryDir runtime;
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    SingleInstance first(u"ZAVO-test"_s);
    SingleInstance second(u"ZAVO-test"_s);
    QVERIFY(first.acquire());
    QVERIFY(!second.acquire());
}

void TestStartup::secondCopyLeavesSilently()
{
    QTemporaryDir work, runtime;
    QFile::setPermissions(runtime.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"XDG_RUNTIME_DIR"_s, runtime.path());
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);

    QProcess first;
    first.setProcessEnvironment(env);
    first.setWorkingDirectory(work.path());
    first.start(QString::fromUtf8(TAVREL_BINARY));
    QVERIFY(first.waitForStarted());
    // The first copy has its database once the vocabulary cache is written.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(work.filePath(u"ZAV.pfADTG"_s)), 20000);

    QProcess second;
    second.setProcessEnvironment(env);
    second.setWorkingDirectory(work.path());
    second.start(QString::fromUtf8(TAVREL_BINARY));
    QVERIFY(second.waitForFinished(10000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(second.readAllStandardOutput(), QByteArray());
    QCOMPARE(second.readAllStandardError(), QByteArray());
    QCOMPARE(first.state(), QProcess::Running);

    first.terminate();
    if (!first.waitForFinished(5000))
        first.kill();
}

void TestStartup::splashShowsVersionAndClosesOnLeftClick()
{
    TWelcomeForm splash;
    QCOMPARE(splash.windowTitle(), u"启动窗口"_s);
    QCOMPARE(splash.size(), QSize(577, 377));
    QCOMPARE(splash.Ver->text(), u"版本号："_s + QString::fromLatin1(TAVREL_VERSION));
    QCOMPARE(splash.Ver->text().section(u'：', 1).split(u'.').size(), 4);
    QVERIFY(!splash.CopyRight->text().isEmpty());
    QCOMPARE(splash.CopyRight->geometry().right() + 1, 569);

    splash.show();
    QVERIFY(QTest::qWaitForWindowExposed(&splash));
    QTest::mouseClick(splash.Image1, Qt::RightButton);
    QVERIFY(splash.isVisible());
    QTest::mouseClick(splash.Image1, Qt::LeftButton);
    QVERIFY(!splash.isVisible());
    // It survives closing and can be shown again as the About box.
    splash.show();
    QVERIFY(splash.isVisible());
}

void TestStartup::mainWindowEndsTheProgramWithoutDatabase()
{
    QTemporaryDir dir;
    setSettingsFilePath(dir.filePath(u"tavrel.ini"_s));
    DbConnectFailed = true;
    TMainForm form;
    QSignalSpy aborted(&form, &TMainForm::startupAborted);
    form.show();
    QTRY_COMPARE(aborted.count(), 1);
    QVERIFY(!form.isVisible());
    DbConnectFailed = false;
}

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
