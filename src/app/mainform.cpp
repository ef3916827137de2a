#include "mainform.h"

#include "app/appicons.h"
#include "app/edgetuckaway.h"
#include "app/helpdocument.h"
#include "app/mainactions.h"
#include "app/mainstatusbar.h"
#include "app/mdibackground.h"
#include "app/traycontrol.h"
#include "app/welcomeform.h"
#include "base/clock.h"
#include "base/desktopshell.h"
#include "base/messagebox.h"
#include "data/dm1.h"
#include "data/reminderqueries.h"
#include "reports/printreport.h"
#include "sales/salestatistic.h"
#include "settings/settings.h"
#include "telephony/callhandler.h"
#include "telephony/callinform.h"
#include "telephony/tmncocx.h"
#include "users/userstore.h"
#include "widgets/blinkinglabel.h"
#include "widgets/dialling.h"
#include "widgets/groupbar.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLCDNumber>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

using namespace Qt::StringLiterals;

TMainForm *MainForm = nullptr;

TMainForm::TMainForm(QWidget *parent)
    : QMainWindow(parent)
    , m_background(new MdiBackground)
    , m_actions(new MainActions(this))
    , m_popups(new CallInPopups(this))
    , m_calls(new CallHandler(m_popups, this))
{
    setObjectName(u"MainForm"_s);
    setWindowTitle(u"Tavrel"_s);
    setWindowIcon(AppIcons::application());
    setMinimumSize(900, 600);

    std::tie(m_modulesMenu, m_windowsMenu) = m_actions->buildMenus(menuBar());
    menuBar()->setObjectName(u"MainMenu1"_s);
    for (QAction *a : m_actions->windowActions()) {
        a->setEnabled(false); // until its window exists
        connect(a, &QAction::triggered, this, [this, a] { ShowWindows(a->data().toInt()); });
    }
    for (QAction *a : m_actions->reportActions()) {
        a->setEnabled(false); // until a user logged in
        connect(a, &QAction::triggered, this, [this, a] { PrintReport(a->data().toInt()); });
    }
    connect(m_actions->FileExit1, &QAction::triggered, this, &QWidget::close);
    connect(m_actions->Logout, &QAction::triggered, this, &TMainForm::logoutUser);
    connect(m_actions->Help, &QAction::triggered, this, &TMainForm::openHelp);
    connect(m_actions->HelpAbout1, &QAction::triggered, this, &TMainForm::showAbout);

    buildToolbar();
    buildNavigation();

    m_background->loadPicture(QCoreApplication::applicationDirPath());
    QMdiArea *mdi = m_background;
    m_windows = new WindowRegistry(mdi, this);
    connect(m_windows, &WindowRegistry::registered, this, [this](WindowTag tag) {
        if (QAction *a = m_actions->forTag(tag))
            a->setEnabled(true);
        LoadPower(); // the protected ones wait for a user with the right
    });
    connect(m_actions->Cascade, &QAction::triggered, mdi, &QMdiArea::cascadeSubWindows);
    connect(m_actions->TileVertical, &QAction::triggered, this,
            [this] { tileChildren(Qt::Horizontal); });
    connect(m_actions->TileHorizontal, &QAction::triggered, this,
            [this] { tileChildren(Qt::Vertical); });
    connect(m_actions->MinimizeAll, &QAction::triggered, this, [mdi] {
        for (QMdiSubWindow *w : mdi->subWindowList())
            w->showMinimized();
    });

    splitter = new QSplitter(Qt::Horizontal);
    splitter->setObjectName(u"RzSizePanel1"_s);
    splitter->setHandleWidth(7);
    splitter->addWidget(RzGroupBar1);
    splitter->addWidget(m_background);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({192, 800});
    splitter->setCollapsible(1, false);
    setCentralWidget(splitter);

    statusPanes = new MainStatusBar(statusBar());
    statusBar()->setObjectName(u"RzStatusBar1"_s);
    statusBar()->setSizeGripEnabled(true);
    RzStatusPane2 = statusPanes->RzStatusPane2;

    tray = new TrayControl(this, m_actions->FileExit1);
    ActiveSession::set(&m_session);
    tuckAway = new EdgeTuckAway(this);
    setUpCalls();
    restorePlacement();
}

