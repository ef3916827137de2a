#include "categorybox.h"

#include "customers/clientrecords.h"
#include "data/dm1.h"
#include "widgets/recordeditor.h"

#include <QComboBox>

void fillCategoryBox(QComboBox *box, const QString &listName)
{
    const QSignalBlocker block(box);
    const QString text = box->currentText();
    box->clear();
    box->addItems(DM1->categoryList(listName));
    box->setCurrentText(text);
}

void bindCategoryBox(RecordEditor *editor, QComboBox *box, const QString &listName)
{
    box->setEditable(true);
    box->setCompleter(nullptr); // typing offers nothing of its own
    box->setInsertPolicy(QComboBox::NoInsert);
    editor->addLeaveCheck(box, [editor, box, listName] {
        if (!editor->isFieldChanged(box))
            return true;
        QStringList items;
        if (ClientRecords::TestDataType(*DM1, box->currentText(), listName, &items)) {
            const QSignalBlocker block(box);
            const QString text = box->currentText();
            box->addItems(items);
            box->setCurrentText(text);
        }
        return true; // a category that could not be stored keeps nothing back
    });
}
