#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class SharedCursor;

// The user editor "编辑权限", bound to the current row of the shared users
// cursor. The last system administrator's type and flags are read-only.
class TEditPowerForm : public QDialog
{
    Q_OBJECT

public:
    explicit TEditPowerForm(QWidget *parent = nullptr);

    // Binds to the users cursor's current row; protect makes type and flags read-only.
    void setProtected(bool protect);

    QLineEdit *RzDBEdit1;
    QComboBox *RzDBComboBox1;
    QCheckBox *RzDBCheckBox[6];
    QLineEdit *edtPassword; // a new user's first password
    QLabel *lblNote;
    QToolButton *navFirst, *navPrior, *navNext, *navLast;
    QPushButton *btnSave;
    QPushButton *btnCancel;

    static const QStringList PermissionColumns;

public slots:
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    SharedCursor *users() const;
    void loadRow();
    bool nameLeft();
    void save();
    bool confirmDiscard();

    bool m_loading = false;
    bool m_checkingName = false;
    bool m_saved = false;
};

extern TEditPowerForm *EditPowerForm;
