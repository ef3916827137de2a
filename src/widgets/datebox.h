#pragma once

#include <QDateEdit>

class QAction;
class QToolButton;

// A date box with a calendar to pick from and the entries "清除" (blank),
// "现在" (now) and "今天" (today) on a button beside it. The blank is the
// box's minimum date, which an editor stores as no value.
class DateBox : public QWidget
{
    Q_OBJECT

public:
    explicit DateBox(QWidget *parent = nullptr);

    // The box an editor binds to its column.
    QDateEdit *edit() const { return m_edit; }
    bool isBlank() const;

    QAction *clearAction() const { return m_clear; }
    QAction *nowAction() const { return m_now; }
    QAction *todayAction() const { return m_today; }

private:
    QDateEdit *m_edit;
    QToolButton *m_button;
    QAction *m_clear, *m_now, *m_today;
};