TMainForm::~TMainForm()
{
    savePlacement();
    if (ActiveSession::get() == &m_session)
        ActiveSession::set(nullptr);
    Dialling::instance().setDialer({});
    Dialling::instance().setAvailable(false);
}

void TMainForm::StatProductSell()
{
    recountProductSales();
}

QMdiArea *TMainForm::mdiArea() const
{
    return m_background;
}

void TMainForm::buildToolbar()
{
    RzToolbar1 = addToolBar(u"RzToolbar1"_s);
    RzToolbar1->setObjectName(u"RzToolbar1"_s);
    RzToolbar1->setMovable(false);
    RzToolbar1->setFixedHeight(44);
    RzToolbar1->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    RzToolbar1->setIconSize(QSize(20, 20));
    RzToolbar1->setStyleSheet(u"QToolBar { spacing: 0px; padding: 0px; }"_s);
    auto button = [](const QString &name, const QString &text, const QString &hint,
                     AppIcons::Tool picture) {
        auto *b = new QToolButton;
        b->setObjectName(name);
        b->setText(text);
        b->setToolTip(hint);
        b->setStatusTip(hint);
        b->setIcon(AppIcons::tool(picture));
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setFixedSize(60, 40);
        b->setAutoRaise(true);
        return b;
    };
    auto spacer = [this] {
        auto *s = new QWidget;
        s->setFixedWidth(6);
        RzToolbar1->addWidget(s);
    };
    RzToolButton1 =
        button(u"RzToolButton1"_s, u"导航"_s, u"显示/隐藏功能导航"_s, AppIcons::Tool::Navigation);
    RzToolButton2 = button(u"RzToolButton2"_s, QString(), QString(), AppIcons::Tool::Schedule);
    m_actions->WorkScheduler->setIcon(AppIcons::tool(AppIcons::Tool::Schedule));
    RzToolButton2->setDefaultAction(m_actions->WorkScheduler);
    RzToolButton4 = button(u"RzToolButton4"_s, u"刷新"_s, u"刷新数据"_s, AppIcons::Tool::Refresh);
    RzToolButton5 = button(u"RzToolButton5"_s, u"查询"_s, u"查询资料"_s, AppIcons::Tool::Search);
    RzToolButton5->setEnabled(false); // until the search window exists
    RzToolButton6 = button(u"RzToolButton6"_s, u"退出"_s, u"退出系统"_s, AppIcons::Tool::Exit);
    m_navigationButtonAction = RzToolbar1->addWidget(RzToolButton1);
    RzToolbar1->addWidget(RzToolButton2);
    spacer();
    RzToolbar1->addWidget(RzToolButton4);
    RzToolbar1->addWidget(RzToolButton5);
    spacer();
    RzToolbar1->addWidget(RzToolButton6);
    spacer();

    panelLed = new QWidget;
    panelLed->setObjectName(u"panelLed"_s);
    panelLed->setStyleSheet(u"#panelLed { background: black; border-radius: 3px; }"_s);
    lbState = new BlinkingLabel(u"空闲"_s, panelLed);
    lbState->setObjectName(u"lbState"_s);
    lbState->setFixedWidth(111);
    ledNumber = new QLCDNumber(panelLed);
    ledNumber->setObjectName(u"ledNumber"_s);
    ledNumber->setDigitCount(16);
    ledNumber->setSegmentStyle(QLCDNumber::Flat);
    ledNumber->setFrameShape(QFrame::NoFrame);
    ledNumber->setStyleSheet(u"color: #3cff5a;"_s);
    ledNumber->display(QString());
    auto *led = new QHBoxLayout(panelLed);
    led->setContentsMargins(4, 2, 4, 2);
    led->addWidget(lbState);
    led->addWidget(ledNumber, 1);
    panelLed->setFixedHeight(38);
    m_panelLedAction = RzToolbar1->addWidget(panelLed);

    connect(RzToolButton1, &QToolButton::clicked, this, &TMainForm::toggleNavigation);
    connect(RzToolButton4, &QToolButton::clicked, this, &TMainForm::refreshData);
    connect(RzToolButton5, &QToolButton::clicked, this, [this] {
        if (m_search)
            m_search->exec();
    });
    connect(RzToolButton6, &QToolButton::clicked, m_actions->FileExit1, &QAction::trigger);
}

