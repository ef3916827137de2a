#include "formgrid.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

void FormGrid::addLabel(const QString &label, int row, int column, bool top)
{
    if (!label.isEmpty())
        addWidget(new QLabel(label), row, column,
                  Qt::AlignRight | (top ? Qt::AlignTop : Qt::AlignVCenter));
}

void FormGrid::addField(const QString &label, QWidget *field, int row, int column, int span)
{
    addLabel(label, row, column, qobject_cast<QPlainTextEdit *>(field) != nullptr);
    addWidget(field, row, column + 1, 1, span);
}

void FormGrid::addField(const QString &label, QLayout *fields, int row, int column, int span)
{
    addLabel(label, row, column, false);
    addLayout(fields, row, column + 1, 1, span);
}

QHBoxLayout *formButtonRow(QWidget *left, const QList<QPushButton *> &buttons)
{
    auto *row = new QHBoxLayout;
    if (left)
        row->addWidget(left);
    row->addStretch();
    for (QPushButton *b : buttons)
        row->addWidget(b);
    return row;
}
