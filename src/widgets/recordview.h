#pragma once

#include <QGroupBox>

class QDataWidgetMapper;
class QGridLayout;
class SharedCursor;

// The current row of a cursor shown read-only in labelled fields, for the
// detail panels of a list window. It follows the cursor as it moves and as
// rows are read again.
class RecordView : public QGroupBox
{
    Q_OBJECT

public:
    explicit RecordView(const QString &title, QWidget *parent = nullptr);

    // A labelled field at a cell of the view's grid; a memo when lines > 1.
    QWidget *addField(const QString &label, const QString &column, int row, int gridColumn,
                      int span = 1, int lines = 1);
    void setCursor(SharedCursor *cursor);
    QGridLayout *grid() const { return m_grid; }

private:
    void remap();
    void follow();

    SharedCursor *m_cursor = nullptr;
    QDataWidgetMapper *m_mapper;
    QGridLayout *m_grid;
    QList<QPair<QWidget *, QString>> m_fields;
};
