#pragma once

#include "scheduling/bespeakviews.h"
#include "widgets/listwindow.h"

class QButtonGroup;
class QToolButton;

// The appointment list "客户预约记录": the appointments of all clients, by
// time view: all, today, tomorrow, this week, the coming days, expired.
class TBespeakForm : public ListWindow
{
    Q_OBJECT

public:
    enum Command { ShowDetails = 1, Filter = 2, Refresh = 3, Reset = 4, Print = 5, Export = 6 };

    explicit TBespeakForm(QWidget *parent = nullptr);

    // Shows a view's appointments; on a failure says so and shows all.
    void ChangeBespeak(BespeakViews::View view);
    BespeakViews::View currentView() const { return m_view; }

    QToolButton *viewButton(BespeakViews::View view) const;

protected:
    void showDetails() override;
    bool resetList() override;

private:
    QButtonGroup *m_views;
    BespeakViews::View m_view = BespeakViews::All;
};
