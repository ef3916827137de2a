#include "searchquery.h"

#include "base/windowtag.h"
#include "data/dm1.h"
#include "data/schema.h"
#include "data/vocabulary.h"

#include <QLocale>
#include <QRegularExpression>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

using Branches = QList<QList<FilterCondition>>;

Branches only(const FilterCondition &condition)
{
    return {QList<FilterCondition>{condition}};
}

// A date, with or without a time of day, and the stretch of time it names:
// the whole day, the whole minute or the second. Stored times know no time
// zone; UTC has no hours that clocks skip.
struct Span
{
    QDateTime from, to;
    bool timeOfDay = false; // a time was given
    bool isValid() const { return from.isValid(); }
};

Span readSpan(const QString &text)
{
    static const QRegularExpression re(
        u"^([0-9]{4})-([0-9]{1,2})-([0-9]{1,2})(?: +([0-9]{1,2}):([0-9]{2})(?::([0-9]{2}))?)?$"_s);
    const QRegularExpressionMatch m = re.match(text.trimmed());
    if (!m.hasMatch())
        return {};
    const QDate day(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!day.isValid())
        return {};
    if (!m.hasCaptured(4))
        return {day.startOfDay(Qt::UTC), day.addDays(1).startOfDay(Qt::UTC), false};
    const bool seconds = m.hasCaptured(6);
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(),
                     seconds ? m.captured(6).toInt() : 0);
    if (!time.isValid())
        return {};
    const QDateTime from(day, time, Qt::UTC);
    return {from, from.addSecs(seconds ? 1 : 60), true};
}

// The value typed for a column that is no date: text as typed, a number or
// a truth value read from it.
bool readValue(ColumnType type, const QString &text, QVariant *value)
{
    const QString trimmed = text.trimmed();
    bool ok = false;
    switch (type) {
    case ColumnType::Varchar:
    case ColumnType::Text:
    case ColumnType::FixedChar:
        *value = text;
        return true;
    case ColumnType::Identity:
    case ColumnType::Integer: {
        // The server's integers are 32 bits wide; the file's answer the same.
        const qlonglong n = trimmed.toLongLong(&ok);
        ok = ok && n >= std::numeric_limits<qint32>::min() &&
             n <= std::numeric_limits<qint32>::max();
        *value = n;
        return ok;
    }
    case ColumnType::Money: {
        const double n = QLocale::c().toDouble(trimmed, &ok);
        *value = n;
        return ok && std::isfinite(n);
    }
    case ColumnType::Bit:
        if (trimmed == u"1"_s || trimmed.compare(u"true"_s, Qt::CaseInsensitive) == 0)
            *value = true;
        else if (trimmed == u"0"_s || trimmed.compare(u"false"_s, Qt::CaseInsensitive) == 0)
            *value = false;
        else
            return false;
        return true;
    case ColumnType::DateTime:
        break;
    }
    return false;
}

FilterOp comparison(int position)
{
    switch (position) {
    case SearchQuery::NotEqual:
        return FilterOp::NotEqual;
    case SearchQuery::Greater:
        return FilterOp::Greater;
    case SearchQuery::GreaterEqual:
        return FilterOp::GreaterEqual;
    case SearchQuery::Less:
        return FilterOp::Less;
    case SearchQuery::LessEqual:
        return FilterOp::LessEqual;
    default:
        return FilterOp::Equal;
    }
}

// The rows one term finds, as alternatives each of conditions that all hold.
bool termBranches(const ColumnDef &column, const SearchQuery::Term &term, Branches *out,
                  QString *why)
{
    const QString &name = column.name;
    switch (term.operatorPosition) {
    case SearchQuery::Empty:
        *out = only({name, FilterOp::IsBlank, {}});
        return true;
    case SearchQuery::NotEmpty:
        *out = only({name, FilterOp::IsNotBlank, {}});
        return true;
    case SearchQuery::Like:
        *out = only({name, FilterOp::Contains, term.value});
        return true;
    default:
        break;
    }
    if (column.type == ColumnType::DateTime) {
        // A date compares as the stretch of time it names: "等于" a day is
        // any time of that day, "大于" it is after the day.
        const Span span = readSpan(term.value);
        if (!span.isValid()) {
            *why = u"\"%1\" is no date for %2"_s.arg(term.value, name);
            return false;
        }
        const QDateTime &from = span.from, &to = span.to;
        switch (term.operatorPosition) {
        case SearchQuery::Equal:
            *out = {QList<FilterCondition>{{name, FilterOp::GreaterEqual, from},
                                           {name, FilterOp::Less, to}}};
            break;
        case SearchQuery::NotEqual:
            *out = only({name, FilterOp::Less, from}) + only({name, FilterOp::GreaterEqual, to});
            break;
        case SearchQuery::Greater:
            *out = only({name, FilterOp::GreaterEqual, to});
            break;
        case SearchQuery::GreaterEqual:
            *out = only({name, FilterOp::GreaterEqual, from});
            break;
        case SearchQuery::Less:
            *out = only({name, FilterOp::Less, from});
            break;
        default:
            *out = only({name, FilterOp::Less, to});
            break;
        }
        return true;
    }
    QVariant value;
    if (!readValue(column.type, term.value, &value)) {
        *why = u"\"%1\" is no value for %2"_s.arg(term.value, name);
        return false;
    }
    *out = only({name, comparison(term.operatorPosition), value});
    return true;
}

} // namespace

