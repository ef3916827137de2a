#pragma once

#include <QGridLayout>

// The grid of a form: each field with its label right-aligned before it.
class FormGrid : public QGridLayout
{
public:
    using QGridLayout::QGridLayout;

    // The label at (row, column), the field after it over span cells; a
    // memo's label stands at its top.
    void addField(const QString &label, QWidget *field, int row, int column, int span = 1);
    void addField(const QString &label, QLayout *fields, int row, int column, int span = 1);

private:
    void addLabel(const QString &label, int row, int column, bool top);
};

// A row of buttons under a form: what is given for the left (a navigator),
// then the buttons at the right.
class QHBoxLayout;
class QPushButton;
QHBoxLayout *formButtonRow(QWidget *left, const QList<QPushButton *> &buttons);
