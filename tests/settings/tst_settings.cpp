#include "common/messagerecorder.h"
#include "settings/autorun.h"
#include "settings/settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class TestSettings : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void defaultsWithoutFile_data();
    void defaultsWithoutFile();
    void truthValues_data();
    void truthValues();
    void numbersFallBackToDefault();
    void writesKeepTheRestOfTheFile();
    void valuesRoundTrip_data();
    void valuesRoundTrip();
    void fileBesideEachProgram();
    void unwritableFileIsReported();
    void autostartEntry();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString file(const QString &name) const { return m_dir->filePath(name); }
};

void TestSettings::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    setSettingsFilePath(file(u"tavrel.ini"_s));
}

void TestSettings::cleanup()
{
    setSettingsFilePath({});
    m_dir.reset();
}

void TestSettings::defaultsWithoutFile_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    const SettingKey keys[] = {
        Setting::BackUp,          Setting::BackUpLevel,        Setting::WeekStart,
        Setting::TermDays,        Setting::Information,        Setting::PhoneAddress,
        Setting::PhoneChanel,     Setting::CallInAlarm,        Setting::CallInBackImg,
        Setting::CallInShowVisit, Setting::CallInTipAutoClose, Setting::AutoRun,
        Setting::ShowCal,         Setting::MiniShow,           Setting::MaxWindow,
        Setting::WindowLeft,      Setting::WindowTop,          Setting::WindowWidth,
        Setting::WindowHeight};
    const QStringList expected{u"1"_s,  u"3"_s, u"0"_s,  u"7"_s,   u"0"_s,  u"127.0.0.1"_s, u"0"_s,
                               u"0"_s,  u"0"_s, u"-1"_s, u"10"_s,  u"-1"_s, u"-1"_s,        u"0"_s,
                               u"-1"_s, u"0"_s, u"0"_s,  u"800"_s, u"600"_s};
    for (int i = 0; i < int(std::size(keys)); ++i) {
        const QString section = QString::fromUtf16(keys[i].section);
        const QString key = QString::fromUtf16(keys[i].key);
        QTest::addRow("%s/%s", qPrintable(section), qPrintable(key))
            << section << key << expected[i];
    }
}

void TestSettings::defaultsWithoutFile()
{
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QCOMPARE(ReadIniString(section, key, value), value);
    QVERIFY(!QFile::exists(settingsFilePath()));
    QCOMPARE(readSetting(Setting::PhoneAddress), u"127.0.0.1"_s);
    QCOMPARE(readIntSetting(Setting::CallInTipAutoClose), 10);
    QVERIFY(readBoolSetting(Setting::ShowCal));
    QVERIFY(!readBoolSetting(Setting::MiniShow));
}

void TestSettings::truthValues_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("value");
    QTest::newRow("-1") << u"-1"_s << true;
    QTest::newRow("0") << u"0"_s << false;
    QTest::newRow("1") << u"1"_s << true;
    QTest::newRow("any number") << u"42"_s << true;
    QTest::newRow("True") << u"True"_s << true;
    QTest::newRow("TRUE") << u"TRUE"_s << true;
    QTest::newRow("false") << u"false"_s << false;
    QTest::newRow("FaLsE") << u"FaLsE"_s << false;
    QTest::newRow("blanks") << u" -1 "_s << true;
    // Values that do not parse fall back to the key's default ("-1" here).
    QTest::newRow("word") << u"yes"_s << true;
    QTest::newRow("empty") << QString() << true;
}

void TestSettings::truthValues()
{
    QFETCH(QString, stored);
    QVERIFY(WriteIniString(u"Run"_s, u"ShowCal"_s, stored));
    QTEST(readBoolSetting(Setting::ShowCal), "value");
}

void TestSettings::numbersFallBackToDefault()
{
    QVERIFY(WriteIniString(u"WindowsState"_s, u"Width"_s, u"wide"_s));
    QCOMPARE(readIntSetting(Setting::WindowWidth), 800);
    QVERIFY(writeIntSetting(Setting::WindowWidth, 1234));
    QCOMPARE(readIntSetting(Setting::WindowWidth), 1234);
}

void TestSettings::writesKeepTheRestOfTheFile()
{
    QFile f(settingsFilePath());
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("; kept\r\n[Phone]\r\nAddress=10.1.1.1\r\nChanel=2\r\n\r\n[Other]\r\nx=1\r\n");
    f.close();
    QCOMPARE(ReadIniString(u"phone"_s, u"ADDRESS"_s, QString()), u"10.1.1.1"_s);
    QVERIFY(WriteIniString(u"Phone"_s, u"Address"_s, u"电话服务器"_s));
    QVERIFY(WriteIniString(u"Phone"_s, u"New"_s, u"n"_s));
    QVERIFY(WriteIniString(u"CallIn"_s, u"Alarm"_s, u"1"_s));
    QCOMPARE(readSetting(Setting::PhoneAddress), u"电话服务器"_s);
    QCOMPARE(readIntSetting(Setting::PhoneChanel), 2);
    QCOMPARE(ReadIniString(u"Phone"_s, u"New"_s, QString()), u"n"_s);
    QCOMPARE(ReadIniString(u"Other"_s, u"x"_s, QString()), u"1"_s);
    QCOMPARE(readIntSetting(Setting::CallInAlarm), 1);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    QVERIFY(text.startsWith(u"; kept\n[Phone]\nAddress=电话服务器\nChanel=2\nNew=n\n"_s));
    QCOMPARE(text.count(u"[Phone]"_s), 1);
}

