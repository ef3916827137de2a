#include "common/messagerecorder.h"
#include "settings/autorun.h"
#include "settings/optionform.h"
#include "settings/settings.h"
#include "widgets/choicegroup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class TestOptionForm : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void showsDefaultsAndTheFirstTab();
    void saveWritesEveryKey();
    void exitDiscardsChanges();
    void alertChoiceEnablesPopupControls();
    void storedValuesOutsideTheBoxes();
    void termDaysKeepAnyStoredNumber_data();
    void termDaysKeepAnyStoredNumber();
    void failedWriteStopsTheSave();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TOptionForm> m_form;
    std::unique_ptr<MessageRecorder> m_boxes;
};

void TestOptionForm::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    qputenv("XDG_CONFIG_HOME", m_dir->filePath(u"config"_s).toLocal8Bit());
    setSettingsFilePath(m_dir->filePath(u"tavrel.ini"_s));
    m_boxes = std::make_unique<MessageRecorder>();
    m_form = std::make_unique<TOptionForm>();
}

void TestOptionForm::cleanup()
{
    m_form.reset();
    m_boxes.reset();
    setSettingsFilePath({});
    qunsetenv("XDG_CONFIG_HOME");
    m_dir.reset();
}

void TestOptionForm::showsDefaultsAndTheFirstTab()
{
    // Until the dialog is opened its store holds the built-in defaults.
    QVERIFY(m_form->compressBackup());
    QCOMPARE(m_form->compressionLevel(), 3);
    QCOMPARE(m_form->upcomingDays(), 7);

    m_form->PageControl->setCurrentIndex(4);
    m_form->show();
    QCOMPARE(m_form->windowTitle(), u"系统设置"_s);
    QCOMPARE(m_form->PageControl->currentIndex(), 0);
    QCOMPARE(m_form->PageControl->count(), 6);
    QCOMPARE(m_form->BackUpSet->index(), 1);
    QCOMPARE(m_form->Mode->currentText(), u"标准"_s);
    QCOMPARE(m_form->SetWeek->index(), 0);
    QCOMPARE(m_form->RzSpinEdit1->value(), 7);
    QCOMPARE(m_form->Information->index(), 0);
    QCOMPARE(m_form->txtServerIp->text(), u"127.0.0.1"_s);
    QCOMPARE(m_form->txtChanel->value(), 0);
    QCOMPARE(m_form->comCallInAlarm->currentIndex(), 0);
    QCOMPARE(m_form->comCallInImg->currentIndex(), 0);
    QCOMPARE(m_form->txtAutoClose->value(), 10);
    QVERIFY(m_form->checkShowVisit->isChecked());
    QVERIFY(!m_form->checkShowVisit->isVisible());
    QVERIFY(m_form->checkAutorun->isChecked());
    QVERIFY(m_form->checkRunCal->isChecked());
    QVERIFY(!QFile::exists(settingsFilePath()));
}

void TestOptionForm::saveWritesEveryKey()
{
    int reloaded = 0;
    m_form->LoadCallInSettings = [&reloaded] { ++reloaded; };
    m_form->show();
    m_form->BackUpSet->setIndex(0);
    m_form->Mode->setCurrentIndex(5);
    m_form->SetWeek->setIndex(1);
    m_form->RzSpinEdit1->setValue(30);
    m_form->Information->setIndex(1);
    m_form->txtServerIp->setText(u"192.0.2.7"_s);
    m_form->txtChanel->setValue(3);
    m_form->comCallInAlarm->setCurrentIndex(1);
    m_form->comCallInImg->setCurrentIndex(1);
    m_form->txtAutoClose->setValue(25);
    m_form->checkAutorun->setChecked(false);
    m_form->checkRunCal->setChecked(false);
    QTest::mouseClick(m_form->btnSave, Qt::LeftButton);
    QVERIFY(!m_form->isVisible());
    QCOMPARE(reloaded, 1);

    QCOMPARE(readSetting(Setting::BackUp), u"0"_s);
    QCOMPARE(readSetting(Setting::BackUpLevel), u"5"_s);
    QCOMPARE(readSetting(Setting::WeekStart), u"1"_s);
    QCOMPARE(readSetting(Setting::TermDays), u"30"_s);
    QCOMPARE(readSetting(Setting::Information), u"1"_s);
    QCOMPARE(readSetting(Setting::PhoneAddress), u"192.0.2.7"_s);
    QCOMPARE(readSetting(Setting::PhoneChanel), u"3"_s);
    QCOMPARE(readSetting(Setting::CallInAlarm), u"1"_s);
    QCOMPARE(readSetting(Setting::CallInBackImg), u"1"_s);
    QCOMPARE(readSetting(Setting::CallInShowVisit), u"-1"_s);
    QCOMPARE(readSetting(Setting::CallInTipAutoClose), u"25"_s);
    QCOMPARE(readSetting(Setting::AutoRun), u"0"_s);
    QCOMPARE(readSetting(Setting::ShowCal), u"0"_s);
    QVERIFY(!QFile::exists(autostartEntryPath()));
    QVERIFY(!m_form->compressBackup());
    QCOMPARE(m_form->upcomingDays(), 30);

    m_form->show();
    m_form->checkAutorun->setChecked(true);
    QTest::mouseClick(m_form->btnSave, Qt::LeftButton);
    QCOMPARE(readSetting(Setting::AutoRun), u"-1"_s);
    QVERIFY(QFile::exists(autostartEntryPath()));
}

