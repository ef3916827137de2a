#pragma once

#include <QPlainTextEdit>

// A memo that holds at most a given number of characters, with a vertical
// scroll bar; text typed or pasted beyond the limit is cut off.
class MemoEdit : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit MemoEdit(int maxLength, QWidget *parent = nullptr);
    int maxLength() const { return m_maxLength; }

private:
    void enforceLimit();

    int m_maxLength;
};
