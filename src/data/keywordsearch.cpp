#include "keywordsearch.h"

#include "data/schema.h"
#include "data/vocabulary.h"

using namespace Qt::StringLiterals;

const QStringList &KeywordSearch::operatorCaptions()
{
    static const QStringList captions{u"等于"_s, u"近似于"_s, u"是空"_s, u"非空"_s};
    return captions;
}

bool KeywordSearch::takesKeyword(int operatorIndex)
{
    return operatorIndex == int(Operator::Equal) || operatorIndex == int(Operator::Resembles);
}

QDate KeywordSearch::readDate(const QString &text)
{
    return QDate::fromString(text.trimmed(), u"yyyy-MM-dd"_s);
}

namespace {
// The rows of one day, whatever time of day a row holds.
QList<FilterCondition> wholeDay(const QString &column, QDate day)
{
    return {{column, FilterOp::GreaterEqual, day.startOfDay()},
            {column, FilterOp::Less, day.addDays(1).startOfDay()}};
}
} // namespace

KeywordSearch::Problem KeywordSearch::conditions(const Vocabulary &vocabulary,
                                                 const Request &request,
                                                 QList<FilterCondition> *out)
{
    out->clear();
    const int op = request.operatorIndex;
    if (request.caption.isEmpty() || op < 0 || op >= operatorCaptions().size() ||
        (takesKeyword(op) && request.keyword.isEmpty()))
        return Problem::Incomplete;

    // Only a column the table really has may be named.
    const QString column = vocabulary.column(request.table, request.caption);
    const TableDef *table = Schema::table(request.table);
    if (column.isEmpty() || !table || !table->column(column))
        return Problem::NoColumn;
    const QString name = table->column(column)->name;

    if (!request.dateCaption.isEmpty() && request.caption == request.dateCaption) {
        const QDate day = readDate(request.keyword);
        if (!day.isValid())
            return Problem::BadDate;
        *out = wholeDay(name, day);
        return Problem::None;
    }
    switch (Operator(op)) {
    case Operator::Equal:
        *out = {{name, FilterOp::Equal, request.keyword}};
        break;
    case Operator::Resembles:
        *out = {{name, FilterOp::Contains, request.keyword}};
        break;
    case Operator::Empty:
        *out = {{name, FilterOp::IsBlank, {}}};
        break;
    case Operator::NotEmpty:
        *out = {{name, FilterOp::IsNotBlank, {}}};
        break;
    }
    return Problem::None;
}
