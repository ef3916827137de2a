#pragma once

#include <QDialog>

#include <functional>

class ChoiceGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;

// The options dialog "系统设置": edits the user-facing settings. Created once
// and kept; its controls are filled from the settings file whenever it is
// shown and again whenever it closes, and other windows read three of them.
class TOptionForm : public QDialog
{
    Q_OBJECT

public:
    explicit TOptionForm(QWidget *parent = nullptr);

    void LoadSet();
    // False when a write failed; the writes after it were not made.
    bool SaveSet();

    // The controls other windows read instead of the file.
    bool compressBackup() const;
    int compressionLevel() const;
    int upcomingDays() const;

    // Runs after a successful save (the main window's popup settings).
    std::function<void()> LoadCallInSettings;

    QTabWidget *PageControl;
    ChoiceGroup *BackUpSet;
    QComboBox *Mode;
    ChoiceGroup *SetWeek;
    QSpinBox *RzSpinEdit1;
    ChoiceGroup *Information;
    QCheckBox *checkAutorun;
    QCheckBox *checkRunCal;
    QLineEdit *txtServerIp;
    QSpinBox *txtChanel;
    QComboBox *comCallInAlarm;
    QComboBox *comCallInImg;
    QSpinBox *txtAutoClose;
    QLabel *lblAutoClose;
    QCheckBox *checkShowVisit;
    QPushButton *btnSave;
    QPushButton *btnExit;

public slots:
    void comCallInAlarmChange();
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void saveClicked();
    QWidget *backupPage();
    QWidget *datePage();
    QWidget *termPage();
    QWidget *reminderPage();
    QWidget *startupPage();
    QWidget *callerIdPage();
};

extern TOptionForm *OptionForm;