void TMainForm::buildNavigation()
{
    RzGroupBar1 = new GroupBar;
    RzGroupBar1->setObjectName(u"RzGroupBar1"_s);
    RzGroupBar1->setMinimumWidth(150);
    RzGroup6 = RzGroupBar1->addGroup(u"RzGroup6"_s, u"生日提醒"_s);
    connect(RzGroup6, &NavigationGroup::itemClicked, this, [this](int tag) {
        if (tag > 0)
            OClickBirthday(tag);
    });
    const MainActions &a = *m_actions;
    const QList<std::tuple<QString, QString, QList<QAction *>>> groups{
        {u"RzGroup3"_s, u"客户资料"_s, {a.ClientList, a.LinkManList}},
        {u"RzGroup7"_s, u"行动管理"_s, {a.Bespeak, a.Visit}},
        {u"RzGroup4"_s, u"产品管理"_s, {a.Reserve, a.SellList}},
        {u"RzGroup2"_s, u"用户管理"_s, {a.PowerChange, a.ChangePassword}},
        {u"RzGroup1"_s, u"系统设置"_s, {a.SystemLog, a.Area, a.Option}},
        {u"RzGroup5"_s, u"系统维护"_s, {a.Sort, a.Compress, a.BackUpdata}},
    };
    for (const auto &[name, caption, actions] : groups) {
        NavigationGroup *group = RzGroupBar1->addGroup(name, caption);
        for (QAction *action : actions)
            group->addAction(action);
    }
}

void TMainForm::setSearchDialog(QDialog *search)
{
    m_search = search;
    RzToolButton5->setEnabled(search != nullptr);
}

void TMainForm::ShowWindows(int tag)
{
    m_windows->setCompactMode(m_session.CompactMode);
    m_windows->show(tag);
}

QWidget *TMainForm::ShowChildWindow(const QString &className, const WindowFactory &create)
{
    m_windows->setCompactMode(m_session.CompactMode);
    return m_windows->showChildWindow(className, create);
}

void TMainForm::LoadPower()
{
    const UserPermissions &p = m_session.permissions;
    auto apply = [this](QAction *action, bool allowed) {
        const int tag = action->data().toInt();
        action->setEnabled(allowed && m_windows->isRegistered(tag));
    };
    apply(m_actions->PowerChange, p.powerManage);
    apply(m_actions->ChangePassword, p.changePassword);
    apply(m_actions->SystemLog, p.viewLog);
    apply(m_actions->BackUpdata, p.backupRestore);
    apply(m_actions->Option, p.backupRestore);
    // Every report prints for every user, apart from the log's.
    for (QAction *a : m_actions->reportActions())
        a->setEnabled(a != m_actions->LogReport || p.viewLog);
}

ReportPreview *TMainForm::PrintReport(int number)
{
    return DM1 ? PrintReports::PrintReport(*DM1, number, this) : nullptr;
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
    if (afterLogin()) {
        startSessionWindows();
        ConnectPhoneServer();
        LoadCallInSettings();
    }
    emit startupFinished();
}

void TMainForm::startSessionWindows()
{
    if (readBoolSetting(Setting::ShowCal) && !m_session.CompactMode &&
        m_actions->WorkScheduler->isEnabled())
        m_actions->WorkScheduler->trigger();
    if (m_session.CompactMode)
        applyCompactMode();
    else
        leaveCompactMode();
}

