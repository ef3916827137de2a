#include "celleditors.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDoubleValidator>
#include <QLineEdit>
#include <QSpinBox>
#include <QTimeEdit>

#include <climits>

using namespace Qt::StringLiterals;

namespace {
// Amounts and counts always group their thousands, whatever the locale says.
QLocale grouping(const QLocale &locale)
{
    QLocale l = locale;
    l.setNumberOptions(QLocale::DefaultNumberOptions);
    return l;
}
} // namespace

QString DateEditDelegate::displayText(const QVariant &value, const QLocale &) const
{
    return value.toDateTime().date().toString(u"yyyy-MM-dd"_s);
}

QWidget *DateEditDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                        const QModelIndex &) const
{
    auto *edit = new QDateEdit(parent);
    edit->setDisplayFormat(u"yyyy-MM-dd"_s);
    edit->setCalendarPopup(true);
    return edit;
}

void DateEditDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    const QDate date = index.data(Qt::EditRole).toDateTime().date();
    static_cast<QDateEdit *>(editor)->setDate(date.isValid() ? date : QDate::currentDate());
}

void DateEditDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                    const QModelIndex &index) const
{
    // The cell shows the date only; the time of day the row holds stays.
    const QDateTime stored = index.data(Qt::EditRole).toDateTime();
    model->setData(index, QDateTime(static_cast<QDateEdit *>(editor)->date(),
                                    stored.isValid() ? stored.time() : QTime(0, 0)));
}

QString TimeEditDelegate::displayText(const QVariant &value, const QLocale &) const
{
    return value.toDateTime().time().toString(u"HH:mm"_s);
}

QWidget *TimeEditDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                        const QModelIndex &) const
{
    auto *edit = new QTimeEdit(parent);
    edit->setDisplayFormat(u"HH:mm"_s);
    return edit;
}

void TimeEditDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    static_cast<QTimeEdit *>(editor)->setTime(index.data(Qt::EditRole).toDateTime().time());
}

void TimeEditDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                    const QModelIndex &index) const
{
    // A time of day is kept on the zero date.
    model->setData(index, QDateTime(QDate(1899, 12, 30), static_cast<QTimeEdit *>(editor)->time()));
}

const QString MoneyEditDelegate::Placeholder = u"<请输入金额>"_s;

QString MoneyEditDelegate::displayText(const QVariant &value, const QLocale &locale) const
{
    if (value.isNull() || value.toString().isEmpty())
        return {};
    return grouping(locale).toString(value.toDouble(), 'f', 2);
}

void MoneyEditDelegate::initStyleOption(QStyleOptionViewItem *option,
                                        const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    option->displayAlignment = Qt::AlignCenter;
}

QWidget *MoneyEditDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                         const QModelIndex &) const
{
    auto *edit = new QLineEdit(parent);
    edit->setAlignment(Qt::AlignCenter);
    edit->setPlaceholderText(Placeholder);
    auto *validator = new QDoubleValidator(-1e15, 1e15, 2, edit);
    validator->setNotation(QDoubleValidator::StandardNotation);
    edit->setValidator(validator);
    return edit;
}

void MoneyEditDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    const QVariant value = index.data(Qt::EditRole);
    static_cast<QLineEdit *>(editor)->setText(
        value.isNull() ? QString() : QString::number(value.toDouble(), 'f', 2));
}

void MoneyEditDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                     const QModelIndex &index) const
{
    const QString text = static_cast<QLineEdit *>(editor)->text().trimmed();
    bool ok = false;
    const double amount = QLocale().toDouble(text, &ok);
    model->setData(index, text.isEmpty() ? QVariant() : QVariant(ok ? amount : text.toDouble()));
}

QString IntegerEditDelegate::displayText(const QVariant &value, const QLocale &locale) const
{
    const qlonglong n = value.toLongLong();
    return n == 0 ? QString() : grouping(locale).toString(n);
}

void IntegerEditDelegate::initStyleOption(QStyleOptionViewItem *option,
                                          const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    option->displayAlignment = Qt::AlignCenter;
}

QWidget *IntegerEditDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                           const QModelIndex &) const
{
    auto *spin = new QSpinBox(parent);
    spin->setRange(INT_MIN, INT_MAX);
    spin->setAlignment(Qt::AlignCenter);
    spin->setGroupSeparatorShown(true);
    return spin;
}

ChoiceEditDelegate::ChoiceEditDelegate(const QStringList &choices, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_choices(choices)
{}

QWidget *ChoiceEditDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                          const QModelIndex &) const
{
    auto *box = new QComboBox(parent);
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->addItems(m_choices);
    return box;
}

void ChoiceEditDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    static_cast<QComboBox *>(editor)->setCurrentText(index.data(Qt::DisplayRole).toString());
}

void ChoiceEditDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                      const QModelIndex &index) const
{
    model->setData(index, static_cast<QComboBox *>(editor)->currentText().trimmed());
}
