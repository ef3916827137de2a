#include "blinkinglabel.h"

using namespace Qt::StringLiterals;

BlinkingLabel::BlinkingLabel(const QString &text, QWidget *parent)
    : QLabel(text, parent)
{
    setAlignment(Qt::AlignCenter);
    setStyleSheet(u"color: red; font-weight: bold;"_s);
    m_timer.setInterval(500);
    connect(&m_timer, &QTimer::timeout, this, &BlinkingLabel::toggle);
}

void BlinkingLabel::setBlinking(bool on)
{
    if (on)
        m_timer.start();
    else
        m_timer.stop();
    m_lit = true;
    setStyleSheet(u"color: red; font-weight: bold;"_s);
}

void BlinkingLabel::toggle()
{
    m_lit = !m_lit;
    setStyleSheet(m_lit ? u"color: red; font-weight: bold;"_s
                        : u"color: transparent; font-weight: bold;"_s);
}
