#pragma once

// The product sales statistic as the windows run it: every product's sold
// quantity counted again from all order lines, and the product cursor read
// again keeping its current row. A failure is noted, not shown: the figures
// are counted again at the next change.
void recountProductSales();