bool TMainForm::afterLogin()
{
    RzStatusPane2->setText(u"用户："_s + m_session.CurrentUser);
    LoadPower();
    if (!DM1)
        return true;
    DM1->setCurrentUserName(m_session.CurrentUser);
    if (ReminderQueries::openTodaysLists(*DM1, m_session.CurrentUser, Clock::today()))
        return true;
    // The rest of the start-up work is not done; the error goes to the standard box.
    MessageBoxes::show(u"Tavrel"_s, DM1->ADODataSet9->lastError(), MessageIcon::Critical);
    return false;
}

void TMainForm::reopenUserLists()
{
    if (DM1 && m_session.LoggedIn)
        ReminderQueries::openTodaysLists(*DM1, m_session.CurrentUser, Clock::today());
}

void TMainForm::tileChildren(Qt::Orientation direction)
{
    // Vertical tiling puts the windows side by side; horizontal, one above another.
    QList<QMdiSubWindow *> windows;
    for (QMdiSubWindow *w : m_background->subWindowList()) {
        if (!w->isMinimized())
            windows << w;
    }
    if (windows.isEmpty())
        return;
    const QRect area = m_background->viewport()->rect();
    const int n = int(windows.size());
    for (int i = 0; i < n; ++i) {
        windows[i]->showNormal();
        if (direction == Qt::Horizontal) {
            const int w = area.width() / n;
            windows[i]->setGeometry(i * w, 0, i == n - 1 ? area.width() - i * w : w, area.height());
        } else {
            const int h = area.height() / n;
            windows[i]->setGeometry(0, i * h, area.width(), i == n - 1 ? area.height() - i * h : h);
        }
    }
}

void TMainForm::applyCompactMode()
{
    if (!m_compact) {
        m_fullMaximized = isMaximized();
        m_fullSize = (m_fullMaximized ? normalGeometry() : geometry()).size();
    }
    m_compact = true;
    m_background->closeAllSubWindows();
    showFullWindowParts(false); // the navigation fills the window
    showNormal();
    setMinimumWidth(300);
    resize(300, height());
}

void TMainForm::showFullWindowParts(bool shown)
{
    m_panelLedAction->setVisible(shown);
    m_navigationButtonAction->setVisible(shown);
    statusPanes->setCompact(!shown);
    m_modulesMenu->menuAction()->setVisible(shown);
    m_windowsMenu->menuAction()->setVisible(shown);
    m_background->setVisible(shown);
}

void TMainForm::leaveCompactMode()
{
    if (!m_compact)
        return;
    m_compact = false;
    showFullWindowParts(true);
    setMinimumSize(900, 600);
    resize(m_fullSize.expandedTo(minimumSize()));
    splitter->setSizes({192, width() - 192});
    fitLinePanel();
    if (m_fullMaximized)
        showMaximized();
}

void TMainForm::logoutUser()
{
    if (DM1 && m_session.LoggedIn)
        UserStore::UserExitDate(*DM1, m_session);
    m_session = UserSession();
    m_background->closeAllSubWindows();
    RzStatusPane2->clear();
    LoadPower();
    if (!runLogin()) {
        m_askBeforeClosing = false;
        close();
        emit startupAborted();
        return;
    }
    if (afterLogin())
        startSessionWindows();
}

void TMainForm::refreshData()
{
    QString error;
    if (DM1 && !DM1->refreshAll(&error))
        MessageBoxes::show(u"错误"_s, u"数据库刷新失败!"_s, MessageIcon::Critical);
}

void TMainForm::ShowCalendar()
{
    QList<ReminderQueries::BirthdayContact> contacts;
    const bool ok = DM1 && ReminderQueries::contactsWithBirthday(*DM1, Clock::today(), &contacts);
    if (!ok && contacts.isEmpty())
        return; // a failed query leaves the group as it was
    RzGroup6->clearItems();
    RzGroup6->addItem(contacts.isEmpty()
                          ? u"今天没有联系人生日"_s
                          : u"今天有 "_s + QString::number(contacts.size()) + u" 个联系人过生日"_s,
                      0);
    for (qsizetype i = 0; i < contacts.size(); ++i)
        RzGroup6->addItem(QString::number(i + 1) + u"、"_s + contacts[i].name, contacts[i].num);
}

