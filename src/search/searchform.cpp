#include "searchform.h"

#include "base/messagebox.h"
#include "data/dm1.h"
#include "widgets/named.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

TSearchForm *SearchForm = nullptr;

TSearchForm::TSearchForm(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(u"SearchForm"_s);
    setWindowTitle(u"搜索记录"_s);

    Mode = named(new QComboBox, u"Mode"_s);
    for (const SearchQuery::Module &m : SearchQuery::modules())
        Mode->addItem(m.caption);
    Mode->setCurrentIndex(-1); // no module until one is chosen

    auto *joins = new QWidget;
    RzRadioButton1 = named(new QRadioButton(u"逻辑与"_s), u"RzRadioButton1"_s);
    RzRadioButton2 = named(new QRadioButton(u"逻辑或"_s), u"RzRadioButton2"_s);
    RzRadioButton1->setChecked(true);
    auto *joinRow = new QHBoxLayout(joins);
    joinRow->setContentsMargins(0, 0, 0, 0);
    joinRow->addWidget(RzRadioButton1);
    joinRow->addWidget(RzRadioButton2);
    joinRow->addStretch();

    CheckGroup = named(new QGroupBox(u"数据查询条件"_s), u"CheckGroup"_s);
    auto row = [this](int tag, QCheckBox **check, QComboBox **fields, QComboBox **operators,
                      QLineEdit **box) {
        *check = named(new QCheckBox(QString::number(tag)), u"RzCheckBox%1"_s.arg(tag));
        *fields = named(new QComboBox, u"RzComboBox%1"_s.arg(tag));
        (*fields)->setMinimumContentsLength(8);
        *operators = named(new QComboBox, u"RzComboBox%1"_s.arg(tag + 2));
        (*operators)->addItems(SearchQuery::operatorCaptions());
        (*operators)->setCurrentIndex(SearchQuery::Equal);
        *box = named(new QLineEdit, u"RzEdit%1"_s.arg(tag));
        (*box)->setProperty("tag", tag);
        (*box)->setMinimumWidth(160);
        (*box)->installEventFilter(this);
    };
    row(1, &RzCheckBox1, &RzComboBox1, &RzComboBox3, &RzEdit1);
    row(2, &RzCheckBox2, &RzComboBox2, &RzComboBox4, &RzEdit2);
    auto *rows = new QGridLayout(CheckGroup);
    rows->addWidget(RzCheckBox1, 0, 0);
    rows->addWidget(RzComboBox1, 0, 1);
    rows->addWidget(RzComboBox3, 0, 2);
    rows->addWidget(RzEdit1, 0, 3);
    rows->addWidget(RzCheckBox2, 1, 0);
    rows->addWidget(RzComboBox2, 1, 1);
    rows->addWidget(RzComboBox4, 1, 2);
    rows->addWidget(RzEdit2, 1, 3);
    rows->setColumnStretch(3, 1);

    SearchButton = namedButton(u"SearchButton"_s, u"搜索记录"_s);
    SearchButton->setDefault(true);

    auto *choices = new QFormLayout;
    choices->addRow(u"选择查询模块："_s, Mode);
    choices->addRow(u"数据查询方式："_s, joins);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(SearchButton);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(choices);
    layout->addWidget(CheckGroup);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(Mode, &QComboBox::currentIndexChanged, this, &TSearchForm::ModeChange);
    connect(RzComboBox3, &QComboBox::currentIndexChanged, this, &TSearchForm::RzComboBox3Change);
    connect(RzComboBox4, &QComboBox::currentIndexChanged, this, &TSearchForm::RzComboBox4Change);
    connect(SearchButton, &QPushButton::clicked, this, &TSearchForm::SearchButtonClick);
}

QString TSearchForm::TransformData(const QString &table, const QString &caption)
{
    return DM1 ? SearchQuery::TransformData(DM1->TransformTable, table, caption) : QString();
}

void TSearchForm::ModeChange()
{
    const int module = Mode->currentIndex();
    if (module < 0 || module >= SearchQuery::modules().size())
        return;
    m_module = module;
    RzComboBox1->clear();
    RzComboBox2->clear();
    if (!DM1)
        return;
    const QStringList captions = DM1->TransformTable.captions(SearchQuery::modules()[module].table);
    RzComboBox1->addItems(captions);
    RzComboBox2->addItems(captions);
    RzComboBox1->setCurrentIndex(captions.isEmpty() ? -1 : 0);
    RzComboBox2->setCurrentIndex(captions.isEmpty() ? -1 : 0);
}

