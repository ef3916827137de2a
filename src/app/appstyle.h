#pragma once

#include <QProxyStyle>

// The program's touches on the platform style: the pause before a hint
// appears, and passwords typed as "*".
class AppStyle : public QProxyStyle
{
public:
    explicit AppStyle(int tooltipDelayMs)
        : m_delay(tooltipDelayMs)
    {}

    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        if (hint == SH_ToolTip_WakeUpDelay)
            return m_delay;
        if (hint == SH_LineEdit_PasswordCharacter)
            return u'*';
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }

private:
    int m_delay;
};
