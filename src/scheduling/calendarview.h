#pragma once

#include "scheduling/calendarevent.h"

#include <QAbstractScrollArea>
#include <QDate>
#include <QHash>
#include <QList>
#include <QSet>

class CalendarStore;

// The work scheduler's calendar: a day or a week as a time grid, several
// weeks in rows, or a year of months. It reads the entries of the days it
// shows from the store; what the user does to them (create, open, delete,
// drag, resize) it asks of its owner through signals, which writes and
// reloads.
class CalendarView : public QAbstractScrollArea
{
    Q_OBJECT

public:
    enum class Mode { Day, Week, MultiWeek, Year };

    explicit CalendarView(QWidget *parent = nullptr);

    void setStore(CalendarStore *store) { m_store = store; }
    Mode mode() const { return m_mode; }
    void setMode(Mode mode);
    void setMondayFirst(bool mondayFirst);

    // Selects the days and makes them visible.
    void selectDays(const QDate &first, const QDate &last);
    QDate firstVisibleDay() const { return m_first; }
    QDate lastVisibleDay() const { return m_last; }
    QDateTime selectionStart() const { return m_selStart; }
    QDateTime selectionFinish() const { return m_selFinish; }

    // Reads the visible days' entries again.
    bool reload();
    const QList<CalendarEvent> &events() const { return m_events; }
    int selectedEvent() const { return m_selected; }
    void selectEvent(int index);

    // Where things are drawn, in viewport coordinates: an entry (empty
    // when not drawn on its own), a moment of a time grid, a day's cell.
    QRect eventRect(int index) const;
    QPoint pointFor(const QDateTime &moment) const;
    QRect dayRect(const QDate &day) const;
    // Days of the year view drawn as busy.
    bool isBusyDay(const QDate &day) const { return m_busyDays.contains(day); }

signals:
    void newEventRequested(const QDateTime &start, const QDateTime &finish, bool allDay);
    void openEventRequested(const CalendarEvent &event);
    void deleteRequested(const CalendarEvent &event);
    // An entry was dragged (resized false) or resized to new times.
    void eventMoved(const CalendarEvent &event, const QDateTime &start, const QDateTime &finish,
                    bool resized);
    void visibleRangeChanged(const QDate &first, const QDate &last);
    // A day of the year view was double-clicked.
    void dayActivated(const QDate &day);
    void loadFailed(const QString &error);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    struct Item
    {
        int event;
        QRect rect;
        bool timed; // in the time grid, where it can be resized
    };
    enum class Drag { None, Select, Move, ResizeStart, ResizeEnd };

    void setRange(const QDate &first, const QDate &last);
    bool isTimeGrid() const { return m_mode == Mode::Day || m_mode == Mode::Week; }
    int dayCount() const { return int(m_first.daysTo(m_last)) + 1; }
    QDate weekStart(const QDate &day) const;
    // An entry is laid in the days' strip when it lasts whole days.
    bool inDayStrip(const CalendarEvent &e) const;

    void layoutItems();
    void layoutTimeGrid();
    void layoutWeeks();
    void updateScrollBar();

    int columnWidth() const;
    int timeTop() const { return HeaderHeight + m_stripHeight; }
    QDateTime momentAt(const QPoint &pos, bool snapDown = true) const;
    QDate dayAt(const QPoint &pos) const;
    int itemAt(const QPoint &pos) const;

    void paintTimeGrid(class QPainter &p);
    void paintWeeks(QPainter &p);
    void paintYear(QPainter &p);
    void paintItem(QPainter &p, const Item &item);
    QRect monthRect(int month) const;

    static constexpr int HeaderHeight = 24;
    static constexpr int RulerWidth = 56;
    static constexpr int HourHeight = 44;
    static constexpr int LineHeight = 18;
    static constexpr int SnapSecs = 15 * 60;

    CalendarStore *m_store = nullptr;
    Mode m_mode = Mode::Day;
    bool m_mondayFirst = false;
    QDate m_anchor;
    QDate m_first, m_last;
    QDateTime m_selStart, m_selFinish;
    QList<CalendarEvent> m_events;
    QList<Item> m_items;
    QSet<QDate> m_busyDays;
    QHash<QDate, int> m_hidden; // entries not drawn in a week cell
    int m_stripHeight = LineHeight + 6;
    int m_selected = -1;

    Drag m_drag = Drag::None;
    QPoint m_pressPos;
    QDateTime m_pressMoment;
    bool m_dragging = false;
    QDateTime m_previewStart, m_previewFinish;
};
