/*
 * Checks the cell delegates and DateBox the way a user reaches them. It covers display text for
 * integer, money, date and time values, and money and date editors writing into a
 * QStandardItemModel. It also covers a DateBox that is typed into, reverted, emptied and picked
 * from through its calendar menu. The date test fixes the shared Clock so that "today" is
 * predictable, and resets it at the end.
 */
#include "base/clock.h"
#include "widgets/celleditors.h"
#include "widgets/datebox.h"

#include <QAction>
#include <QCalendarWidget>
#include <QDateEdit>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace Qt::StringLiterals;

class TestCellEditors : public QObject
{
    Q_OBJECT

private slots:
    void displayTexts();
    void moneyEditorRoundTrip();
    void dateBoxTypedAndPicked();
};

namespace {
void typeKeys(QWidget *field, const QString &text)
{
    // Each character goes as its own key event carrying text and Qt::Key_unknown, so the line edit
    // receives typed text one keystroke at a time.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
}
} // namespace

void TestCellEditors::dateBoxTypedAndPicked()
{
    DateBox box;
    box.show();
    QSignalSpy changed(&box, &DateBox::dateChanged);
    QVERIFY(box.isBlank());
    // Typed into the blank box as a user would, separators or not.
    box.lineEdit()->setFocus();
    box.lineEdit()->setCursorPosition(0);
    typeKeys(box.lineEdit(), u"20080101"_s);
    QCOMPARE(box.date(), QDate(2008, 1, 1));
    // Exactly one dateChanged after eight keystrokes: the partial entries before the last digit
    // changed no date.
    QCOMPARE(changed.size(), 1);
    // Text that is no date goes back to the date held when the box is left.
    box.lineEdit()->selectAll();
    typeKeys(box.lineEdit(), u"20081301"_s);
    QTest::keyClick(box.lineEdit(), Qt::Key_Return);
    QCOMPARE(box.date(), QDate(2008, 1, 1));
    // The text is rewritten in yyyy-MM-dd form with dashes, though none were typed.
    QCOMPARE(box.lineEdit()->text(), u"2008-01-01"_s);
    // Emptied, it is blank.
    box.lineEdit()->selectAll();
    QTest::keyClick(box.lineEdit(), Qt::Key_Delete);
    QVERIFY(box.isBlank());

    // A blank box's calendar opens on today, in Chinese.
    Clock::setNow(QDateTime(QDate(2026, 12, 13), QTime(9, 30)));
    auto *button = box.findChild<QToolButton *>(u"dateButton"_s);
    // showMenu blocks until the menu closes; this zero timer fires inside that loop, checks the
    // calendar and clicks a date, and that click is what lets showMenu return.
    QTimer::singleShot(0, [&] {
        QCOMPARE(box.calendar()->monthShown(), 12);
        QCOMPARE(box.calendar()->yearShown(), 2026);
        QCOMPARE(box.calendar()->locale().language(), QLocale::Chinese);
        emit box.calendar()->clicked(QDate(2026, 12, 24));
    });
    button->showMenu();
    QCOMPARE(box.date(), QDate(2026, 12, 24));
    box.todayAction()->trigger();
    QCOMPARE(box.date(), QDate(2026, 12, 13));
    box.clearAction()->trigger();
    QVERIFY(box.isBlank());
    // Puts the real clock back so later tests see the current date.
    Clock::reset();
}

void TestCellEditors::displayTexts()
{
    const QLocale c(QLocale::C);
    IntegerEditDelegate integer;
    // With the C locale, grouping uses commas: 1234567 becomes "1,234,567".
    QCOMPARE(integer.displayText(1234567, c), u"1,234,567"_s);
    QCOMPARE(integer.displayText(0, c), QString()); // "###,###" shows no zero
    QCOMPARE(integer.displayText(QVariant(), c), QString());
    MoneyEditDelegate money;
    // Money gets grouping and exactly two decimals: 1234.5 shows as "1,234.50".
    QCOMPARE(money.displayText(1234.5, c), u"1,234.50"_s);
    QCOMPARE(money.displayText(QVariant(), c), QString());
    DateEditDelegate date;
    QCOMPARE(date.displayText(QDateTime(QDate(2026, 2, 3), QTime(10, 0)), c), u"2026-02-03"_s);
    TimeEditDelegate time;
    // The 1899-12-30 date part is ignored; only hours and minutes show, zero-padded.
    QCOMPARE(time.displayText(QDateTime(QDate(1899, 12, 30), QTime(9, 5)), c), u"09:05"_s);
}

void TestCellEditors::moneyEditorRoundTrip()
{
    QStandardItemModel model(1, 1);
    const QModelIndex cell = model.index(0, 0);
    MoneyEditDelegate money;
    QWidget parent;
    // A default style option is enough here; the editor is created as a child of parent.
    auto *editor = qobject_cast<QLineEdit *>(money.createEditor(&parent, {}, cell));
    QVERIFY(editor);
    QCOMPARE(editor->placeholderText(), u"<请输入金额>"_s);
    QCOMPARE(editor->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
    money.setEditorData(editor, cell);
    // The cell holds nothing yet, so the editor stays empty and its placeholder shows.
    QVERIFY(editor->text().isEmpty());
    editor->setText(u"12.5"_s);
    money.setModelData(editor, &model, cell);
    QCOMPARE(model.data(cell, Qt::EditRole).toDouble(), 12.5);
    editor->clear();
    money.setModelData(editor, &model, cell);
    // An emptied editor stores a null value, not 0, which displayText then shows as empty.
    QVERIFY(model.data(cell, Qt::EditRole).isNull());

    DateEditDelegate date;
    auto *dateEditor = qobject_cast<QDateEdit *>(date.createEditor(&parent, {}, cell));
    dateEditor->setDate(QDate(2026, 12, 13));
    date.setModelData(dateEditor, &model, cell);
    // A cell with no earlier time gets the picked date at the start of the day.
    QCOMPARE(model.data(cell, Qt::EditRole).toDateTime(), QDate(2026, 12, 13).startOfDay());
    // A stored time of day survives a new date.
    model.setData(cell, QDateTime(QDate(2026, 1, 2), QTime(14, 30, 5)));
    dateEditor->setDate(QDate(2026, 3, 4));
    date.setModelData(dateEditor, &model, cell);
    QCOMPARE(model.data(cell, Qt::EditRole).toDateTime(),
             QDateTime(QDate(2026, 3, 4), QTime(14, 30, 5)));
}

QTEST_MAIN(TestCellEditors)
#include "tst_celleditors.moc"
