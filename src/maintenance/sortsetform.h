#pragma once

#include <QDialog>

class ChoiceGroup;
class CursorGrid;

// "数据库类别维护": the entries of one category group at a time, for
// deleting the ones no longer wanted.
class TSortSetForm : public QDialog
{
    Q_OBJECT

public:
    explicit TSortSetForm(QWidget *parent = nullptr);

    static const QStringList &groups();
    // Narrows the category cursor to the group at index.
    void chooseGroup(int index);
    // The grid's Delete key: asks, then deletes the focused entry.
    void deleteEntry();

    ChoiceGroup *RadioGroup1;
    CursorGrid *cxGrid;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
};

extern TSortSetForm *SortSetForm;
