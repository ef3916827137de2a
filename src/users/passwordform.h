#pragma once

#include <QDialog>

#include <functional>

class QLineEdit;
class QPushButton;

// The change-password dialog "更改用户密码" for the logged-in user.
class TPasswordForm : public QDialog
{
    Q_OBJECT

public:
    // currentUser names the logged-in user when the dialog is shown.
    explicit TPasswordForm(std::function<QString()> currentUser, QWidget *parent = nullptr);

    QLineEdit *edtUser;
    QLineEdit *OldPas;
    QLineEdit *NewPas;
    QLineEdit *NewPass;
    QPushButton *SaveButton;
    QPushButton *btnCancel;

public slots:
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool locateUser();
    void repeatLeft();
    void showMismatch();
    void SaveButtonClick();

    std::function<QString()> m_currentUser;
    bool m_checking = false;
    bool m_saidForSave = false; // the repeat box said it while "确定" was pressed
};

extern TPasswordForm *PasswordForm;
