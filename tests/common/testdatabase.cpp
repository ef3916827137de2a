#include "testdatabase.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

using namespace Qt::StringLiterals;

namespace {

QHash<QString, QString> serverSettings()
{
    QHash<QString, QString> settings;
    for (const QString &part :
         qEnvironmentVariable("TAVREL_TEST_PG").split(u';', Qt::SkipEmptyParts)) {
        const qsizetype eq = part.indexOf(u'=');
        if (eq > 0)
            settings.insert(part.left(eq).trimmed(), part.mid(eq + 1).trimmed());
    }
    return settings;
}

// Runs one statement on the server's maintenance database.
bool onServer(const QString &sql, QString *error)
{
    const QHash<QString, QString> s = serverSettings();
    const QString name = u"tavrel-test-admin"_s;
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QPSQL"_s, name);
        db.setHostName(s.value(u"host"_s, u"127.0.0.1"_s));
        db.setPort(s.value(u"port"_s, u"5432"_s).toInt());
        db.setUserName(s.value(u"user"_s));
        db.setPassword(s.value(u"password"_s));
        db.setDatabaseName(u"postgres"_s);
        if (db.open()) {
            QSqlQuery q(db);
            ok = q.exec(sql);
            if (!ok && error)
                *error = q.lastError().text();
        } else if (error) {
            *error = db.lastError().text();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

} // namespace

bool TestDatabase::isPostgres()
{
    return qEnvironmentVariable("TAVREL_TEST_BACKEND") == u"postgres"_s;
}

QString TestDatabase::unavailableReason()
{
    if (isPostgres() && qEnvironmentVariableIsEmpty("TAVREL_TEST_PG"))
        return u"TAVREL_TEST_PG is not set: no PostgreSQL server for the tests"_s;
    return {};
}

TestDatabase::TestDatabase()
{
    if (!isPostgres()) {
        m_link = DataLink::defaultLink();
    } else {
        const QHash<QString, QString> s = serverSettings();
        m_pgDatabase = u"tavrel_t_%1"_s.arg(QUuid::createUuid().toString(QUuid::Id128).left(16));
        QString error;
        if (!onServer(u"CREATE DATABASE %1"_s.arg(m_pgDatabase), &error))
            qWarning("cannot create the test database: %s", qPrintable(error));
        m_link.provider = DataLink::Provider::PostgreSQL;
        m_link.providerName = u"PostgreSQL"_s;
        m_link.dataSource =
            s.value(u"host"_s, u"127.0.0.1"_s) + u':' + s.value(u"port"_s, u"5432"_s);
        m_link.catalog = m_pgDatabase;
        m_link.userId = s.value(u"user"_s);
        m_link.password = s.value(u"password"_s);
    }
    QString error;
    m_link.writeFile(udlPath(), &error);
}

TestDatabase::~TestDatabase()
{
    if (!m_pgDatabase.isEmpty())
        onServer(u"DROP DATABASE IF EXISTS %1 WITH (FORCE)"_s.arg(m_pgDatabase), nullptr);
}

QString TestDatabase::udlPath() const
{
    return m_dir.filePath(QString::fromLatin1(DataLink::FileName));
}

bool TestDatabase::open(Database *database, QString *error)
{
    QString message;
    const bool ok = database->open(m_link, folder(), Database::Create::IfMissing, &message);
    if (!ok) {
        qWarning("cannot open the test database: %s", qPrintable(message));
        if (error)
            *error = message;
    }
    return ok;
}

bool TestDatabase::create()
{
    Database database(u"tavrel-test-create"_s);
    return open(&database);
}

QString TestDatabase::filePath() const
{
    return isPostgres() ? QString() : QDir(folder()).filePath(m_link.dataSource);
}

QSqlDatabase TestDatabase::openPlain(const QString &name, QString *error) const
{
    QSqlDatabase db;
    if (isPostgres()) {
        db = QSqlDatabase::addDatabase(u"QPSQL"_s, name);
        db.setHostName(m_link.host());
        db.setPort(m_link.port());
        db.setDatabaseName(m_link.catalog);
        db.setUserName(m_link.userId);
        db.setPassword(m_link.password);
        db.setConnectOptions(u"options='-c client_min_messages=warning'"_s);
    } else {
        db = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
        db.setDatabaseName(filePath());
    }
    if (!db.open() && error)
        *error = db.lastError().text();
    return db;
}

bool TestDatabase::execPlain(const QStringList &statements, QString *error)
{
    const QString name = u"tavrel-test-plain"_s;
    QString message;
    {
        QSqlDatabase db = openPlain(name, &message);
        QSqlQuery q(db);
        for (qsizetype i = 0; db.isOpen() && i < statements.size(); ++i) {
            if (!q.exec(statements[i])) {
                message = u"%1\n%2"_s.arg(q.lastError().text(), statements[i]);
                break;
            }
        }
    }
    QSqlDatabase::removeDatabase(name);
    if (message.isEmpty())
        return true;
    qWarning("%s", qPrintable(message));
    if (error)
        *error = message;
    return false;
}

bool TestDatabase::loadScript(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        if (error)
            *error = u"%1: %2"_s.arg(path, file.errorString());
        return false;
    }
    QStringList statements;
    QString statement;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        if (line.trimmed().startsWith(u"--"_s) || line.trimmed().isEmpty())
            continue;
        statement += line + u'\n';
        if (line.trimmed().endsWith(u';')) {
            statement = statement.trimmed();
            statement.chop(1);
            statements << statement;
            statement.clear();
        }
    }
    // One transaction: a script of single commits takes seconds on a file.
    return execPlain(QStringList{u"BEGIN"_s} + statements + QStringList{u"COMMIT"_s}, error);
}

DataLink TestDatabase::unreachableLink()
{
    DataLink link;
    link.provider = DataLink::Provider::PostgreSQL;
    link.providerName = u"PostgreSQL"_s;
    link.dataSource = u"127.0.0.1:1"_s;
    link.catalog = u"zavo"_s;
    link.userId = u"nobody"_s;
    return link;
}
