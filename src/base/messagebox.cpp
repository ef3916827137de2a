#include "messagebox.h"

#include <QDebug>

using namespace Qt::StringLiterals;

namespace {

MessageBoxes::Handler &currentHandler()
{
    static MessageBoxes::Handler handler;
    return handler;
}

} // namespace

int MessageBoxes::show(const MessageRequest &request)
{
    if (const auto &handler = currentHandler())
        return handler(request);
    // Without a user interface (tools, benchmarks) the box is only logged.
    qWarning().noquote() << request.caption << request.text;
    return request.buttons.isEmpty() ? int(MbOk) : request.buttons.first();
}

int MessageBoxes::show(const QString &caption, const QString &text, MessageIcon icon,
                       const QList<int> &buttons)
{
    return show(MessageRequest{caption, text, icon, buttons, true});
}

MessageBoxes::Handler MessageBoxes::setHandler(Handler handler)
{
    return std::exchange(currentHandler(), std::move(handler));
}

int ShowMsgBox(const QString &text, int kind)
{
    struct Kind
    {
        QString caption;
        MessageIcon icon;
        QList<int> buttons;
    };
    static const Kind kinds[] = {
        {u"提示"_s, MessageIcon::Information, {MbOk}},
        {u"警告"_s, MessageIcon::Warning, {MbOk}},
        {u"错误"_s, MessageIcon::Critical, {MbOk}},
        {u"确认"_s, MessageIcon::Question, {MbYes, MbNo}},
        {u"确认"_s, MessageIcon::Question, {MbYes, MbNo, MbCancel}},
        {u"警告"_s, MessageIcon::Warning, {MbRetry, MbCancel}},
    };
    if (kind < 0 || kind >= int(std::size(kinds)))
        return MbOk;
    const Kind &k = kinds[kind];
    return MessageBoxes::show(k.caption, text, k.icon, k.buttons);
}
