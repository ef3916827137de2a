#pragma once

#include "widgets/recordeditor.h"

class MemoEdit;
class QComboBox;
class QLineEdit;
class QPushButton;

// The client editor "编辑客户资料": the current row of the client cursor.
// Saving a changed company name renames the client in every table that
// links to it, together with the row, in one transaction.
class TEditClientForm : public RecordEditor
{
    Q_OBJECT

public:
    explicit TEditClientForm(QWidget *parent = nullptr);

    // Opens the contact, visit and appointment editors for the buttons.
    std::function<void()> openLinkmanEditor, openVisitEditor, openBespeakEditor;

    QLineEdit *RzDBEdit1, *RzDBEdit2, *RzDBEdit3, *RzDBEdit4, *RzDBEdit5, *RzDBEdit6, *RzDBEdit7,
        *RzDBEdit8;
    QComboBox *RzDBComboBox1, *RzDBLookupComboBox2, *DBComboBox2, *RzDBComboBox2;
    MemoEdit *RzDBMemo1;
    QPushButton *btnAddLinkMan, *btnAddVisit, *btnAddBespeak, *RzBitBtn1, *RzBitBtn2;

protected:
    void showEvent(QShowEvent *event) override;
    bool checkBeforeSave() override;
    bool postRow() override;

private:
    bool codeLeft();
    bool cityLeft();
    void provinceChosen(const QString &province);
    void fillProvinces();
    void fillCities(const QStringList &cities);
    void addDetail(class SharedCursor *detail, const std::function<void()> &open);
};

extern TEditClientForm *EditClientForm;
