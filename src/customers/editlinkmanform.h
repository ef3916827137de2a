#pragma once

#include "widgets/recordeditor.h"

class DateBox;
class MemoEdit;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class RecordNavigator;

// The contact editor "编辑客户联系人": the current row of the client's
// contact cursor.
class TEditLinkmanForm : public RecordEditor
{
    Q_OBJECT

public:
    explicit TEditLinkmanForm(QWidget *parent = nullptr);

    QLineEdit *RzDBEdit1, *RzDBEdit2, *RzDBEdit3, *RzDBEdit4, *RzDBEdit5, *RzDBEdit6, *RzDBEdit7,
        *RzDBEdit8;
    QCheckBox *RzDBCheckBox1;
    QComboBox *RzDBComboBox1, *RzDBComboBox2;
    DateBox *cxDBDateEdit1;
    MemoEdit *RzDBMemo1;
    RecordNavigator *RzDBNavigator1;
    QPushButton *RzBitBtn2, *RzBitBtn1;

protected:
    void showEvent(QShowEvent *event) override;
    void afterSaved() override;
};

extern TEditLinkmanForm *EditLinkmanForm;
