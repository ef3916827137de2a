#pragma once

#include <QDialog>

class QPushButton;

// "压缩数据库": compacts the embedded database into a new file that takes
// the old one's place, and reconnects.
class TCompressDataForm : public QDialog
{
    Q_OBJECT

public:
    explicit TCompressDataForm(QWidget *parent = nullptr);

    // The database file behind the data module's connection; empty for a
    // server database.
    static QString LookOutDataSource();

    QPushButton *btnCompress;

private:
    void compress();
};

extern TCompressDataForm *CompressDataForm;
