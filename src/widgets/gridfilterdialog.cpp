#include "gridfilterdialog.h"

#include "base/messagebox.h"
#include "widgets/named.h"

#include <QComboBox>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
const QList<FilterOp> Operators{FilterOp::Contains,     FilterOp::Equal,     FilterOp::NotEqual,
                                FilterOp::Less,         FilterOp::LessEqual, FilterOp::Greater,
                                FilterOp::GreaterEqual, FilterOp::IsNull,    FilterOp::IsNotNull};

bool isDate(DisplayFormat f)
{
    return f == DisplayFormat::Date || f == DisplayFormat::DateTime ||
           f == DisplayFormat::LocaleDateTime || f == DisplayFormat::Time;
}

bool isNumber(DisplayFormat f)
{
    return f == DisplayFormat::Money || f == DisplayFormat::Integer || f == DisplayFormat::Number ||
           f == DisplayFormat::Minutes;
}
} // namespace

QString GridFilterDialog::operatorText(FilterOp op)
{
    switch (op) {
    case FilterOp::Contains:
        return u"包含"_s;
    case FilterOp::Equal:
        return u"等于"_s;
    case FilterOp::NotEqual:
        return u"不等于"_s;
    case FilterOp::Less:
        return u"小于"_s;
    case FilterOp::LessEqual:
        return u"小于或等于"_s;
    case FilterOp::Greater:
        return u"大于"_s;
    case FilterOp::GreaterEqual:
        return u"大于或等于"_s;
    case FilterOp::IsNull:
        return u"是空"_s;
    case FilterOp::IsNotNull:
        return u"非空"_s;
    default:
        break;
    }
    return {};
}

GridFilterDialog::GridFilterDialog(const QList<GridColumn> &columns, QWidget *parent)
    : QDialog(parent)
    , m_columns(columns)
{
    setObjectName(u"GridFilterDialog"_s);
    setWindowTitle(u"过滤显示"_s);
    m_table = named(new QTableWidget(0, 3), u"conditions"_s);
    m_table->setHorizontalHeaderLabels({u"字段"_s, u"条件"_s, u"值"_s});
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->verticalHeader()->hide();
    m_table->setColumnWidth(0, 130);
    m_table->setColumnWidth(1, 110);
    m_table->setMinimumSize(460, 200);

    auto *add = namedButton(u"btnAdd"_s, u"添加条件"_s);
    auto *remove = namedButton(u"btnRemove"_s, u"删除条件"_s);
    auto *clear = namedButton(u"btnClear"_s, u"清除全部"_s);
    connect(add, &QPushButton::clicked, this, [this] { addCondition(); });
    connect(remove, &QPushButton::clicked, this, [this] {
        if (m_table->currentRow() >= 0)
            m_table->removeRow(m_table->currentRow());
    });
    connect(clear, &QPushButton::clicked, this, [this] { m_table->setRowCount(0); });
    auto *edits = new QHBoxLayout;
    edits->addWidget(add);
    edits->addWidget(remove);
    edits->addWidget(clear);
    edits->addStretch();

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->setObjectName(u"buttons"_s);
    connect(buttons, &QDialogButtonBox::accepted, this, &GridFilterDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(u"只显示符合以下全部条件的记录："_s));
    layout->addWidget(m_table);
    layout->addLayout(edits);
    layout->addWidget(buttons);
}

void GridFilterDialog::addCondition(const QString &field, FilterOp op, const QString &value)
{
    const int row = m_table->rowCount();
    m_table->insertRow(row);
    auto *columnBox = new QComboBox;
    for (const GridColumn &c : std::as_const(m_columns))
        columnBox->addItem(c.caption, c.field);
    if (!field.isEmpty())
        columnBox->setCurrentIndex(qMax(0, columnBox->findData(field)));
    auto *opBox = new QComboBox;
    for (FilterOp o : Operators)
        opBox->addItem(operatorText(o), int(o));
    opBox->setCurrentIndex(qMax(0, opBox->findData(int(op))));
    auto *valueEdit = new QLineEdit(value);
    valueEdit->setEnabled(takesValue(op));
    connect(opBox, &QComboBox::currentIndexChanged, valueEdit, [opBox, valueEdit] {
        valueEdit->setEnabled(takesValue(FilterOp(opBox->currentData().toInt())));
    });
    m_table->setCellWidget(row, 0, columnBox);
    m_table->setCellWidget(row, 1, opBox);
    m_table->setCellWidget(row, 2, valueEdit);
    m_table->setCurrentCell(row, 2);
}

void GridFilterDialog::setConditions(const QList<FilterCondition> &conditions)
{
    m_table->setRowCount(0);
    for (const FilterCondition &c : conditions) {
        QString value = c.value.toString();
        if (c.value.typeId() == QMetaType::QDateTime)
            value = c.value.toDateTime().toString(u"yyyy-MM-dd HH:mm:ss"_s);
        addCondition(c.column, c.op, value);
    }
}

bool GridFilterDialog::conditions(QList<FilterCondition> *result, QString *problem) const
{
    result->clear();
    for (int row = 0; row < m_table->rowCount(); ++row) {
        const auto *columnBox = static_cast<QComboBox *>(m_table->cellWidget(row, 0));
        const auto *opBox = static_cast<QComboBox *>(m_table->cellWidget(row, 1));
        const auto *valueEdit = static_cast<QLineEdit *>(m_table->cellWidget(row, 2));
        const GridColumn &column = m_columns.at(columnBox->currentIndex());
        const FilterOp op = FilterOp(opBox->currentData().toInt());
        const QString text = valueEdit->text().trimmed();
        FilterCondition c{column.field, op, {}};
        if (op == FilterOp::Contains) {
            c.value = text;
        } else if (takesValue(op) && isDate(column.format)) {
            QDateTime dt = QDateTime::fromString(text, u"yyyy-MM-dd HH:mm:ss"_s);
            if (!dt.isValid())
                dt = QDate::fromString(text, u"yyyy-MM-dd"_s).startOfDay();
            if (!dt.isValid()) {
                *problem = u"“%1”不是正确的日期，请按照“2008-01-01”的格式输入。"_s.arg(text);
                return false;
            }
            c.value = dt;
        } else if (takesValue(op) && isNumber(column.format)) {
            bool ok = false;
            const double n = QString(text).remove(u',').toDouble(&ok);
            if (!ok) {
                *problem = u"“%1”不是正确的数字。"_s.arg(text);
                return false;
            }
            c.value = n;
        } else if (takesValue(op)) {
            c.value = text;
        }
        result->append(c);
    }
    return true;
}

void GridFilterDialog::accept()
{
    QList<FilterCondition> checked;
    QString problem;
    if (!conditions(&checked, &problem)) {
        MessageBoxes::show(u"提示"_s, problem, MessageIcon::Warning);
        return;
    }
    QDialog::accept();
}
