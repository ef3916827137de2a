#pragma once

#include <QLockFile>
#include <QString>

#include <memory>

// The machine-wide "only one copy runs" lock, named "ZAVO", held for the
// life of the process in the user's runtime folder.
class SingleInstance
{
public:
    explicit SingleInstance(const QString &name = QStringLiteral("ZAVO"));
    // False when another running process holds the lock.
    bool acquire();
    QString lockPath() const { return m_path; }

private:
    QString m_path;
    std::unique_ptr<QLockFile> m_lock;
};
