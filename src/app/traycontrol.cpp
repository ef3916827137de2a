#include "traycontrol.h"

#include "app/appicons.h"

#include <QAction>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QWidget>

using namespace Qt::StringLiterals;

TrayControl::TrayControl(QWidget *window, QAction *exitAction)
    : QObject(window)
    , m_window(window)
    , m_menu(new QMenu(window))
{
    m_menu->setObjectName(u"popTray"_s);
    m_menu->addAction(u"打开主界面"_s, this, &TrayControl::restoreWindow);
    m_menu->addSeparator();
    m_menu->addAction(exitAction);

    m_animation.setInterval(500);
    connect(&m_animation, &QTimer::timeout, this, &TrayControl::nextFrame);

    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return;
    m_tray = new QSystemTrayIcon(AppIcons::phone(), this);
    m_tray->setObjectName(u"trayIcon"_s);
    m_tray->setToolTip(u"Tavrel"_s);
    m_tray->setContextMenu(m_menu);
    connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
        if (r == QSystemTrayIcon::Trigger)
            restoreWindow();
    });
    m_tray->show();
}

void TrayControl::restoreWindow()
{
    if (!m_window)
        return;
    // Back from the tray or the taskbar as it was: a maximised window stays so.
    m_window->setWindowState(m_window->windowState() & ~Qt::WindowMinimized);
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void TrayControl::setBusy(bool busy)
{
    m_frame = 0;
    if (busy) {
        m_animation.start();
    } else {
        m_animation.stop();
        if (m_tray)
            m_tray->setIcon(AppIcons::phone());
    }
}

void TrayControl::nextFrame()
{
    m_frame = m_frame % (AppIcons::RingFrames - 1) + 1;
    if (m_tray)
        m_tray->setIcon(AppIcons::phone(m_frame));
}
