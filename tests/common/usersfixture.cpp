#include "usersfixture.h"

#include "common/sqlhelpers.h"
#include "settings/settings.h"

#include <QDir>

using namespace Qt::StringLiterals;

UsersFixture::UsersFixture()
    : m_test(std::make_unique<TestDatabase>())
    , m_boxes(std::make_unique<MessageRecorder>())
{
    setSettingsFilePath(QDir(m_test->folder()).filePath(u"tavrel.ini"_s));
    DbConnectFailed = false;
    if (!m_test->create())
        return;
    m_dm = std::make_unique<TDM1>(m_test->folder());
    m_ready = m_dm->DataModuleCreate();
    DM1 = m_dm.get();
}

UsersFixture::~UsersFixture()
{
    DM1 = nullptr;
    m_dm.reset();
    setSettingsFilePath({});
}

QStringList UsersFixture::shownTexts() const
{
    QStringList texts;
    for (const MessageRequest &r : m_boxes->shown)
        texts << r.text;
    return texts;
}

bool UsersFixture::exec(const QString &sql, const QVariantList &values)
{
    return execSql(m_dm->database().connection(), sql, values);
}

QVariant UsersFixture::scalar(const QString &sql, const QVariantList &values)
{
    return scalarSql(m_dm->database().connection(), sql, values);
}

bool UsersFixture::addUser(const QString &name, const QVariant &password, const QString &type,
                           bool allFlags)
{
    const bool ok =
        exec(u"INSERT INTO 用户 (用户名, 密码, 用户类型, 权限管理, 修改密码, 打印报表, "
             "导出数据, 备份还原, 查看日志) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
             {name, password, type, allFlags, allFlags, allFlags, allFlags, allFlags, allFlags});
    m_dm->ADODataSet11->requery();
    return ok;
}

void UsersFixture::onNextModal(std::function<void(QWidget *)> fn)
{
    QTimer::singleShot(0, [fn] {
        if (QWidget *modal = QApplication::activeModalWidget())
            fn(modal);
    });
}
