#include "mainform.h"

#include "dm1.h"
#include "mainactions.h"
#include "messagebox.h"
#include "settings.h"
#include "userstore.h"

#include <QAction>
#include <QCloseEvent>
#include <QDialog>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QTimer>

using namespace Qt::StringLiterals;

TMainForm *MainForm = nullptr;

TMainForm::TMainForm(QWidget *parent)
    : QMainWindow(parent)
    , m_mdiArea(new QMdiArea(this))
    , m_actions(new MainActions(this))
{
    setObjectName(u"MainForm"_s);
    setWindowTitle(u"Tavrel"_s);
    setMinimumSize(900, 600);
    m_mdiArea->setObjectName(u"mdiArea"_s);
    m_mdiArea->setBackground(QColor(0x3a, 0x6e, 0xa5));
    setCentralWidget(m_mdiArea);

    std::tie(m_modulesMenu, m_windowsMenu) = m_actions->buildMenus(menuBar());
    for (QAction *a : m_actions->windowActions()) {
        a->setEnabled(false); // until its window exists
        connect(a, &QAction::triggered, this, [this, a] { ShowWindows(a->data().toInt()); });
    }
    for (QAction *a : m_actions->reportActions())
        a->setEnabled(false);
    m_actions->Help->setEnabled(false);
    connect(m_actions->FileExit1, &QAction::triggered, this, &QWidget::close);
    connect(m_actions->Logout, &QAction::triggered, this, &TMainForm::logoutUser);
    connect(m_actions->Cascade, &QAction::triggered, m_mdiArea, &QMdiArea::cascadeSubWindows);
    connect(m_actions->TileVertical, &QAction::triggered, m_mdiArea, &QMdiArea::tileSubWindows);
    connect(m_actions->TileHorizontal, &QAction::triggered, m_mdiArea, &QMdiArea::tileSubWindows);
    connect(m_actions->MinimizeAll, &QAction::triggered, this, [this] {
        for (QMdiSubWindow *w : m_mdiArea->subWindowList())
            w->showMinimized();
    });

    statusBar()->setObjectName(u"RzStatusBar1"_s);
    RzStatusPane2 = new QLabel;
    RzStatusPane2->setObjectName(u"RzStatusPane2"_s);
    RzStatusPane2->setFixedWidth(135);
    statusBar()->addPermanentWidget(RzStatusPane2);
    restorePlacement();
}

TMainForm::~TMainForm()
{
    savePlacement();
}

void TMainForm::registerDialog(int tag, QDialog *dialog)
{
    m_dialogs.insert(tag, dialog);
    if (QAction *a = m_actions->forTag(tag))
        a->setEnabled(true);
}

void TMainForm::ShowWindows(int tag)
{
    if (QDialog *dialog = m_dialogs.value(tag))
        dialog->exec();
}

void TMainForm::LoadPower()
{
    const UserPermissions &p = m_session.permissions;
    auto apply = [this](QAction *action, bool allowed) {
        const int tag = action->data().toInt();
        const bool built = m_dialogs.contains(tag) && !m_actions->reportActions().contains(action);
        action->setEnabled(allowed && built);
    };
    apply(m_actions->PowerChange, p.powerManage);
    apply(m_actions->ChangePassword, p.changePassword);
    apply(m_actions->SystemLog, p.viewLog);
    apply(m_actions->BackUpdata, p.backupRestore);
    apply(m_actions->Option, p.backupRestore);
    apply(m_actions->LogReport, p.viewLog);
}

void TMainForm::applyProvider()
{
    // The embedded database can be compacted; a server database cannot.
    if (DM1)
        m_actions->Compress->setVisible(DM1->isFileDatabase());
}

void TMainForm::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        // After the window is on screen, so that the login shows in front of it.
        QTimer::singleShot(0, this, &TMainForm::FormShow);
    }
}

void TMainForm::abortStartup()
{
    m_askBeforeClosing = false;
    hide();
    emit startupAborted();
}

bool TMainForm::runLogin()
{
    if (m_login)
        m_login->exec();
    return m_session.LoggedIn;
}

void TMainForm::FormShow()
{
    if (DbConnectFailed) {
        abortStartup(); // the data module has said why
        return;
    }
    applyProvider();
    if (!runLogin()) {
        abortStartup();
        return;
    }
    RzStatusPane2->setText(u"用户："_s + m_session.CurrentUser);
    if (DM1)
        DM1->setCurrentUserName(m_session.CurrentUser);
    LoadPower();
}

void TMainForm::logoutUser()
{
    if (DM1 && m_session.LoggedIn)
        UserStore::UserExitDate(*DM1, m_session);
    m_session = UserSession();
    m_mdiArea->closeAllSubWindows();
    RzStatusPane2->clear();
    LoadPower();
    if (!runLogin()) {
        m_askBeforeClosing = false;
        close();
        emit startupAborted();
        return;
    }
    RzStatusPane2->setText(u"用户："_s + m_session.CurrentUser);
    if (DM1)
        DM1->setCurrentUserName(m_session.CurrentUser);
    LoadPower();
}

void TMainForm::closeEvent(QCloseEvent *event)
{
    if (m_askBeforeClosing && MessageBoxes::show(u"询问"_s, u"您确定要退出当前系统吗？"_s,
                                                 MessageIcon::Question, {MbYes, MbNo}) != MbYes) {
        event->ignore();
        return;
    }
    if (DM1 && m_session.LoggedIn) {
        UserStore::UserExitDate(*DM1, m_session);
        m_session.LoggedIn = false; // stamped once
    }
    event->accept();
}

void TMainForm::restorePlacement()
{
    if (readIntSetting(Setting::MaxWindow) == 1) {
        setWindowState(windowState() | Qt::WindowMaximized);
        return;
    }
    setGeometry(readIntSetting(Setting::WindowLeft), readIntSetting(Setting::WindowTop),
                qMax(readIntSetting(Setting::WindowWidth), minimumWidth()),
                qMax(readIntSetting(Setting::WindowHeight), minimumHeight()));
}

void TMainForm::savePlacement()
{
    if (!m_shown)
        return;
    const QRect normal = isMaximized() ? normalGeometry() : geometry();
    writeIntSetting(Setting::WindowLeft, normal.left()) &&
        writeIntSetting(Setting::WindowTop, normal.top()) &&
        writeIntSetting(Setting::WindowWidth, normal.width()) &&
        writeIntSetting(Setting::WindowHeight, normal.height()) &&
        writeSetting(Setting::MaxWindow, isMaximized() ? u"1"_s : u"0"_s);
}