void TestOptionForm::exitDiscardsChanges()
{
    QVERIFY(writeSetting(Setting::PhoneAddress, u"10.0.0.9"_s));
    QFile file(settingsFilePath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();

    m_form->show();
    QCOMPARE(m_form->txtServerIp->text(), u"10.0.0.9"_s);
    m_form->txtServerIp->setText(u"changed"_s);
    m_form->RzSpinEdit1->setValue(99);
    QTest::mouseClick(m_form->btnExit, Qt::LeftButton);
    QVERIFY(!m_form->isVisible());
    QCOMPARE(m_form->txtServerIp->text(), u"10.0.0.9"_s);
    QCOMPARE(m_form->upcomingDays(), 7);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), before);
}

void TestOptionForm::alertChoiceEnablesPopupControls()
{
    m_form->show();
    m_form->comCallInAlarm->setCurrentIndex(1);
    QVERIFY(!m_form->comCallInImg->isEnabled());
    QVERIFY(!m_form->txtAutoClose->isEnabled());
    QVERIFY(!m_form->lblAutoClose->isEnabled());
    m_form->txtAutoClose->setValue(40);
    QTest::mouseClick(m_form->btnSave, Qt::LeftButton);
    QCOMPARE(readSetting(Setting::CallInTipAutoClose), u"40"_s); // saved all the same
    m_form->show();
    QVERIFY(!m_form->txtAutoClose->isEnabled());
    m_form->comCallInAlarm->setCurrentIndex(0);
    QVERIFY(m_form->comCallInImg->isEnabled() && m_form->txtAutoClose->isEnabled());
}

void TestOptionForm::storedValuesOutsideTheBoxes()
{
    QVERIFY(writeSetting(Setting::CallInTipAutoClose, u"5"_s));
    QVERIFY(writeSetting(Setting::BackUp, u"0"_s));
    QVERIFY(m_form->compressBackup()); // not before the dialog was opened once
    m_form->show();
    QCOMPARE(m_form->txtAutoClose->value(), 10);
    QVERIFY(!m_form->compressBackup());
    m_form->reject();
    QCOMPARE(readSetting(Setting::CallInTipAutoClose), u"5"_s);
}

void TestOptionForm::termDaysKeepAnyStoredNumber_data()
{
    QTest::addColumn<QString>("stored");
    QTest::newRow("ten years and more") << u"5000"_s;
    QTest::newRow("largest") << u"2147483647"_s;
}

void TestOptionForm::termDaysKeepAnyStoredNumber()
{
    QFETCH(QString, stored);
    QVERIFY(writeSetting(Setting::TermDays, stored));
    m_form->show();
    QCOMPARE(QString::number(m_form->RzSpinEdit1->value()), stored);
    QTest::mouseClick(m_form->btnSave, Qt::LeftButton);
    QCOMPARE(readSetting(Setting::TermDays), stored);
    QCOMPARE(QString::number(m_form->upcomingDays()), stored);
}

void TestOptionForm::failedWriteStopsTheSave()
{
    m_form->show();
    setSettingsFilePath(u"/proc/tavrel-test/tavrel.ini"_s);
    QTest::mouseClick(m_form->btnSave, Qt::LeftButton);
    QCOMPARE(m_boxes->shown.size(), 1); // one error, not one per key
    QCOMPARE(m_boxes->last().text, u"Unable to write to /proc/tavrel-test/tavrel.ini"_s);
    QVERIFY(m_form->isVisible());
}

QTEST_MAIN(TestOptionForm)
#include "tst_optionform.moc"
