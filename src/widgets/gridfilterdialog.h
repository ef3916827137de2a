#pragma once

#include "data/cursorsql.h"
#include "widgets/cursorgrid.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QTableWidget;

// The grid's own filter ("过滤显示"): conditions on the grid's columns that
// narrow the rows shown without changing the window's statement. Each row
// is a column, an operator and a value; all of them must hold.
class GridFilterDialog : public QDialog
{
    Q_OBJECT

public:
    explicit GridFilterDialog(const QList<GridColumn> &columns, QWidget *parent = nullptr);

    void setConditions(const QList<FilterCondition> &conditions);
    // The conditions as entered; false with a message for a value that does
    // not read as the column's kind.
    bool conditions(QList<FilterCondition> *result, QString *problem) const;

    QTableWidget *table() const { return m_table; }
    void addCondition(const QString &field = {}, FilterOp op = FilterOp::Contains,
                      const QString &value = {});

    static QString operatorText(FilterOp op);

    void accept() override;

private:
    QList<GridColumn> m_columns;
    QTableWidget *m_table;
};
