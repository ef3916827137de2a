#pragma once

#include "data/cursorsql.h"

#include <QDate>
#include <QStringList>

class Vocabulary;

// The one-condition search of the list windows: a field chosen by its
// caption in the search vocabulary, an operator and a key word, turned into
// conditions with bound values. The key word is always a value, never SQL:
// "近似于" finds it literally, quotes, % and _ included.
class KeywordSearch
{
public:
    enum class Operator { Equal, Resembles, Empty, NotEmpty };
    // "等于", "近似于", "是空", "非空", in the operator list's order.
    static const QStringList &operatorCaptions();
    // Whether the key word box takes a word for the operator at this index.
    static bool takesKeyword(int operatorIndex);

    enum class Problem {
        None,
        Incomplete, // no field, no operator, or no key word where one is needed
        BadDate,    // the date field with a key word that is no "yyyy-MM-dd" date
        NoColumn,   // the caption stands for no column of the table
    };

    struct Request
    {
        QString table;   // of the vocabulary: "LinkMan", "ClientVisit"
        QString caption; // the field chosen
        int operatorIndex = -1;
        QString keyword;
        QString dateCaption; // the list's date field, searched by day
    };

    static Problem conditions(const Vocabulary &vocabulary, const Request &request,
                              QList<FilterCondition> *out);

    // A date typed as "2008-01-01", whatever the system's own format.
    static QDate readDate(const QString &text);
};
