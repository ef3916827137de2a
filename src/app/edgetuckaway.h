#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QTimer>

#include <functional>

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

    // mousePosition tells where the mouse is on the screen; the cursor's
    // position unless a test says otherwise.
    explicit EdgeTuckAway(QWidget *window, std::function<QPoint()> mousePosition = {});
    // False where the display server does not let programs place windows.
    static bool supported();
    bool isSliding() const { return m_timer22.isActive(); }
    void setMousePosition(std::function<QPoint()> mousePosition);

    // The object name of the outermost parent of the widget under a screen
    // point: a list inside the main window, a menu it opened or a dialog it
    // owns all answer the main window's name.
    static QString TopWindowNameAt(const QPoint &point);

    // Where the window is when it is not tucked away: the geometry that is
    // worth remembering.
    QRect restingGeometry() const;

    void Timer11Timer();
    void Timer22Timer();

private:
    int screenWidth() const;

    QPointer<QWidget> m_window;
    std::function<QPoint()> m_mousePosition;
    QTimer m_timer11;
    QTimer m_timer22;
};
