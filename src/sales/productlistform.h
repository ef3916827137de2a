#pragma once

#include "data/cursorsql.h"

#include <QDialog>

class CursorGrid;
class QComboBox;
class QLineEdit;
class QPushButton;

// The product picker "产品列表" of the order editor: the product cursor,
// narrowed by a search, and "选择" turning the chosen product into the
// order's new line. An order holds a product once.
class TProductListForm : public QDialog
{
    Q_OBJECT

public:
    explicit TProductListForm(QWidget *parent = nullptr);

    // "搜索": false when the input was incomplete, nothing was found or the
    // search failed (the full list is then shown again).
    bool search();
    // "复位": the whole catalogue again.
    void reset();
    // "选择": adds the current product to the order; false (the picker stays)
    // when the order has it already or the line could not be stored.
    bool choose();

    CursorGrid *cxGrid1;
    QComboBox *RzComboBox1, *RzComboBox2;
    QLineEdit *RzEdit1;
    QPushButton *RzBitBtn1, *RzBitBtn2, *RzBitBtn3, *RzBitBtn4;

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool showProducts(const QList<FilterCondition> &conditions);
};

extern TProductListForm *ProductListForm;