void TMainForm::OClickBirthday(int contactNum)
{
    ShowWindows(tagNumber(WindowTag::LinkManList));
    QWidget *contacts = m_windows->window(WindowTag::LinkManList);
    if (contacts && locateContact)
        locateContact(contacts, contactNum);
}

ReminderQueries::DateRange TMainForm::OutToStarAndEnd() const
{
    return ReminderQueries::weekRange(Clock::today(), readSetting(Setting::WeekStart) != u"0"_s);
}

void TMainForm::toggleNavigation()
{
    if (isNavigationCollapsed()) {
        splitter->setSizes(m_navigationSizes.isEmpty() ? QList<int>{192, width() - 192}
                                                       : m_navigationSizes);
    } else {
        m_navigationSizes = splitter->sizes();
        splitter->setSizes({0, width()});
    }
    RzToolButton1->setIcon(AppIcons::tool(isNavigationCollapsed() ? AppIcons::Tool::NavigationHidden
                                                                  : AppIcons::Tool::Navigation));
}

bool TMainForm::isNavigationCollapsed() const
{
    return splitter->sizes().value(0) == 0;
}

void TMainForm::openHelp()
{
    const QString help = findHelpDocument(QCoreApplication::applicationDirPath());
    if (!help.isEmpty())
        DesktopShell::open(QUrl::fromLocalFile(help)); // errors are ignored
}

void TMainForm::showAbout()
{
    if (WelcomeForm)
        WelcomeForm->exec();
}

void TMainForm::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    fitLinePanel();
}

void TMainForm::fitLinePanel()
{
    if (m_panelLedAction->isVisible())
        panelLed->setFixedWidth(qMax(120, width() - 340));
}

void TMainForm::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    // Minimised, the program lives in the tray where there is one.
    if (event->type() == QEvent::WindowStateChange && isMinimized() && tray->isAvailable())
        QTimer::singleShot(0, this, &QWidget::hide);
}

bool TMainForm::event(QEvent *event)
{
    if (event->type() == QEvent::StatusTip) {
        statusPanes->RzStatusPane1->setText(static_cast<QStatusTipEvent *>(event)->tip());
        return true;
    }
    return QMainWindow::event(event);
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
    TMNC->DisconnectServer();
    event->accept();
}

void TMainForm::restorePlacement()
{
    if (readIntSetting(Setting::MaxWindow) == 1) {
        setWindowState(windowState() | Qt::WindowMaximized);
        return;
    }
    const QSize size(qMax(readIntSetting(Setting::WindowWidth), minimumWidth()),
                     qMax(readIntSetting(Setting::WindowHeight), minimumHeight()));
    const bool stored =
        isSettingStored(Setting::WindowLeft) || isSettingStored(Setting::WindowTop) ||
        isSettingStored(Setting::WindowWidth) || isSettingStored(Setting::WindowHeight);
    if (stored) {
        setGeometry(QRect(
            QPoint(readIntSetting(Setting::WindowLeft), readIntSetting(Setting::WindowTop)), size));
        return;
    }
    // A first start opens centred: at 0,0 the window would count as docked
    // at the top and slide away at once.
    QRect centred(QPoint(), size);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        centred.moveCenter(screen->availableGeometry().center());
    setGeometry(centred);
}

void TMainForm::savePlacement()
{
    if (!m_shown)
        return;
    // Tucked away at an edge, the window is remembered where it comes back to.
    const QRect normal = isMaximized() ? normalGeometry() : tuckAway->restingGeometry();
    writeIntSetting(Setting::WindowLeft, normal.left()) &&
        writeIntSetting(Setting::WindowTop, normal.top()) &&
        writeIntSetting(Setting::WindowWidth, normal.width()) &&
        writeIntSetting(Setting::WindowHeight, normal.height()) &&
        writeSetting(Setting::MaxWindow, isMaximized() ? u"1"_s : u"0"_s);
}
