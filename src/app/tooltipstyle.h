#pragma once

#include <QProxyStyle>

// Sets the pause before a hint appears.
class TooltipDelayStyle : public QProxyStyle
{
public:
    explicit TooltipDelayStyle(int delayMs)
        : m_delay(delayMs)
    {}

    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        if (hint == SH_ToolTip_WakeUpDelay)
            return m_delay;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }

private:
    int m_delay;
};
