#pragma once

#include <QDate>
#include <QWidget>

class QAction;
class QCalendarWidget;
class QLineEdit;
class QToolButton;

// A date box: typed as "2008-01-01" through a mask, or picked from a
// calendar; its button also offers "清除" (blank), "现在" (now) and "今天"
// (today). Blank is no date. Text that is no date when the box is left goes
// back to the date it held.
class DateBox : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QDate date READ date WRITE setDate NOTIFY dateChanged USER true)

public:
    explicit DateBox(QWidget *parent = nullptr);

    QDate date() const { return m_date; } // invalid when blank
    void setDate(QDate date);
    bool isBlank() const { return !m_date.isValid(); }

    QLineEdit *lineEdit() const { return m_edit; }
    QCalendarWidget *calendar() const { return m_calendar; }
    QAction *clearAction() const { return m_clear; }
    QAction *nowAction() const { return m_now; }
    QAction *todayAction() const { return m_today; }

signals:
    void dateChanged(QDate date);
    // The box was left, or Enter pressed in it.
    void editingFinished();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void typed();
    void finish();
    void showDate();
    void choose(QDate date);

    QDate m_date;
    QLineEdit *m_edit;
    QToolButton *m_button;
    QCalendarWidget *m_calendar;
    QAction *m_clear, *m_now, *m_today;
};
