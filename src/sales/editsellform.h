#pragma once

#include "widgets/recordeditor.h"

class CursorGrid;
class DateBox;
class MemoEdit;
class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;

// The order editor "编辑销售记录": the order's header on the current row of
// the client's orders cursor, and its lines, edited in place. A new order
// is stored when it is made; closing without saving takes it away again,
// lines and all. An existing order is left as it was.
class TEditSellForm : public RecordEditor
{
    Q_OBJECT

public:
    explicit TEditSellForm(QWidget *parent = nullptr);

    // New-order mode: closing without saving discards the order.
    void setNewOrder(bool newOrder) { m_newOrder = newOrder; }
    bool isNewOrder() const { return m_newOrder; }

    // "新增": a line through the product picker; "删除": the current line,
    // after the question.
    void addLine();
    void deleteLine();
    // "保存": the order (with its operator) and a line being changed.
    void saveOrder();

    QLineEdit *RzDBEdit1;
    DateBox *cxDBDateEdit1;
    QLabel *DBText1;
    MemoEdit *RzDBMemo1;
    CursorGrid *RzDBGrid1;
    QMenu *PopupMenu1;
    QAction *N1, *N2;
    QPushButton *RzBitBtn1, *RzBitBtn2;

public slots:
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;
    bool checkBeforeSave() override;
    void afterSaved() override;

private:
    bool m_newOrder = false;
};

extern TEditSellForm *EditSellForm;
