#pragma once

#include "widgets/recordeditor.h"

class DateBox;
class MemoEdit;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTimeEdit;
class RecordNavigator;

// The visit editor "客户拜访、会面记录": the current row of the client's
// visit cursor. Opened for a call, its caption names the call's number.
class TCallatForm : public RecordEditor
{
    Q_OBJECT

public:
    static inline const QString Caption = QStringLiteral("客户拜访、会面记录");

    explicit TCallatForm(QWidget *parent = nullptr);

    // The number of the call the editor is opened for; the caption names it
    // until the editor closes, which forgets it.
    void setCallerNumber(const QString &number);
    QString CallerNumber() const { return m_callerNumber; }

    QLineEdit *RzDBEdit1, *RzDBEdit2, *RzDBEdit3;
    QComboBox *RzDBComboBox1, *RzDBLookupComboBox1;
    DateBox *cxDBDateEdit1;
    QTimeEdit *RzDBDateTimeEdit1;
    MemoEdit *RzDBMemo1;
    RecordNavigator *RzDBNavigator1;
    QPushButton *RzBitBtn1, *RzBitBtn2;

public slots:
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;
    bool checkBeforeSave() override;
    void afterSaved() override;
    void saveFailed() override;

private:
    void updateCaption();
    void fillContacts();

    QString m_callerNumber;
    bool m_saveFailed = false;
};

extern TCallatForm *CallatForm;
