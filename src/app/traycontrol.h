#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

class QAction;
class QMenu;
class QSystemTrayIcon;
class QWidget;

// The tray icon where the desktop has a tray: hint "Tavrel", the menu
// "打开主界面" / "退出", a left click brings the program back, and the icon
// rings every 500 ms while the line is busy. Without a tray it does nothing.
class TrayControl : public QObject
{
    Q_OBJECT

public:
    TrayControl(QWidget *window, QAction *exitAction);

    bool isAvailable() const { return m_tray != nullptr; }
    void setBusy(bool busy);
    bool isBusy() const { return m_animation.isActive(); }
    int frame() const { return m_frame; }
    QMenu *popTray() const { return m_menu; }
    // Shows the main window again, as a left click on the icon does.
    void restoreWindow();

private:
    void nextFrame();

    QPointer<QWidget> m_window;
    QSystemTrayIcon *m_tray = nullptr;
    QMenu *m_menu;
    QTimer m_animation;
    int m_frame = 0;
};
