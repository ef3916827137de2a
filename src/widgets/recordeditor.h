#pragma once

#include <QDialog>
#include <QHash>
#include <QPointer>
#include <QSet>

#include <functional>

class FormGrid;
class QDataWidgetMapper;
class RecordNavigator;
class SharedCursor;
enum class MessageIcon;

// An editor bound to the current row of a shared cursor through a
// QDataWidgetMapper: each field shows its column, typing in a field starts
// the edit, leaving a field runs its check, "保存" writes only the fields
// the user changed (a date box never cuts the time off a stored date and
// time), closing with a pending row asks the editor's question, and every
// close cancels what is still pending.
class RecordEditor : public QDialog
{
    Q_OBJECT

public:
    explicit RecordEditor(QWidget *parent = nullptr);

    void setCursor(SharedCursor *cursor);
    SharedCursor *cursor() const { return m_cursor; }
    QDataWidgetMapper *mapper() const { return m_mapper; }

    // Shows a column in a widget; property: the widget's value property
    // when it is not the user property (a memo's is "plainText").
    void bindField(QWidget *field, const QString &column, const QByteArray &property = {});
    // A labelled field at its place in the form's grid, showing the column.
    void addField(FormGrid *grid, const QString &label, QWidget *field, const QString &column,
                  int row, int gridColumn, int span = 1);
    // A check run when the field loses the focus; false keeps the focus
    // there (the check says why and undoes what it must).
    void addLeaveCheck(QWidget *field, std::function<bool()> check);
    // The question asked when the editor closes with a pending row.
    void setCloseQuestion(const QString &text, MessageIcon icon, bool defaultNo = false);
    void setNavigator(RecordNavigator *navigator);

    // The field shows the row's stored value again and counts as untouched.
    void revertField(QWidget *field);
    bool isFieldChanged(QWidget *field) const { return m_changed.contains(field); }
    // A row is being edited or added, or a field was typed in.
    bool isPending() const;

    // Runs the checks, hands the changed fields to the cursor and saves
    // the row; false (the editor stays open) when a check or the save failed.
    bool save();

public slots:
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Checks of the whole row before it is saved; false keeps what was typed.
    virtual bool checkBeforeSave() { return true; }
    // Writes the pending row; by default the cursor saves it. False when it
    // was refused (and reported): the change is then discarded.
    virtual bool postRow();
    // After a refused save, once the change was discarded.
    virtual void saveFailed() {}
    // The checks, the fields typed, and the save of the pending row, as
    // "保存" runs them without closing; false when any refused.
    bool writeRow();
    // After a successful save, before the editor closes.
    virtual void afterSaved() {}

private slots:
    void fieldNotified();
    void fieldFinished();

private:
    class FieldDelegate;
    friend class FieldDelegate;
    void fieldTouched(QWidget *field);
    void watchField(QWidget *field);
    bool runLeaveCheck(QWidget *field);
    void limitToColumn(QWidget *field, const QString &column);
    void fieldLeft(QWidget *field);

    SharedCursor *m_cursor = nullptr;
    QPointer<SharedCursor> m_held; // the cursor held while shown
    QDataWidgetMapper *m_mapper;
    RecordNavigator *m_navigator = nullptr;
    QHash<QWidget *, std::function<bool()>> m_checks;
    QSet<QWidget *> m_changed;
    QString m_question;
    MessageIcon m_questionIcon;
    bool m_questionDefaultNo = false;
    int m_populating = 0;
    bool m_checking = false;
    bool m_saved = false;
    bool m_wrote = false; // the last writeRow() saved a row
};
