#pragma once

#include <QDate>
#include <QSet>
#include <QWidget>

class QCalendarWidget;

// Two months side by side; a day clicked in either is chosen. The months
// keep together: paging one pages the other.
class DateNavigator : public QWidget
{
    Q_OBJECT

public:
    explicit DateNavigator(QWidget *parent = nullptr);

    void setMondayFirst(bool mondayFirst);
    // Shows the days (marked as chosen) and the month of the first.
    void showDays(const QDate &first, const QDate &last);
    // Days drawn in bold: those with entries.
    void setBusyDays(const QSet<QDate> &days);
    QDate firstShownDay() const;
    QDate lastShownDay() const;
    QCalendarWidget *month(int index) const { return index == 0 ? m_left : m_right; }

signals:
    void dayChosen(const QDate &day);
    void monthsChanged();

private:
    void pageChanged(QCalendarWidget *which, int year, int month);
    void paintDays();

    QCalendarWidget *m_left, *m_right;
    QDate m_first, m_last;
    QSet<QDate> m_busy;
    bool m_paging = false;
};
