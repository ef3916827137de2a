#pragma once

#include "widgets/recordeditor.h"

class MemoEdit;
class QComboBox;
class QLineEdit;
class QPushButton;

// The product editor "编辑产品信息" on the current row of the product
// cursor; a product's code and name are each kept unique.
class TEditProductForm : public RecordEditor
{
    Q_OBJECT

public:
    explicit TEditProductForm(QWidget *parent = nullptr);

    // The check of the code (tag 1) or name (tag 2) box just left: false,
    // with the message and the box's text undone, when another product has
    // that code or name.
    bool TestProduct(int tag);

    QLineEdit *RzDBEdit1, *RzDBEdit2, *RzDBEdit3, *RzDBEdit4, *RzDBEdit5;
    QComboBox *RzDBComboBox1;
    MemoEdit *RzDBMemo1;
    RecordNavigator *RzDBNavigator1;
    QPushButton *RzBitBtn1, *RzBitBtn2;

protected:
    void showEvent(QShowEvent *event) override;
};

extern TEditProductForm *EditProductForm;
