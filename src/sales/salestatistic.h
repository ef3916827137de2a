#pragma once

// The product sales statistic as the windows run it: every product's sold
// quantity counted again from all order lines, and the product cursor read
// again keeping its current row. A failure is noted, not shown: the figures
// are counted again at the next change.
void recountProductSales();

// While one lives, a line saved changes no figure (a new line of quantity
// 0): the statistic is not run.
class RecountPause
{
public:
    RecountPause() { ++s_depth; }
    ~RecountPause() { --s_depth; }
    RecountPause(const RecountPause &) = delete;
    RecountPause &operator=(const RecountPause &) = delete;
    static bool active() { return s_depth > 0; }

private:
    static inline int s_depth = 0;
};
