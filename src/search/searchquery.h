#pragma once

#include "data/cursorsql.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

class TDM1;
class Vocabulary;

// A search over one of the six record modules: one or more conditions on
// the module's columns, each chosen by its caption in the search vocabulary,
// joined by AND or OR, narrowing the statement of the data module's cursor
// that the module's list window shows. It needs no window: the search
// window runs it, and so can anything else.
//
// Every value is bound, read as its column's type: a number column takes a
// number, a date-and-time column a date (the whole day), a date with hours
// and minutes (the whole minute) or with seconds. A value that does not read
// so, or a caption that stands for no column of the table, fails the search.
// "像" finds its value anywhere in the column's text, % and _ included;
// "空" finds NULL or empty text and "非空" the rest.
class SearchQuery
{
public:
    struct Module
    {
        QString caption;   // in the search window's module list
        QString table;     // of the vocabulary and the schema
        QString cursor;    // the data module's cursor the list window shows
        QString statement; // the cursor's own statement, which the search narrows
        int tag = 0;       // the list window's, for ShowWindows
    };
    // In the module list's order: clients, visits, appointments, contacts,
    // product sales, products.
    static const QList<Module> &modules();

    // Operator positions, in the operator list's order.
    enum Operator {
        Equal,
        NotEqual,
        Greater,
        GreaterEqual,
        Less,
        LessEqual,
        Like,
        Empty,
        NotEmpty
    };
    // "等于", "不等于", "大于", "大于等于", "小于", "小于等于", "像", "空", "非空".
    static const QStringList &operatorCaptions();
    // Whether the operator at this position compares with a value.
    static bool takesValue(int operatorPosition);
    // "=", "<>", ">", ">=", "<", "<=" for the positions 0 to 5; empty text otherwise.
    static QString TranslationOperator(int position);

    enum class Join { And, Or };

    struct Term
    {
        QString caption; // of the vocabulary, for the module's table
        int operatorPosition = Equal;
        QString value; // as typed; not needed by "空" and "非空"
    };

    enum class Outcome {
        Found,      // the cursor shows the rows found
        NoneFound,  // the cursor is open again on its own statement
        Incomplete, // no module, no term, or a term without its value: nothing was touched
        Failed,     // the cursor is open again on its own statement
    };

    SearchQuery() = default;
    SearchQuery(int module, Join join, const QList<Term> &terms);

    int module() const { return m_module; }
    Join join() const { return m_join; }
    const QList<Term> &terms() const { return m_terms; }

    bool isComplete() const;

    // The conditions that narrow the module's statement: each term one
    // condition of its own, the terms joined as asked. False, saying why,
    // when a caption stands for no column of the table or a value does not
    // read as its column's type.
    bool build(const Vocabulary &vocabulary, QList<FilterCondition> *conditions,
               QString *why = nullptr) const;

    // Runs the search on the module's cursor of the data module.
    Outcome run(TDM1 &dm, QString *error = nullptr) const;

    // The column a caption stands for in a table, if the table has that
    // column; empty text otherwise.
    static QString TransformData(const Vocabulary &vocabulary, const QString &table,
                                 const QString &caption);

    // A date as "2008-01-01" (or "2008-1-1"); invalid when the text is none.
    static QDate readDate(const QString &text);
    // A date and a time of day, "2008-01-01 12:00" or "2008-01-01 12:00:30".
    static QDateTime readDateTime(const QString &text);

private:
    int m_module = -1;
    Join m_join = Join::And;
    QList<Term> m_terms;
};
