#include "workstationlock.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Open-file-description locks: owned by the open file, not by the process,
// so that a second connection in the same process is another user.
bool setLock(int fd, short type)
{
    struct flock lock = {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;
    return ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

} // namespace

WorkstationLock::~WorkstationLock()
{
    release();
}

QString WorkstationLock::lockPath(const QString &databasePath)
{
    return databasePath + u".lock"_s;
}

bool WorkstationLock::lockShared(const QString &databasePath, int waitMs, QString *error)
{
    release();
    const QByteArray path = QFile::encodeName(lockPath(databasePath));
    m_fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (m_fd < 0)
        m_fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC); // a read-only folder
    if (m_fd < 0) {
        // Without a place for the mark (a read-only share) nobody can
        // replace the file either: go on without it.
        return true;
    }
    QElapsedTimer waited;
    waited.start();
    while (!setLock(m_fd, F_RDLCK)) {
        if ((errno != EAGAIN && errno != EACCES) || waited.elapsed() >= waitMs) {
            *error = u"数据库正在另一台工作站上还原或压缩，请稍候再试。"_s;
            ::close(m_fd);
            m_fd = -1;
            return false;
        }
        QThread::msleep(100);
    }
    return true;
}

bool WorkstationLock::lockExclusive(QString *error)
{
    if (m_fd < 0) {
        *error = u"无法确认其他工作站是否正在使用数据库。"_s;
        return false;
    }
    if (!setLock(m_fd, F_WRLCK)) {
        *error = u"另一台工作站正在使用数据库，请先关闭其他工作站上的程序。"_s;
        return false;
    }
    m_exclusive = true;
    return true;
}

void WorkstationLock::unlockExclusive()
{
    if (m_fd >= 0 && m_exclusive)
        setLock(m_fd, F_RDLCK);
    m_exclusive = false;
}

void WorkstationLock::release()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_exclusive = false;
}
