#include "lineevent.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {
const QString TimeFormat = u"yyyy-MM-ddTHH:mm:ss"_s;
const QList<std::pair<LineEvent::Kind, QString>> &names()
{
    static const QList<std::pair<LineEvent::Kind, QString>> all{
        {LineEvent::Kind::CallIn, u"callin"_s},
        {LineEvent::Kind::CallOut, u"callout"_s},
        {LineEvent::Kind::HookOff, u"hookoff"_s},
        {LineEvent::Kind::HookOn, u"hookon"_s},
        {LineEvent::Kind::NoAnswer, u"noanswer"_s}};
    return all;
}
} // namespace

QString LineEvent::kindName(Kind kind)
{
    for (const auto &[k, name] : names()) {
        if (k == kind)
            return name;
    }
    return {};
}

bool LineEvent::kindFromName(const QString &name, Kind *kind)
{
    for (const auto &[k, n] : names()) {
        if (n == name) {
            *kind = k;
            return true;
        }
    }
    return false;
}

bool isAcceptableNumber(const QString &number)
{
    if (number.size() > LineEvent::MaxNumberLength)
        return false;
    for (const QChar c : number) {
        if (!c.isPrint() || c == u'\n' || c == u'\r')
            return false;
    }
    return true;
}

QByteArray LineEvent::toWire() const
{
    QString text =
        u"EVENT %1 %2 %3 %4"_s.arg(kindName(kind)).arg(line).arg(callId, time.toString(TimeFormat));
    if (!number.isEmpty())
        text += u' ' + number;
    return text.toUtf8() + '\n';
}

bool LineEvent::fromWire(const QByteArray &raw, LineEvent *event, QString *error)
{
    if (raw.size() > MaxLineBytes) {
        *error = u"line too long"_s;
        return false;
    }
    QByteArray bytes = raw;
    while (bytes.endsWith('\n') || bytes.endsWith('\r'))
        bytes.chop(1);
    const QString text = QString::fromUtf8(bytes);
    if (text.toUtf8() != bytes) {
        *error = u"not UTF-8"_s;
        return false;
    }
    static const QRegularExpression form(
        u"^EVENT ([a-z]+) ([0-9]{1,6}) ([A-Za-z0-9_.:-]{1,64}) (\\S+)(?: (.*))?$"_s);
    const QRegularExpressionMatch m = form.match(text);
    LineEvent e;
    if (!m.hasMatch() || !kindFromName(m.captured(1), &e.kind)) {
        *error = u"not an event: "_s + text.left(80);
        return false;
    }
    e.line = m.captured(2).toInt();
    e.callId = m.captured(3);
    e.time = QDateTime::fromString(m.captured(4), TimeFormat);
    e.number = m.captured(5);
    if (e.line < 1 || !e.time.isValid() || !isAcceptableNumber(e.number)) {
        *error = u"bad event: "_s + text.left(80);
        return false;
    }
    *event = e;
    return true;
}

QString LineEvent::monitorText() const
{
    QString text = kindName(kind) + u' ' + QString::number(line);
    if (kind == Kind::CallIn || kind == Kind::CallOut)
        text += u' ' + number;
    return text;
}

QString dialableNumber(const QString &stored)
{
    static const QRegularExpression extension(u"(转|分机|ext|x|#)"_s,
                                              QRegularExpression::CaseInsensitiveOption);
    QString text = stored;
    const int cut = text.indexOf(extension);
    if (cut >= 0)
        text.truncate(cut);
    QString number;
    for (const QChar c : std::as_const(text)) {
        const char16_t u = c.unicode();
        if (u >= u'０' && u <= u'９')
            number += QChar(u'0' + (u - u'０'));
        else if (u == u'＋')
            number += u'+';
        else if (!QStringView(u" \t-.()/（）－\u3000").contains(c))
            number += c;
    }
    static const QRegularExpression dialable(u"^\\+?[0-9]{1,30}$"_s);
    return dialable.match(number).hasMatch() ? number : QString();
}