void TestSettings::valuesRoundTrip_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("line"); // as it stands in the file
    QTest::newRow("plain") << u"10.0.0.5"_s << u"Address=10.0.0.5"_s;
    QTest::newRow("empty") << QString() << u"Address="_s;
    QTest::newRow("inner blanks") << u"a b"_s << u"Address=a b"_s;
    QTest::newRow("separators") << u"a=b;c[d]"_s << u"Address=a=b;c[d]"_s;
    QTest::newRow("backslash, bare") << u"C:\\new"_s << u"Address=C:\\new"_s;
    QTest::newRow("blanks at both ends") << u"  电话 "_s << u"Address=\"  电话 \""_s;
    QTest::newRow("tab at the end") << u"x\t"_s << u"Address=\"x\t\""_s;
    QTest::newRow("line break") << u"one\ntwo"_s << u"Address=\"one\\ntwo\""_s;
    QTest::newRow("windows line break and backslash")
        << u"a\\n\r\n"_s << u"Address=\"a\\\\n\\r\\n\""_s;
    QTest::newRow("enclosed in quotes") << u"\"x\""_s << u"Address=\"\"x\"\""_s;
    QTest::newRow("lone quote") << u"\""_s << u"Address=\"\"\""_s;
    QTest::newRow("quote at the end only") << u"x\""_s << u"Address=x\""_s;
}

void TestSettings::valuesRoundTrip()
{
    QFETCH(QString, value);
    QFETCH(QString, line);
    QVERIFY(WriteIniString(u"Phone"_s, u"Address"_s, value));
    QVERIFY(WriteIniString(u"Phone"_s, u"Chanel"_s, u"3"_s));
    QCOMPARE(readSetting(Setting::PhoneAddress), value);
    QCOMPARE(readIntSetting(Setting::PhoneChanel), 3); // the next line is still a line of its own
    QFile f(settingsFilePath());
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(f.readAll()), u"[Phone]\n"_s + line + u"\nChanel=3\n"_s);
}

void TestSettings::fileBesideEachProgram()
{
    const QString x = file(u"X"_s), y = file(u"Y"_s);
    QCOMPARE(settingsFilePathFor(x), x + u".ini"_s);
    QCOMPARE(settingsFilePathFor(y), y + u".ini"_s);
    QCOMPARE(settingsFilePathFor(file(u"tavrel.bin"_s)), file(u"tavrel.bin.ini"_s));
    // A folder the user cannot write: the same name in the user's configuration folder.
    qputenv("XDG_CONFIG_HOME", file(u"config"_s).toLocal8Bit());
    QCOMPARE(settingsFilePathFor(u"/nonexistent/tavrel/X"_s), file(u"config/Tavrel/X.ini"_s));
    qunsetenv("XDG_CONFIG_HOME");
}

void TestSettings::unwritableFileIsReported()
{
    MessageRecorder boxes;
    setSettingsFilePath(u"/proc/tavrel-test/tavrel.ini"_s);
    QVERIFY(!writeBoolSetting(Setting::MiniShow, true));
    QCOMPARE(boxes.shown.size(), 1);
    QCOMPARE(boxes.last().text, u"Unable to write to /proc/tavrel-test/tavrel.ini"_s);
    QCOMPARE(boxes.last().icon, MessageIcon::Critical);
    QCOMPARE(readSetting(Setting::MiniShow), u"0"_s);
}

void TestSettings::autostartEntry()
{
    MessageRecorder boxes;
    qputenv("XDG_CONFIG_HOME", file(u"config"_s).toLocal8Bit());
    const QString entry = file(u"config/autostart/Tavrel.desktop"_s);
    QCOMPARE(autostartEntryPath(), entry);
    SetAutoRun(true);
    QFile f(entry);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    QVERIFY(text.contains(u"Exec="_s +
                          QDir(QCoreApplication::applicationDirPath()).filePath(u"tavrel"_s)));
    QVERIFY(text.contains(u"Name=Tavrel"_s));
    f.close();
    SetAutoRun(false);
    QVERIFY(!QFile::exists(entry));
    SetAutoRun(false); // nothing to remove: no complaint

    qputenv("XDG_CONFIG_HOME", "/proc/tavrel-test");
    SetAutoRun(true);
    QVERIFY(boxes.shown.isEmpty());
    qunsetenv("XDG_CONFIG_HOME");
}

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
