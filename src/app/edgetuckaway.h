#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QTimer>

class QWidget;

// Tucks the main window away at the top or right screen edge, leaving a
// thin strip, and brings it back when the mouse touches the strip. Two
// timers tick every 50 ms; nothing happens while the window is maximised.
class EdgeTuckAway : public QObject
{
    Q_OBJECT

public:
    enum class Dock { None, Top, Right };

    // The rules on their own, for a window geometry and the screen width.
    static Dock dockOf(const QRect &window, int screenWidth);
    // Timer11 with the mouse over the window: the window back on screen.
    static QRect comeBack(const QRect &window, int screenWidth);
    // Timer22: the window slid away, a 3-pixel strip at the top or 4 at the right.
    static QRect slideAway(const QRect &window, int screenWidth);

    explicit EdgeTuckAway(QWidget *window);
    // False where the display server does not let programs place windows.
    static bool supported();
    bool isSliding() const { return m_timer22.isActive(); }

    // The object name of the top-level window under a screen point.
    static QString TopWindowNameAt(const QPoint &point);

    void Timer11Timer();
    void Timer22Timer();

private:
    int screenWidth() const;

    QPointer<QWidget> m_window;
    QTimer m_timer11;
    QTimer m_timer22;
};