void TSearchForm::operatorChanged(QComboBox *operators, QLineEdit *box)
{
    if (SearchQuery::takesValue(operators->currentIndex())) {
        box->setEnabled(true); // what it holds stays
        return;
    }
    // "空" and "非空" need no value; the space keeps the row complete.
    box->setEnabled(false);
    box->setText(u" "_s);
}

void TSearchForm::RzComboBox3Change()
{
    operatorChanged(RzComboBox3, RzEdit1);
}

void TSearchForm::RzComboBox4Change()
{
    operatorChanged(RzComboBox4, RzEdit2);
}

bool TSearchForm::TestSearchTerm() const
{
    if (!RzCheckBox1->isChecked() && !RzCheckBox2->isChecked())
        return true;
    return (RzCheckBox1->isChecked() && RzEdit1->text().isEmpty()) ||
           (RzCheckBox2->isChecked() && RzEdit2->text().isEmpty());
}

SearchQuery TSearchForm::SQLBuild() const
{
    QList<SearchQuery::Term> terms;
    if (RzCheckBox1->isChecked())
        terms.append({RzComboBox1->currentText(), RzComboBox3->currentIndex(), RzEdit1->text()});
    if (RzCheckBox2->isChecked())
        terms.append({RzComboBox2->currentText(), RzComboBox4->currentIndex(), RzEdit2->text()});
    const auto join = RzRadioButton2->isChecked() ? SearchQuery::Join::Or : SearchQuery::Join::And;
    return SearchQuery(m_module, join, terms);
}

void TSearchForm::SearchButtonClick()
{
    if (m_module < 0 || !DM1)
        return; // no module chosen: nothing to search
    if (TestSearchTerm()) {
        MessageBoxes::show(u"错误"_s, u"您输入的搜索条件不完全，请重新输入。"_s,
                           MessageIcon::Warning);
        return;
    }
    QString error;
    switch (SQLBuild().run(*DM1, &error)) {
    case SearchQuery::Outcome::Found:
        // Closed first, so that a list opened modally stands alone.
        accept();
        if (ShowWindows)
            ShowWindows(SearchQuery::modules()[m_module].tag);
        return;
    case SearchQuery::Outcome::NoneFound:
        MessageBoxes::show(u"提示"_s, u"没有找到任何记录，请点击确定后重新设置查询条件!"_s,
                           MessageIcon::Warning);
        return;
    case SearchQuery::Outcome::Incomplete:
    case SearchQuery::Outcome::Failed:
        if (!error.isEmpty())
            qWarning("search failed: %s", qPrintable(error));
        MessageBoxes::show(u"错误"_s, u"数据查询出现意外错误，请点击确定返回!"_s,
                           MessageIcon::Critical);
        return;
    }
}

bool TSearchForm::TestDateTime(int tag, QLineEdit *box)
{
    const QString text = box->text();
    if (text.isEmpty())
        return true;
    const QString caption = (tag == 1 ? RzComboBox1 : RzComboBox2)->currentText();
    QString warning;
    if (caption.contains(u"日期"_s)) {
        if (!SearchQuery::readDate(text).isValid())
            warning = u"您输入的日期格式不正确，请按照“2008-01-01”的格式重新输入!"_s;
    } else if (caption.contains(u"时间"_s)) {
        // The times searched are moments: a day, or a day and its time.
        if (!SearchQuery::readDate(text).isValid() && !SearchQuery::readDateTime(text).isValid())
            warning = u"您输入的时间格式不正确，请按照“12:00”的格式重新输入!"_s;
    }
    if (warning.isEmpty())
        return true;
    MessageBoxes::show(u"错误"_s, warning, MessageIcon::Warning);
    box->setFocus();
    return false;
}

void TSearchForm::RzEdit2Exit(QLineEdit *box)
{
    if (m_checking || !isVisible())
        return;
    m_checking = true;
    TestDateTime(box->property("tag").toInt(), box);
    m_checking = false;
}

bool TSearchForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusOut && (watched == RzEdit1 || watched == RzEdit2)) {
        // Another window taking the focus (a message box, a menu) is no leaving.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            RzEdit2Exit(static_cast<QLineEdit *>(watched));
    }
    return QDialog::eventFilter(watched, event);
}
