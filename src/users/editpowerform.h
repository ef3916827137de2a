#pragma once

#include "widgets/recordeditor.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class RecordNavigator;

// The user editor "编辑权限", bound to the current row of the shared users
// cursor. The last system administrator's type and flags are read-only.
class TEditPowerForm : public RecordEditor
{
    Q_OBJECT

public:
    explicit TEditPowerForm(QWidget *parent = nullptr);

    // protect makes type and flags read-only.
    void setProtected(bool protect);

    QLineEdit *RzDBEdit1;
    QComboBox *RzDBComboBox1;
    QCheckBox *RzDBCheckBox[6];
    QLineEdit *edtPassword; // a new user's first password
    QLabel *lblNote;
    RecordNavigator *navigator;
    QPushButton *btnSave;
    QPushButton *btnCancel;

protected:
    void showEvent(QShowEvent *event) override;
    bool checkBeforeSave() override;
    void afterSaved() override;

private:
    bool nameLeft();
};

extern TEditPowerForm *EditPowerForm;
