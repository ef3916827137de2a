#pragma once

#include <QMdiArea>
#include <QPixmap>

// The client area behind the child windows: a gradient with a centred
// picture, "BackImg.jpg" beside the program when there is one.
class MdiBackground : public QMdiArea
{
    Q_OBJECT

public:
    explicit MdiBackground(QWidget *parent = nullptr);
    // Loads the picture from the program's folder; false when there is none.
    bool loadPicture(const QString &folder);
    bool hasPicture() const { return !m_picture.isNull(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap m_picture;
};
