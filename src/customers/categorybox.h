#pragma once

#include <QString>

class QComboBox;
class RecordEditor;

// An editable box over a category list ("客户类型", "职务设置", "部门设置",
// "联系方式"): it offers the list's entries, and leaving it with a text the
// list lacks stores that text as a new entry (TestDataType).
void bindCategoryBox(RecordEditor *editor, QComboBox *box, const QString &listName);
// Offers the list's entries as they stand now, keeping the box's text.
void fillCategoryBox(QComboBox *box, const QString &listName);
