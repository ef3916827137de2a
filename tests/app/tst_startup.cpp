#include "app/appicons.h"
#include "app/commandline.h"
#include "app/helpdocument.h"
#include "app/mainform.h"
#include "app/qttranslation.h"
#include "app/singleinstance.h"
#include "app/welcomeform.h"
#include "common/messagerecorder.h"
#include "common/screenshots.h"
#include "data/dm1.h"
#include "settings/settings.h"
#include "version.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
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
    void standardButtonsInChinese();
    void applicationIconInEverySize();
    void helpBesideTheProgramOrInstalled();
    void commandLine_data();
    void commandLine();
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

void TestStartup::standardButtonsInChinese()
{
    QVERIFY(installQtTranslation(*qApp));
    QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QCOMPARE(buttons.button(QDialogButtonBox::Ok)->text(), u"确定"_s);
    QCOMPARE(buttons.button(QDialogButtonBox::Cancel)->text(), u"取消"_s);
    QMessageBox box(QMessageBox::Question, u"询问"_s, u"?"_s, QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(box.button(QMessageBox::Yes)->text(), u"是(&Y)"_s);
    QCOMPARE(box.button(QMessageBox::No)->text(), u"否(&N)"_s);
    box.setText(u"您确定要退出当前系统吗？"_s);
    saveScreenshot(&box, u"message-box"_s);
}

void TestStartup::applicationIconInEverySize()
{
    const QIcon icon = AppIcons::application();
    for (int size : {16, 32, 48, 64, 128, 256})
        QCOMPARE(icon.pixmap(QSize(size, size)).size(), QSize(size, size));
    QCOMPARE(icon.availableSizes().size(), 6);
    // The toolbar pictures and the tray's frames come from the resources too.
    for (int tool = 0; tool <= int(AppIcons::Tool::Exit); ++tool)
        QCOMPARE(AppIcons::tool(AppIcons::Tool(tool)).availableSizes().size(), 2);
    for (int frame = 0; frame < AppIcons::RingFrames; ++frame)
        QCOMPARE(AppIcons::phone(frame).availableSizes().size(), 3);
}

void TestStartup::helpBesideTheProgramOrInstalled()
{
    QTemporaryDir prefix;
    QDir root(prefix.path());
    const QString program = root.filePath(u"bin"_s);
    QVERIFY(root.mkpath(u"bin"_s));
    QCOMPARE(findHelpDocument(program), QString());

    auto page = [&root](const QString &folder) {
        QVERIFY(root.mkpath(folder));
        QFile file(root.filePath(folder + u"/index.html"_s));
        QVERIFY(file.open(QIODevice::WriteOnly));
    };
    page(u"share/tavrel/help"_s); // installed
    QCOMPARE(findHelpDocument(program), root.filePath(u"share/tavrel/help/index.html"_s));
    page(u"bin/help"_s); // the build tree: beside the program comes first
    QCOMPARE(findHelpDocument(program), root.filePath(u"bin/help/index.html"_s));
}

void TestStartup::commandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("folder"); // under the temporary home; "-" for an error
    QTest::newRow("none") << QStringList{} << QString();
    QTest::newRow("data folder") << QStringList{u"--data-folder"_s} << u"data/Tavrel"_s;
    QTest::newRow("working folder")
        << QStringList{u"--working-folder"_s, u"work/here"_s} << u"work/here"_s;
    QTest::newRow("both") << QStringList{u"--data-folder"_s, u"--working-folder"_s, u"x"_s}
                          << u"-"_s;
    QTest::newRow("unknown option") << QStringList{u"--workdir"_s} << u"-"_s;
    QTest::newRow("stray argument") << QStringList{u"elsewhere"_s} << u"-"_s;
    QTest::newRow("working folder without its name")
        << QStringList{u"--working-folder"_s} << u"-"_s;
}

void TestStartup::commandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, folder);
    QTemporaryDir home;
    const QString started = QDir::currentPath();
    QVERIFY(QDir::setCurrent(home.path()));
    qputenv("XDG_DATA_HOME", home.filePath(u"data"_s).toLocal8Bit());
    QCoreApplication::setApplicationName(u"Tavrel"_s);

    const CommandLine options = CommandLine::parse(QStringList{u"tavrel"_s} + arguments);
    if (folder == u"-"_s) {
        QVERIFY(!options.error.isEmpty());
    } else {
        QVERIFY2(options.error.isEmpty(), qPrintable(options.error));
        const QString expected = folder.isEmpty() ? QString() : home.filePath(folder);
        QCOMPARE(options.workingFolder, expected);
        // The folder is made when missing and becomes the working folder.
        QVERIFY(options.apply());
        QCOMPARE(QDir::currentPath(), folder.isEmpty() ? home.path() : expected);
    }
    QVERIFY(QDir::setCurrent(started));
    qunsetenv("XDG_DATA_HOME");
}

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
