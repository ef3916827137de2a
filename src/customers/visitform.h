#pragma once

#include "widgets/keywordlistwindow.h"

// The visit list "客户拜访记录": the visits and calls of all clients, with
// the one-condition filter; its date field finds a whole day.
class TVisitForm : public KeywordListWindow
{
    Q_OBJECT

public:
    enum Command { ShowDetails = 1, Refresh = 3, Print = 5, Filter = 6, Export = 7 };

    explicit TVisitForm(QWidget *parent = nullptr);

protected:
    void showDetails() override;
};
