#pragma once

#include "search/searchquery.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The search window "搜索记录": a record module, one or two conditions on
// its columns joined by "逻辑与" or "逻辑或", and "搜索记录", which narrows
// the module's list and opens it. Created once at start-up and shown
// modally; its choices stay as they were left.
class TSearchForm : public QDialog
{
    Q_OBJECT

public:
    explicit TSearchForm(QWidget *parent = nullptr);

    // Opens a list window by its tag: the main window's ShowWindows.
    std::function<void(int tag)> ShowWindows;

    QComboBox *Mode;
    QRadioButton *RzRadioButton1; // "逻辑与"
    QRadioButton *RzRadioButton2; // "逻辑或"
    QGroupBox *CheckGroup;
    QCheckBox *RzCheckBox1, *RzCheckBox2;
    QComboBox *RzComboBox1, *RzComboBox3; // row 1: field, operator
    QLineEdit *RzEdit1;
    QComboBox *RzComboBox2, *RzComboBox4; // row 2: field, operator
    QLineEdit *RzEdit2;
    QPushButton *SearchButton;

    // The module chosen in Mode: its fields fill both field lists.
    void ModeChange();
    // Runs the search; on success opens the module's list and closes.
    void SearchButtonClick();
    // True when the conditions are incomplete: no row ticked, or a ticked
    // row with an empty value box.
    bool TestSearchTerm() const;
    // The search the window's choices state.
    SearchQuery SQLBuild() const;
    static QString TranslationOperator(int position)
    {
        return SearchQuery::TranslationOperator(position);
    }
    // The value box of row tag (1 or 2) left: a field holding "日期" takes
    // a date, one holding "时间" a date or a date and time. Warns and
    // takes the focus back otherwise; false then.
    bool TestDateTime(int tag, QLineEdit *box);
    void RzComboBox3Change();
    void RzComboBox4Change();
    // The column a caption stands for in a table; empty when none.
    static QString TransformData(const QString &table, const QString &caption);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void operatorChanged(QComboBox *operators, QLineEdit *box);
    void RzEdit2Exit(QLineEdit *box);

    int m_module = -1;
    bool m_checking = false;
};

extern TSearchForm *SearchForm;
