#include "keywordlistwindow.h"

#include "base/messagebox.h"
#include "data/dm1.h"
#include "data/keywordsearch.h"
#include "widgets/datagrid.h"
#include "widgets/gridoutput.h"
#include "widgets/named.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

KeywordListWindow::KeywordListWindow(const Texts &texts, QWidget *parent)
    : ListWindow(parent)
    , m_texts(texts)
{
    KeyList = named(new QComboBox, u"KeyList"_s);
    KeyList->addItems(texts.fields);
    KeyList->setCurrentIndex(-1);
    KeyList->setMinimumContentsLength(6);
    List = named(new QComboBox, u"List"_s);
    List->addItems(KeywordSearch::operatorCaptions());
    List->setCurrentIndex(-1);
    List->setMinimumContentsLength(5);
    Key = named(new QLineEdit, u"Key"_s);
    Key->setClearButtonEnabled(true);
    RzBitBtn1 = namedButton(u"RzBitBtn1"_s, u"搜索"_s);
    RzBitBtn2 = namedButton(u"RzBitBtn2"_s, u"复位"_s);
    RzBitBtn3 = namedButton(u"RzBitBtn3"_s, u"打印"_s);
    RzBitBtn4 = namedButton(u"RzBitBtn4"_s, u"导出"_s);

    auto *bar = new QHBoxLayout;
    bar->addWidget(new QLabel(u"字段："_s));
    bar->addWidget(KeyList);
    bar->addWidget(List);
    bar->addWidget(new QLabel(u"关键词语："_s));
    bar->addWidget(Key, 1);
    for (QPushButton *b : {RzBitBtn1, RzBitBtn2, RzBitBtn3, RzBitBtn4})
        bar->addWidget(b);
    mainLayout()->insertLayout(0, bar);

    connect(KeyList, &QComboBox::currentIndexChanged, this, &KeywordListWindow::fieldChanged);
    connect(List, &QComboBox::currentIndexChanged, this, &KeywordListWindow::operatorChanged);
    connect(Key, &QLineEdit::returnPressed, this, &KeywordListWindow::search);
    connect(RzBitBtn1, &QPushButton::clicked, this, &KeywordListWindow::search);
    connect(RzBitBtn2, &QPushButton::clicked, this, [this] { resetList(); });
    connect(RzBitBtn3, &QPushButton::clicked, this, [this] { run(m_texts.printCode); });
    // The button runs the window's export entry, for users allowed to export.
    connect(RzBitBtn4, &QPushButton::clicked, this, [this] {
        if (QAction *entry = exportEntry())
            run(entry->data().toInt());
    });
}

void KeywordListWindow::showEvent(QShowEvent *event)
{
    // The buttons follow their entries: printing and exporting may wait.
    RzBitBtn3->setEnabled(GridOutput::canPrint());
    RzBitBtn4->setEnabled(GridOutput::canExport());
    RzBitBtn4->setVisible(exportEntry() && GridOutput::exportAllowed());
    ListWindow::showEvent(event);
}

void KeywordListWindow::fieldChanged()
{
    if (!m_texts.dateFixesOperator)
        return;
    const bool date = KeyList->currentText() == m_texts.dateCaption;
    if (date)
        List->setCurrentIndex(int(KeywordSearch::Operator::Equal));
    List->setEnabled(!date);
}

void KeywordListWindow::operatorChanged()
{
    const int op = List->currentIndex();
    if (op >= 0)
        Key->setEnabled(KeywordSearch::takesKeyword(op));
}

bool KeywordListWindow::search()
{
    const KeywordSearch::Request request{m_texts.table, KeyList->currentText(),
                                         List->currentIndex(), Key->text(), m_texts.dateCaption};
    QList<FilterCondition> conditions;
    const auto problem = KeywordSearch::conditions(DM1->TransformTable, request, &conditions);
    switch (problem) {
    case KeywordSearch::Problem::Incomplete:
        MessageBoxes::show(u"提示"_s, u"请输入完整的搜索信息后再试！"_s, MessageIcon::Warning);
        return false;
    case KeywordSearch::Problem::BadDate:
        MessageBoxes::show(u"错误"_s,
                           u"您输入的日期格式不正确，请按照“2008-01-01”的格式重新输入！"_s,
                           MessageIcon::Critical);
        return false;
    case KeywordSearch::Problem::NoColumn:
    case KeywordSearch::Problem::None:
        break;
    }
    if (problem == KeywordSearch::Problem::NoColumn || !showStatement(conditions)) {
        resetList();
        MessageBoxes::show(u"错误"_s, m_texts.failure, MessageIcon::Critical);
        return false;
    }
    if (cursor()->isEmpty()) {
        MessageBoxes::show(u"信息"_s, m_texts.notFound.arg(Key->text()), MessageIcon::Information);
        resetList();
        return false;
    }
    return true;
}

bool KeywordListWindow::showStatement(const QList<FilterCondition> &conditions)
{
    SharedCursor *list = cursor();
    if (!list)
        return false;
    list->close();
    return list->setStatement(baseStatement(), conditions) && list->open();
}
