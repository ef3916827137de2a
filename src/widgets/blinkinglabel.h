#pragma once

#include <QLabel>
#include <QTimer>

// A label whose text blinks in red while blinking is on.
class BlinkingLabel : public QLabel
{
    Q_OBJECT

public:
    explicit BlinkingLabel(const QString &text, QWidget *parent = nullptr);

    void setBlinking(bool on);
    bool isBlinking() const { return m_timer.isActive(); }

private:
    void toggle();

    QTimer m_timer;
    bool m_lit = true;
};
