#include "recordeditor.h"

#include "base/messagebox.h"
#include "data/schema.h"
#include "data/sharedcursor.h"
#include "widgets/datebox.h"
#include "widgets/formgrid.h"
#include "widgets/recordnavigator.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDataWidgetMapper>
#include <QDateEdit>
#include <QEvent>
#include <QLineEdit>
#include <QMetaProperty>
#include <QPlainTextEdit>
#include <QStyledItemDelegate>
#include <QTimer>

using namespace Qt::StringLiterals;

// Fills the fields from the row, and hands back only the fields the user
// changed. A date box hands back its date with the stored time of day.
class RecordEditor::FieldDelegate : public QStyledItemDelegate
{
public:
    explicit FieldDelegate(RecordEditor *editor)
        : QStyledItemDelegate(editor)
        , m_editor(editor)
    {}

    QHash<QWidget *, QByteArray> properties;

    void setEditorData(QWidget *field, const QModelIndex &index) const override
    {
        ++m_editor->m_populating;
        const QByteArray property = properties.value(field);
        const QVariant value = index.data(Qt::EditRole);
        if (!property.isEmpty())
            field->setProperty(property.constData(), value);
        else if (auto *box = qobject_cast<QComboBox *>(field); box && box->isEditable())
            box->setCurrentText(value.toString().trimmed());
        else if (auto *box = qobject_cast<QComboBox *>(field))
            box->setCurrentIndex(box->findText(value.toString().trimmed())); // none for a blank
        else if (auto *box = qobject_cast<DateBox *>(field))
            box->setDate(value.isNull() ? QDate() : value.toDateTime().date());
        else if (auto *date = qobject_cast<QDateTimeEdit *>(field); date && value.isNull())
            date->setDateTime(date->minimumDateTime()); // shows the box's blank
        else
            QStyledItemDelegate::setEditorData(field, index);
        --m_editor->m_populating;
    }

    void setModelData(QWidget *field, QAbstractItemModel *model,
                      const QModelIndex &index) const override
    {
        if (!m_editor->m_changed.contains(field))
            return; // untouched: the row keeps what it holds
        const QByteArray property = properties.value(field);
        if (!property.isEmpty()) {
            model->setData(index, field->property(property.constData()));
            return;
        }
        if (auto *box = qobject_cast<DateBox *>(field)) {
            // A date box keeps the time of day the row holds.
            const QDateTime stored = index.data(Qt::EditRole).toDateTime();
            const QTime time = stored.isValid() ? stored.time() : QTime(0, 0);
            model->setData(index,
                           box->isBlank() ? QVariant() : QVariant(QDateTime(box->date(), time)));
            return;
        }
        auto *date = qobject_cast<QDateTimeEdit *>(field);
        if (date && !(date->displayedSections() & QDateTimeEdit::TimeSections_Mask)) {
            // A date-only box keeps the time of day the row holds.
            if (date->date() == date->minimumDate()) {
                model->setData(index, QVariant());
                return;
            }
            const QDateTime stored = index.data(Qt::EditRole).toDateTime();
            const QTime time = stored.isValid() ? stored.time() : QTime(0, 0);
            model->setData(index, QDateTime(date->date(), time));
            return;
        }
        QStyledItemDelegate::setModelData(field, model, index);
    }

private:
    RecordEditor *m_editor;
};

