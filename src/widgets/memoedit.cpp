#include "memoedit.h"

#include <QTextCursor>

MemoEdit::MemoEdit(int maxLength, QWidget *parent)
    : QPlainTextEdit(parent)
    , m_maxLength(maxLength)
{
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setTabChangesFocus(true);
    connect(this, &QPlainTextEdit::textChanged, this, &MemoEdit::enforceLimit);
}

void MemoEdit::enforceLimit()
{
    const QString text = toPlainText();
    // The column counts characters, not UTF-16 units.
    const QList<uint> characters = text.toUcs4();
    if (characters.size() <= m_maxLength)
        return;
    const QString cut =
        QString::fromUcs4(reinterpret_cast<const char32_t *>(characters.constData()), m_maxLength);
    const QSignalBlocker block(this);
    setPlainText(cut);
    moveCursor(QTextCursor::End);
    blockSignals(false);
    emit textChanged(); // once, with the text kept
}
