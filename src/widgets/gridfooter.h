#pragma once

#include "data/cursorsql.h"

#include <QHash>
#include <QWidget>

class CursorGrid;
class QAbstractScrollArea;
class QHeaderView;

// The footer under a grid: the sums and counts its columns ask for, over
// every row the cursor's statement and filter give, not just the rows read.
// The figures are asked of the database on a thread of their own, once
// when the statement or filter changes and again after a save or delete;
// scrolling asks nothing.
class GridFooter : public QWidget
{
    Q_OBJECT

public:
    explicit GridFooter(CursorGrid *grid, QWidget *parent = nullptr);

    // The text shown under a grid column; empty while it is being counted.
    QString textFor(const QString &field) const { return m_texts.value(field.toLower()); }
    bool hasSummaries() const;
    bool isCounting() const { return m_counting; }
    QSize sizeHint() const override;

    // Asks again for the figures of the rows the cursor shows now; unless
    // forced, a new order of the same rows asks nothing.
    void recount(bool force = true);
    // Lines the figures up under another view of the same columns (the grouped one).
    void followView(QAbstractScrollArea *view, QHeaderView *header);

signals:
    void counted();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void bindCursor();

    CursorGrid *m_grid;
    QObject *m_cursorConnections = nullptr;
    QHash<QString, QString> m_texts; // by lower-case field
    BoundSql m_last;
    QString m_lastOrder;
    QAbstractScrollArea *m_view = nullptr;
    QHeaderView *m_header = nullptr;
    QObject *m_viewConnections = nullptr;
    quint64 m_ticket = 0;
    bool m_counting = false;
};
