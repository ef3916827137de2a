#pragma once

#include <QWidget>

class QToolButton;
class SharedCursor;

// First, previous, next and last record of a cursor, as an editor's
// navigator. A pending row is saved before moving, as the editors expect.
class RecordNavigator : public QWidget
{
    Q_OBJECT

public:
    explicit RecordNavigator(QWidget *parent = nullptr);

    void setCursor(SharedCursor *cursor);
    QToolButton *navFirst, *navPrior, *navNext, *navLast;

signals:
    // Asked before a move; a handler returns false in *allowed to stop it.
    void aboutToMove(bool *allowed);

private:
    void move(bool (SharedCursor::*step)());
    void updateButtons();

    SharedCursor *m_cursor = nullptr;
};
