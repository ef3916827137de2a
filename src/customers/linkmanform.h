#pragma once

#include "widgets/keywordlistwindow.h"

// The contact list "联系人列表": the contacts of all clients, with the
// one-condition filter.
class TLinkManForm : public KeywordListWindow
{
    Q_OBJECT

public:
    enum Command { ShowDetails = 1, Refresh = 3, Print = 5, Filter = 7, Export = 8 };

    explicit TLinkManForm(QWidget *parent = nullptr);

    // The whole list, with the contact of that number selected.
    void LocateLinkMan(int contactNum);

protected:
    void showDetails() override;
};
