#include "edgetuckaway.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

using namespace Qt::StringLiterals;

EdgeTuckAway::Dock EdgeTuckAway::dockOf(const QRect &w, int screenWidth)
{
    if (w.top() <= 3)
        return Dock::Top;
    if (w.left() + w.width() >= screenWidth)
        return Dock::Right;
    return Dock::None;
}

QRect EdgeTuckAway::comeBack(const QRect &w, int screenWidth)
{
    QRect r = w;
    switch (dockOf(w, screenWidth)) {
    case Dock::Top:
        r.moveTop(0);
        break;
    case Dock::Right:
        r.moveLeft(screenWidth - w.width());
        break;
    case Dock::None:
        break;
    }
    return r;
}

QRect EdgeTuckAway::slideAway(const QRect &w, int screenWidth)
{
    QRect r = w;
    if (w.top() <= 20) {
        r.moveTop(3 - w.height());
        if (w.left() + w.width() > screenWidth)
            r.moveLeft(screenWidth - w.width());
    } else if (w.left() + w.width() - screenWidth >= -20) {
        r.moveLeft(screenWidth - 4);
    }
    return r;
}

EdgeTuckAway::EdgeTuckAway(QWidget *window, std::function<QPoint()> mousePosition)
    : QObject(window)
    , m_window(window)
{
    setMousePosition(std::move(mousePosition));
    m_timer11.setInterval(50);
    m_timer22.setInterval(50);
    connect(&m_timer11, &QTimer::timeout, this, &EdgeTuckAway::Timer11Timer);
    connect(&m_timer22, &QTimer::timeout, this, &EdgeTuckAway::Timer22Timer);
    if (supported())
        m_timer11.start();
}

bool EdgeTuckAway::supported()
{
    return !QGuiApplication::platformName().startsWith(u"wayland"_s);
}

void EdgeTuckAway::setMousePosition(std::function<QPoint()> mousePosition)
{
    m_mousePosition = mousePosition ? std::move(mousePosition) : [] { return QCursor::pos(); };
}

int EdgeTuckAway::screenWidth() const
{
    const QScreen *screen =
        m_window && m_window->screen() ? m_window->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->geometry().width() : 0;
}

QString EdgeTuckAway::TopWindowNameAt(const QPoint &point)
{
    const QWidget *widget = QApplication::widgetAt(point);
    if (!widget)
        return {};
    while (widget->parentWidget())
        widget = widget->parentWidget();
    return widget->objectName();
}

QRect EdgeTuckAway::restingGeometry() const
{
    if (!m_window)
        return {};
    const QRect frame = m_window->frameGeometry();
    const QRect back = comeBack(frame, screenWidth());
    return m_window->geometry().translated(back.topLeft() - frame.topLeft());
}

void EdgeTuckAway::Timer11Timer()
{
    if (!m_window || m_window->isMaximized() || !m_window->isVisible())
        return;
    const QRect frame = m_window->frameGeometry();
    if (dockOf(frame, screenWidth()) == Dock::None)
        return;
    if (TopWindowNameAt(m_mousePosition()) != m_window->objectName()) {
        // Started once: starting it again at every tick would put its first
        // tick off for ever.
        if (!m_timer22.isActive())
            m_timer22.start();
        return;
    }
    m_timer22.stop();
    m_window->move(comeBack(frame, screenWidth()).topLeft());
}

void EdgeTuckAway::Timer22Timer()
{
    if (!m_window || m_window->isMaximized())
        return;
    const QRect frame = m_window->frameGeometry();
    const QRect moved = slideAway(frame, screenWidth());
    if (moved != frame)
        m_window->move(moved.topLeft());
}