const QList<SearchQuery::Module> &SearchQuery::modules()
{
    // The statements are the cursors' own (the appointments' keeps to
    // client appointments, as the appointment list does).
    static const QList<Module> all{
        {u"全部客户列表"_s, u"ClientData"_s, u"ADODataSet1"_s, u"select * from ClientData"_s,
         tagNumber(WindowTag::ClientList)},
        {u"客户拜访记录"_s, u"ClientVisit"_s, u"ADODataSet10"_s, u"select * from ClientVisit"_s,
         tagNumber(WindowTag::Visit)},
        {u"客户预约记录"_s, u"tb_Client_rc"_s, u"Ado_DsRc"_s,
         u"select * from tb_client_rc where Rc_Type=1"_s, tagNumber(WindowTag::Bespeak)},
        {u"联系人列表"_s, u"LinkMan"_s, u"LinkManList"_s, u"select * from LinkMan"_s,
         tagNumber(WindowTag::LinkManList)},
        {u"产品销售列表"_s, u"ProductSell"_s, u"SellList"_s, u"select * from ProductSell"_s,
         tagNumber(WindowTag::SellList)},
        {u"产品信息列表"_s, u"ProductInfo"_s, u"ADODataSet5"_s, u"select * from ProductInfo"_s,
         tagNumber(WindowTag::Reserve)},
    };
    return all;
}

const QStringList &SearchQuery::operatorCaptions()
{
    static const QStringList captions{u"等于"_s,     u"不等于"_s, u"大于"_s,
                                      u"大于等于"_s, u"小于"_s,   u"小于等于"_s,
                                      u"像"_s,       u"空"_s,     u"非空"_s};
    return captions;
}

bool SearchQuery::takesValue(int operatorPosition)
{
    return operatorPosition >= Equal && operatorPosition <= Like;
}

QString SearchQuery::TranslationOperator(int position)
{
    static const QStringList operators{u"="_s, u"<>"_s, u">"_s, u">="_s, u"<"_s, u"<="_s};
    return operators.value(position);
}

SearchQuery::SearchQuery(int module, Join join, const QList<Term> &terms)
    : m_module(module)
    , m_join(join)
    , m_terms(terms)
{}

bool SearchQuery::isComplete() const
{
    if (m_module < 0 || m_module >= modules().size() || m_terms.isEmpty())
        return false;
    for (const Term &t : m_terms) {
        if (t.operatorPosition < Equal || t.operatorPosition > NotEmpty ||
            (takesValue(t.operatorPosition) && t.value.isEmpty()))
            return false;
    }
    return true;
}

QString SearchQuery::TransformData(const Vocabulary &vocabulary, const QString &table,
                                   const QString &caption)
{
    const TableDef *def = Schema::table(table);
    const ColumnDef *column = def ? def->column(vocabulary.column(table, caption)) : nullptr;
    return column ? column->name : QString();
}

bool SearchQuery::build(const Vocabulary &vocabulary, QList<FilterCondition> *conditions,
                        QString *why) const
{
    conditions->clear();
    QString reason;
    if (!isComplete()) {
        if (why)
            *why = u"the search is incomplete"_s;
        return false;
    }
    const QString &table = modules()[m_module].table;
    const TableDef *def = Schema::table(table);
    Branches any; // of the terms joined by OR
    for (const Term &t : m_terms) {
        const ColumnDef *column =
            def ? def->column(TransformData(vocabulary, table, t.caption)) : nullptr;
        Branches branches;
        if (!column) {
            reason = u"\"%1\" stands for no column of %2"_s.arg(t.caption, table);
        } else if (termBranches(*column, t, &branches, &reason)) {
            // Each term is a condition of its own, in parentheses.
            if (m_join == Join::And)
                conditions->append(FilterCondition::anyOf(branches));
            else
                any += branches;
            continue;
        }
        conditions->clear();
        if (why)
            *why = reason;
        return false;
    }
    if (m_join == Join::Or)
        conditions->append(FilterCondition::anyOf(any));
    return true;
}

SearchQuery::Outcome SearchQuery::run(TDM1 &dm, QString *error) const
{
    if (!isComplete())
        return Outcome::Incomplete;
    const Module &m = modules()[m_module];
    SharedCursor *cursor = dm.cursor(m.cursor);
    if (!cursor) {
        if (error)
            *error = u"no cursor %1"_s.arg(m.cursor);
        return Outcome::Failed;
    }
    cursor->close();
    QList<FilterCondition> conditions;
    QString why;
    bool ok = build(dm.TransformTable, &conditions, &why);
    if (ok) {
        ok = cursor->setStatement(m.statement, conditions) && cursor->open();
        if (!ok)
            why = cursor->lastError();
    }
    if (ok && !cursor->isEmpty())
        return Outcome::Found;

    // Nothing to show: the list shows all its rows again.
    cursor->close();
    cursor->setStatement(m.statement);
    cursor->open();
    if (ok)
        return Outcome::NoneFound;
    if (error)
        *error = why;
    return Outcome::Failed;
}

QDate SearchQuery::readDate(const QString &text)
{
    const Span span = readSpan(text);
    return span.isValid() && !span.timeOfDay ? span.from.date() : QDate();
}

QDateTime SearchQuery::readDateTime(const QString &text)
{
    const Span span = readSpan(text);
    return span.isValid() && span.timeOfDay ? span.from : QDateTime();
}
