#pragma once

#include "widgets/recordeditor.h"

class DateBox;
class MemoEdit;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTimeEdit;

// The appointment editor "客户预约" on the current row of the client's
// appointments: save with the reminder the scheduler shows, and the
// conversion of a finished appointment into a visit record.
class TEditBespeakForm : public RecordEditor
{
    Q_OBJECT

public:
    explicit TEditBespeakForm(QWidget *parent = nullptr);

    // "转化为会面记录": false when refused, declined or failed (said why).
    bool convertToVisit();

    // Opens the visit editor on the visit a conversion made.
    std::function<void()> openVisitEditor;

    QLineEdit *RzDBEdit1, *RzDBEdit2, *RzDBEdit3;
    QComboBox *RzDBComboBox1, *RzDBLookupComboBox1;
    DateBox *cxDBDateEdit1, *cxDBDateEdit2;
    QTimeEdit *cxDBTimeEdit1, *cxDBTimeEdit2;
    MemoEdit *RzDBMemo1;
    QPushButton *RzBitBtn3, *RzBitBtn1, *RzBitBtn2;

protected:
    void showEvent(QShowEvent *event) override;
    bool checkBeforeSave() override;
    void afterSaved() override;

private:
    // The start and end are a date box and a time box each.
    void showTimes();
    void timeTouched();
    QDateTime startShown() const;
    QDateTime finishShown() const;

    bool m_showing = false;
};

extern TEditBespeakForm *EditBespeakForm;

// The subject of the visit an appointment becomes: its subject after the
// first "】" ("【客户预约】洽谈合同" → "洽谈合同"), or the whole subject when
// it has no "】".
QString visitSubject(const QString &caption);
