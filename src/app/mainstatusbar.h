#pragma once

#include <QObject>
#include <QTimer>

class QLabel;
class QStatusBar;

// The panes of the main window's status bar, left to right: the hint of what
// is under the mouse, the clock, the user, Num Lock, Caps Lock and the state
// of the telephone connection.
class MainStatusBar : public QObject
{
    Q_OBJECT

public:
    explicit MainStatusBar(QStatusBar *bar);

    QLabel *RzStatusPane1;  // hints
    QLabel *RzClockStatus1; // "YYYY年MM月DD日 DDDD HH:NN:SS"; shorter in compact mode
    QLabel *RzStatusPane2;  // "用户：" + name
    QLabel *RzKeyStatus1;   // Num Lock
    QLabel *RzKeyStatus2;   // Caps Lock
    QLabel *statusHardware;

    static QString clockText(const QDateTime &now);
    // The clock of the narrow bar: month, day, weekday and time.
    static QString compactClockText(const QDateTime &now);
    void setHardwareState(bool connected);
    // The narrow bar of compact mode keeps the clock, in its short form, and
    // the user only.
    void setCompact(bool compact);
    void tick();

private:
    void updateLockKeys();
    int compactClockWidth() const;
    QTimer m_clock;
    bool m_compact = false;
};