RecordEditor::RecordEditor(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
    , m_mapper(new QDataWidgetMapper(this))
    , m_questionIcon(MessageIcon::Question)
{
    m_mapper->setSubmitPolicy(QDataWidgetMapper::ManualSubmit);
    m_mapper->setItemDelegate(new FieldDelegate(this));
}

void RecordEditor::setCursor(SharedCursor *cursor)
{
    if (m_cursor)
        disconnect(m_cursor, nullptr, this, nullptr);
    m_cursor = cursor;
    m_mapper->setModel(cursor);
    if (m_navigator)
        m_navigator->setCursor(cursor);
    if (!cursor)
        return;
    auto follow = [this] {
        if (m_cursor->currentRow() != m_mapper->currentIndex()) {
            m_changed.clear();
            m_mapper->setCurrentIndex(m_cursor->currentRow());
        }
    };
    connect(cursor, &SharedCursor::afterScroll, this, follow);
    connect(cursor, &QAbstractItemModel::modelReset, this, follow);
}

void RecordEditor::addField(FormGrid *grid, const QString &label, QWidget *field,
                            const QString &column, int row, int gridColumn, int span)
{
    grid->addField(label, field, row, gridColumn, span);
    bindField(field, column);
}

void RecordEditor::bindField(QWidget *field, const QString &column, const QByteArray &property)
{
    auto *delegate = static_cast<FieldDelegate *>(m_mapper->itemDelegate());
    if (!property.isEmpty())
        delegate->properties.insert(field, property);
    else if (qobject_cast<QPlainTextEdit *>(field))
        delegate->properties.insert(field, "plainText");
    field->setProperty("tavrelColumn", column);
    watchField(field);
    if (m_cursor && m_cursor->isOpen() && m_cursor->columnIndex(column) >= 0)
        m_mapper->addMapping(field, m_cursor->columnIndex(column));
}

void RecordEditor::watchField(QWidget *field)
{
    // Leaving a field: its editingFinished where it has one, else losing the focus.
    if (field->metaObject()->indexOfSignal("editingFinished()") >= 0)
        QMetaObject::connect(field, field->metaObject()->indexOfSignal("editingFinished()"), this,
                             metaObject()->indexOfSlot("fieldFinished()"));
    else
        field->installEventFilter(this);
    auto touched = [this, field] { fieldTouched(field); };
    if (auto *memo = qobject_cast<QPlainTextEdit *>(field)) {
        connect(memo, &QPlainTextEdit::textChanged, this, touched);
        return;
    }
    if (auto *box = qobject_cast<QComboBox *>(field)) {
        connect(box, &QComboBox::currentTextChanged, this, touched);
        return;
    }
    // Any other field tells of a change through its value property.
    const QByteArray name =
        static_cast<FieldDelegate *>(m_mapper->itemDelegate())->properties.value(field);
    const QMetaObject *meta = field->metaObject();
    const QMetaProperty property =
        name.isEmpty() ? meta->userProperty() : meta->property(meta->indexOfProperty(name));
    if (property.hasNotifySignal()) {
        const int slot = metaObject()->indexOfSlot("fieldNotified()");
        QMetaObject::connect(field, property.notifySignalIndex(), this, slot);
    }
}

void RecordEditor::fieldFinished()
{
    if (auto *field = qobject_cast<QWidget *>(sender()))
        fieldLeft(field);
}

void RecordEditor::fieldLeft(QWidget *field)
{
    if (!m_changed.contains(field) || !isVisible() || m_checking)
        return;
    if (!runLeaveCheck(field))
        return;
    // Taken by the row, as a bound field hands its value over when it is left.
    const int section = m_mapper->mappedSection(field);
    if (section >= 0 && m_cursor && m_changed.contains(field))
        m_mapper->itemDelegate()->setModelData(field, m_cursor,
                                               m_cursor->index(m_mapper->currentIndex(), section));
}

void RecordEditor::fieldNotified()
{
    if (auto *field = qobject_cast<QWidget *>(sender()))
        fieldTouched(field);
}

void RecordEditor::fieldTouched(QWidget *field)
{
    if (m_populating || !m_cursor || !isVisible())
        return;
    m_changed.insert(field);
    // Typing starts the edit, so closing asks before anything is lost.
    if (m_cursor->state() == SharedCursor::State::Browse && m_cursor->currentRow() >= 0) {
        ++m_populating; // the edit re-reads the row; the typed text stays
        m_cursor->edit();
        --m_populating;
    }
}

void RecordEditor::addLeaveCheck(QWidget *field, std::function<bool()> check)
{
    m_checks.insert(field, std::move(check));
}

void RecordEditor::setCloseQuestion(const QString &text, MessageIcon icon, bool defaultNo)
{
    m_question = text;
    m_questionIcon = icon;
    m_questionDefaultNo = defaultNo;
}

void RecordEditor::setNavigator(RecordNavigator *navigator)
{
    m_navigator = navigator;
    navigator->setCursor(m_cursor);
    connect(navigator, &RecordNavigator::aboutToMove, this, [this](bool *allowed) {
        // A pending row is saved as "保存" saves it, checks included, before
        // it is left; when that fails the navigator stays.
        if (isPending())
            *allowed = writeRow();
    });
}

void RecordEditor::revertField(QWidget *field)
{
    m_changed.remove(field);
    const int section = m_mapper->mappedSection(field);
    if (section >= 0 && m_cursor)
        m_mapper->itemDelegate()->setEditorData(field,
                                                m_cursor->index(m_mapper->currentIndex(), section));
}

bool RecordEditor::isPending() const
{
    if (!m_cursor)
        return false;
    const SharedCursor::State state = m_cursor->state();
    return state == SharedCursor::State::Edit || state == SharedCursor::State::Insert ||
           !m_changed.isEmpty();
}

bool RecordEditor::runLeaveCheck(QWidget *field)
{
    const auto check = m_checks.value(field);
    if (!check || m_checking)
        return true;
    m_checking = true;
    const bool ok = check();
    m_checking = false;
    if (!ok)
        QTimer::singleShot(0, field, [field] { field->setFocus(); });
    return ok;
}

bool RecordEditor::writeRow()
{
    for (auto it = m_checks.cbegin(); it != m_checks.cend(); ++it) {
        if (!runLeaveCheck(it.key()))
            return false;
    }
    if (!checkBeforeSave())
        return false;
    m_mapper->submit(); // only the fields typed in reach the row
    const SharedCursor::State state = m_cursor->state();
    const bool pending = state == SharedCursor::State::Edit || state == SharedCursor::State::Insert;
    m_wrote = false;
    if (state == SharedCursor::State::Edit && !m_cursor->isModified()) {
        m_cursor->cancel(); // typed back to what it was: nothing to write
    } else if (pending && m_cursor->isModified()) {
        if (!postRow()) {
            // Whoever refused has said why; the change is discarded. A new
            // row starts again blank, so what is typed next has a row.
            m_changed.clear();
            if (state == SharedCursor::State::Insert &&
                m_cursor->state() == SharedCursor::State::Browse && m_cursor->append())
                m_mapper->setCurrentIndex(m_cursor->currentRow());
            else
                m_mapper->revert();
            saveFailed();
            return false;
        }
        m_wrote = true;
    }
    m_changed.clear();
    return true;
}

void RecordEditor::limitToColumn(QWidget *field, const QString &column)
{
    // No more characters than the column holds, so a save is not refused
    // for a text too long (a memo keeps its own limit).
    const TableDef *table = Schema::table(m_cursor->table());
    const ColumnDef *def = table ? table->column(column) : nullptr;
    if (!def || def->width <= 0 || def->type == ColumnType::FixedChar)
        return;
    QLineEdit *line = qobject_cast<QLineEdit *>(field);
    if (auto *box = qobject_cast<QComboBox *>(field))
        line = box->lineEdit();
    if (line && (line->maxLength() > def->width))
        line->setMaxLength(def->width);
}

bool RecordEditor::postRow()
{
    return m_cursor->post();
}

bool RecordEditor::save()
{
    if (!m_cursor || !writeRow())
        return false;
    if (m_wrote)
        afterSaved();
    accept();
    return true;
}

void RecordEditor::done(int result)
{
    if (isPending() && !m_question.isEmpty()) {
        MessageRequest ask{u"询问"_s, m_question, m_questionIcon, {MbYes, MbNo}};
        if (m_questionDefaultNo)
            ask.defaultButton = MbNo;
        if (MessageBoxes::show(ask) != MbYes)
            return;
    }
    if (m_cursor)
        m_cursor->cancel(); // a new row that was not saved disappears
    m_changed.clear();
    QDialog::done(result);
}

void RecordEditor::showEvent(QShowEvent *event)
{
    // The cursor's columns are known once it is open: map the fields now.
    if (m_cursor) {
        m_mapper->clearMapping();
        for (QWidget *field : findChildren<QWidget *>()) {
            const QString column = field->property("tavrelColumn").toString();
            if (!column.isEmpty() && m_cursor->columnIndex(column) >= 0) {
                m_mapper->addMapping(field, m_cursor->columnIndex(column));
                limitToColumn(field, column);
            }
        }
        m_changed.clear();
        m_mapper->setCurrentIndex(m_cursor->currentRow());
    }
    m_changed.clear();
    if (m_cursor && m_held != m_cursor) {
        if (m_held)
            m_held->release();
        m_held = m_cursor;
        m_held->hold();
    }
    QDialog::showEvent(event);
}

void RecordEditor::hideEvent(QHideEvent *event)
{
    if (m_held)
        m_held->release();
    m_held = nullptr;
    QDialog::hideEvent(event);
}

bool RecordEditor::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusOut) {
        if (auto *field = qobject_cast<QWidget *>(watched))
            fieldLeft(field);
    }
    return QDialog::eventFilter(watched, event);
}
