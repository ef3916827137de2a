#pragma once

#include "users/usersession.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The login window "系统登录". A user picks a name and types the password;
// three wrong passwords close the window. When no user exists yet it asks
// for the first system administrator instead.
class TLoadForm : public QDialog
{
    Q_OBJECT

public:
    // The login fills session; it belongs to the main window.
    explicit TLoadForm(UserSession *session, QWidget *parent = nullptr);

    bool isFirstRun() const { return m_firstRun; }
    int LoginAttempt = 1;

    QComboBox *RzComboBox1;  // user names
    QLineEdit *RzEdit1;      // password
    QLineEdit *edtAdminName; // first run: the administrator's name
    QLineEdit *edtConfirm;   // first run: the password again
    QCheckBox *checkMiniShow;
    QPushButton *btnOK;
    QPushButton *btnCancel;
    QLabel *Ver;
    QLabel *lblTitle;

signals:
    // After a successful login, with the user's name.
    void loggedIn(const QString &userName);

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void prepare();
    void btnOKClick();
    bool createFirstAdministrator(QString *name);
    void succeed(const QString &name);
    int box(const QString &caption, const QString &text, int icon);

    UserSession *m_session;
    bool m_firstRun = false;
    QWidget *m_userRow, *m_adminRow, *m_confirmRow;
};

extern TLoadForm *LoadForm;
