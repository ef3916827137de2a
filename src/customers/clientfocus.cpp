#include "clientfocus.h"

#include "data/columns.h"
#include "data/dm1.h"

#include <QLocale>

using namespace Qt::StringLiterals;

namespace ClientFocus {

namespace {
const QString AllClients = u"select * from ClientData"_s;
const QString TimeFormat = u"yyyy-MM-dd HH:mm:ss"_s;
} // namespace

QString visitTimeText(const QDateTime &time)
{
    return time.toString(TimeFormat);
}

QDateTime readVisitTime(const QString &text)
{
    QDateTime time = QDateTime::fromString(text.trimmed(), TimeFormat);
    if (!time.isValid()) {
        // The system's short date and long time, as a user would type it.
        const QLocale locale = QLocale::system();
        time = locale.toDateTime(text.trimmed(), locale.dateFormat(QLocale::ShortFormat) + u' ' +
                                                     locale.timeFormat(QLocale::LongFormat));
    }
    return time;
}

Found focus(TDM1 &dm, const QString &clientName, const QString &contactNum,
            const QString &contactName, const QString &visitTime)
{
    using namespace Column;
    // A row being edited, or shown in an editor, keeps its place: a call
    // never takes it away.
    for (const SharedCursor *c : {dm.ADODataSet1, dm.ADODataSet2, dm.ADODataSet4}) {
        if (c->state() == SharedCursor::State::Edit || c->state() == SharedCursor::State::Insert ||
            c->isHeld())
            return Found::Busy;
    }
    SharedCursor &clients = *dm.ADODataSet1;
    clients.close();
    clients.setStatement(AllClients, {{ClientData::CoName, FilterOp::Equal, clientName}});
    if (!clients.open())
        return Found::Nothing;

    bool isNumber = false;
    const int num = contactNum.trimmed().toInt(&isNumber);
    if (!isNumber)
        return Found::Nothing;
    if (num > 0)
        return dm.ADODataSet2->locate(LinkMan::Num, num) ? Found::Contact : Found::Nothing;
    if (!contactName.isEmpty()) {
        return dm.ADODataSet2->locate(LinkMan::LinkManID, contactName) ? Found::Contact
                                                                       : Found::Nothing;
    }
    if (visitTime.isEmpty())
        return Found::Nothing;
    const QDateTime time = readVisitTime(visitTime);
    if (!time.isValid())
        return Found::Nothing;
    return dm.ADODataSet4->locate(ClientVisit::Dates, time) ? Found::Visit : Found::Nothing;
}

bool showAllClients(TDM1 &dm)
{
    SharedCursor &clients = *dm.ADODataSet1;
    clients.close();
    clients.setStatement(AllClients);
    return clients.open();
}

} // namespace ClientFocus
