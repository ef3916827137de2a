#pragma once

#include "common/messagerecorder.h"
#include "common/testdatabase.h"
#include "data/dm1.h"

#include <QApplication>
#include <QTimer>

#include <functional>

// A data module on a fresh test database, made the program's DM1, with the
// settings in a temporary file and every message box answered.
class UsersFixture
{
public:
    UsersFixture();
    ~UsersFixture();

    bool ready() const { return m_ready; }
    TDM1 &dm() { return *m_dm; }
    MessageRecorder &boxes() { return *m_boxes; }
    QStringList shownTexts() const;

    // Adds a user row; password is stored as given (plain or hashed).
    bool addUser(const QString &name, const QVariant &password, const QString &type,
                 bool allFlags = false);
    QVariant scalar(const QString &sql, const QVariantList &values = {});
    bool exec(const QString &sql, const QVariantList &values = {});

    // Runs fn on the next modal window as soon as the event loop turns.
    static void onNextModal(std::function<void(QWidget *)> fn);

private:
    std::unique_ptr<TestDatabase> m_test;
    std::unique_ptr<MessageRecorder> m_boxes;
    std::unique_ptr<TDM1> m_dm;
    bool m_ready = false;
};
