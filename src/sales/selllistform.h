#pragma once

#include "widgets/keywordlistwindow.h"

// The sales list "产品销售列表": the orders of all clients, with the
// one-condition filter; its date field finds a whole day.
class TSellListForm : public KeywordListWindow
{
    Q_OBJECT

public:
    enum Command { ShowDetails = 1, Filter = 2, Refresh = 3, Print = 4 };

    explicit TSellListForm(QWidget *parent = nullptr);

protected:
    void showDetails() override;
};
