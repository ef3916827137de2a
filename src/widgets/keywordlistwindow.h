#pragma once

#include "data/cursorsql.h"
#include "widgets/listwindow.h"

class QComboBox;
class QLineEdit;
class QPushButton;

// A list window with the one-condition filter bar: "字段：" a field of the
// search vocabulary, an operator ("等于", "近似于", "是空", "非空") and
// "关键词语：" a key word, with "搜索", "复位", "打印" and "导出" (the
// window's export entry, shown only to users allowed to export). A search
// replaces the list's statement by the window's statement narrowed by the
// condition (values bound); "复位" brings the whole list back.
class KeywordListWindow : public ListWindow
{
    Q_OBJECT

public:
    struct Texts
    {
        QString table;                  // of the search vocabulary
        QStringList fields;             // the captions offered, in their order
        QString dateCaption;            // the field searched by day
        bool dateFixesOperator = false; // choosing it selects "等于" and locks the operator
        QString notFound;               // "%1" is the key word
        QString failure;
        int printCode = 0; // the command code of the print entry
    };

    explicit KeywordListWindow(const Texts &texts, QWidget *parent = nullptr);

    // Fills the field list from the vocabulary of the window's table.
    void loadFields();
    // "搜索": false when the input was incomplete or nothing was found.
    bool search();

    QComboBox *KeyList;
    QComboBox *List;
    QLineEdit *Key;
    QPushButton *RzBitBtn1, *RzBitBtn2, *RzBitBtn3, *RzBitBtn4;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void fieldChanged();
    void operatorChanged();
    bool showStatement(const QList<FilterCondition> &conditions);

    Texts m_texts;
};
