#pragma once

#include "widgets/listwindow.h"

// The product catalogue "产品目录": every product with its prices and the
// quantity sold, and the commands that add, edit and delete products.
class TProducts : public ListWindow
{
    Q_OBJECT

public:
    // The entries, by their names N1…N10.
    enum Entry {
        Add = 1,
        Edit = 2,
        Delete = 3,
        Reset = 5,
        Print = 7,
        Refresh = 8,
        Filter = 9,
        Export = 10
    };

    explicit TProducts(QWidget *parent = nullptr);

    // The entries' effects by their tags: 1 add, 2 edit, 3 delete, 4 reset,
    // 5 refresh, 6 filter.
    void EidtProducts(int tag);

protected:
    void dispatch(int code) override;
    void showDetails() override;
};
