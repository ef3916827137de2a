#pragma once

#include "maintenance/maintenancejobs.h"

#include <QDialog>

class QPushButton;
class QTreeWidget;

// "备份数据": backs the database up into the backup folder, lists the
// backups there, deletes them and restores the database from one.
class TBackUpForm : public QDialog
{
    Q_OBJECT

public:
    explicit TBackUpForm(QWidget *parent = nullptr);

    // The backup folder: "BackUp" beside the program (see BackupFiles).
    QString backupFolder() const;
    // Points the window at another folder (tests, the administrator's choice).
    void setBackupFolder(const QString &folder) { m_folderOverride = folder; }

    void UpdateList();
    void ShowProcessMessages(const Maintenance::Result &result);

    QTreeWidget *ListView1;
    QPushButton *btnBackup, *btnDelete, *btnRestore, *btnExit;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void backUp();
    void deleteSelected();
    void restoreSelected();
    QString selectedFile() const;

    QString m_folderOverride;
    bool m_compress = true;
    int m_level = 3;
};

extern TBackUpForm *BackUpForm;
