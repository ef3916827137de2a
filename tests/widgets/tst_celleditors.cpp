#include "widgets/celleditors.h"

#include <QDateEdit>
#include <QLineEdit>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTest>

using namespace Qt::StringLiterals;

class TestCellEditors : public QObject
{
    Q_OBJECT

private slots:
    void displayTexts();
    void moneyEditorRoundTrip();
};

void TestCellEditors::displayTexts()
{
    const QLocale c(QLocale::C);
    IntegerEditDelegate integer;
    QCOMPARE(integer.displayText(1234567, c), u"1,234,567"_s);
    QCOMPARE(integer.displayText(0, c), QString()); // "###,###" shows no zero
    QCOMPARE(integer.displayText(QVariant(), c), QString());
    MoneyEditDelegate money;
    QCOMPARE(money.displayText(1234.5, c), u"1,234.50"_s);
    QCOMPARE(money.displayText(QVariant(), c), QString());
    DateEditDelegate date;
    QCOMPARE(date.displayText(QDateTime(QDate(2026, 2, 3), QTime(10, 0)), c), u"2026-02-03"_s);
    TimeEditDelegate time;
    QCOMPARE(time.displayText(QDateTime(QDate(1899, 12, 30), QTime(9, 5)), c), u"09:05"_s);
}

void TestCellEditors::moneyEditorRoundTrip()
{
    QStandardItemModel model(1, 1);
    const QModelIndex cell = model.index(0, 0);
    MoneyEditDelegate money;
    QWidget parent;
    auto *editor = qobject_cast<QLineEdit *>(money.createEditor(&parent, {}, cell));
    QVERIFY(editor);
    QCOMPARE(editor->placeholderText(), u"<请输入金额>"_s);
    QCOMPARE(editor->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
    money.setEditorData(editor, cell);
    QVERIFY(editor->text().isEmpty());
    editor->setText(u"12.5"_s);
    money.setModelData(editor, &model, cell);
    QCOMPARE(model.data(cell, Qt::EditRole).toDouble(), 12.5);
    editor->clear();
    money.setModelData(editor, &model, cell);
    QVERIFY(model.data(cell, Qt::EditRole).isNull());

    DateEditDelegate date;
    auto *dateEditor = qobject_cast<QDateEdit *>(date.createEditor(&parent, {}, cell));
    dateEditor->setDate(QDate(2026, 12, 13));
    date.setModelData(dateEditor, &model, cell);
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
