#include "recordview.h"

#include "data/sharedcursor.h"

#include <QDataWidgetMapper>
#include <QDateTime>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStyledItemDelegate>

namespace {

// Shows each value as its text; a date and time without the seconds' noise.
class TextDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void setEditorData(QWidget *field, const QModelIndex &index) const override
    {
        const QVariant value = index.data(Qt::EditRole);
        QString text = value.toString().trimmed();
        if (value.typeId() == QMetaType::QDateTime) {
            const QDateTime time = value.toDateTime();
            text =
                time.toString(time.time() == QTime(0, 0) ? QStringLiteral("yyyy-MM-dd")
                                                         : QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        } else if (value.typeId() == QMetaType::Bool)
            text = value.toBool() ? QStringLiteral("是") : QString();
        if (auto *memo = qobject_cast<QPlainTextEdit *>(field))
            memo->setPlainText(text);
        else if (auto *line = qobject_cast<QLineEdit *>(field))
            line->setText(text);
    }
    void setModelData(QWidget *, QAbstractItemModel *, const QModelIndex &) const override {}
};

} // namespace

RecordView::RecordView(const QString &title, QWidget *parent)
    : QGroupBox(title, parent)
    , m_mapper(new QDataWidgetMapper(this))
    , m_grid(new QGridLayout(this))
{
    m_mapper->setItemDelegate(new TextDelegate(this));
    m_grid->setContentsMargins(6, 4, 6, 4);
    m_grid->setVerticalSpacing(3);
    m_mapper->setSubmitPolicy(QDataWidgetMapper::ManualSubmit);
}

QWidget *RecordView::addField(const QString &label, const QString &column, int row, int gridColumn,
                              int span, int lines)
{
    QWidget *field = nullptr;
    if (lines > 1) {
        auto *memo = new QPlainTextEdit;
        memo->setReadOnly(true);
        memo->setFixedHeight(memo->fontMetrics().lineSpacing() * lines + 10);
        field = memo;
    } else {
        auto *line = new QLineEdit;
        line->setReadOnly(true);
        field = line;
    }
    field->setObjectName(QStringLiteral("view") + column);
    if (!label.isEmpty())
        m_grid->addWidget(new QLabel(label), row, gridColumn * 2, Qt::AlignRight);
    m_grid->addWidget(field, row, gridColumn * 2 + 1, 1, span * 2 - 1);
    m_fields.append({field, column});
    remap();
    return field;
}

void RecordView::setCursor(SharedCursor *cursor)
{
    if (m_cursor)
        disconnect(m_cursor, nullptr, this, nullptr);
    m_cursor = cursor;
    m_mapper->setModel(cursor);
    if (!cursor)
        return;
    connect(cursor, &SharedCursor::afterScroll, this, &RecordView::follow);
    connect(cursor, &SharedCursor::afterOpen, this, &RecordView::remap);
    connect(cursor, &QAbstractItemModel::modelReset, this, &RecordView::follow);
    connect(cursor, &QAbstractItemModel::dataChanged, this, &RecordView::follow);
    remap();
}

void RecordView::remap()
{
    if (!m_cursor)
        return;
    m_mapper->clearMapping();
    for (const auto &[field, column] : std::as_const(m_fields)) {
        const int section = m_cursor->columnIndex(column);
        if (section >= 0)
            m_mapper->addMapping(field, section);
    }
    follow();
}

void RecordView::follow()
{
    if (!m_cursor)
        return;
    const int row = m_cursor->currentRow();
    if (row < 0) {
        for (const auto &[field, column] : std::as_const(m_fields)) {
            if (auto *memo = qobject_cast<QPlainTextEdit *>(field))
                memo->clear();
            else if (auto *line = qobject_cast<QLineEdit *>(field))
                line->clear();
        }
        return;
    }
    if (m_mapper->currentIndex() == row)
        m_mapper->revert(); // the same row read again
    else
        m_mapper->setCurrentIndex(row);
}
