#pragma once

#include <QList>

#include <algorithm>

// The value below which the share p of the figures lies (0.5: the median).
inline double percentile(QList<double> values, double p)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[qMin(values.size() - 1, qsizetype(p * double(values.size())))];
}
