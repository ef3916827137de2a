/*
 * Runs the PostgreSQL client tools and opens direct server connections with a DataLink's host,
 * port, user and password. run() builds the child's environment from the link, puts the password
 * into a temporary password file named by PGPASSFILE, starts the program with no input, waits with
 * no time limit and reports a failure with the program's own error output. dump() and restore()
 * are argument lists over run(); connect() sets the same parameters on a QPSQL connection;
 * quoted() escapes identifiers for SQL text.
 */
#include "pgtools.h"

#include "data/database.h"

#include <QProcess>
#include <QSqlError>
#include <QTemporaryFile>

using namespace Qt::StringLiterals;

namespace PgTools {

namespace {

// A field of a libpq password file: ":" and "\" escaped.
QString passFileField(QString value)
{
    // Backslashes are doubled first, so the backslashes added before ':' are not doubled again:
    // a:b\c becomes a\:b\\c.
    return value.replace(u'\\', u"\\\\"_s).replace(u':', u"\\:"_s);
}

} // namespace

bool run(const QString &program, const QStringList &arguments, const DataLink &link,
         const QString &database, QString *error)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!link.host().isEmpty())
        env.insert(u"PGHOST"_s, link.host());
    if (link.port() > 0)
        env.insert(u"PGPORT"_s, QString::number(link.port()));
    if (!link.userId.isEmpty())
        env.insert(u"PGUSER"_s, link.userId);
    // An empty database means the link's catalog; dump() passes none and so dumps that catalog.
    env.insert(u"PGDATABASE"_s, database.isEmpty() ? link.catalog : database);
    env.insert(u"PGCONNECT_TIMEOUT"_s, QString::number(Database::CommandTimeoutSeconds));
    env.insert(u"PGAPPNAME"_s, u"Tavrel"_s);
    // QTemporaryFile is made readable by its owner only.
    QTemporaryFile passFile;
    if (!link.password.isEmpty()) {
        if (!passFile.open()) {
            *error = passFile.errorString();
            return false;
        }
        // The four '*' fields match any host, port, database and user. passFile lives until run()
        // returns, after the child has finished.
        passFile.write(u"*:*:*:*:%1\n"_s.arg(passFileField(link.password)).toUtf8());
        passFile.flush();
        // libpq prefers PGPASSWORD over the password file, so an inherited value is removed.
        env.remove(u"PGPASSWORD"_s);
        env.insert(u"PGPASSFILE"_s, passFile.fileName());
    }
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    // The tool reads end of input instead of waiting on a console.
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(program, arguments);
    if (!process.waitForStarted()) {
        *error = u"%1: %2（请安装 postgresql-client）"_s.arg(program, process.errorString());
        return false;
    }
    // No timeout: a large dump or restore may take long. Success is judged by the exit status
    // below, not by this return.
    process.waitForFinished(-1);
    if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        return true;
    // The tool's error output is preferred; when it wrote nothing, as after a crash, QProcess's
    // own reason is used.
    const QString said = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
    *error = u"%1: %2"_s.arg(program, said.isEmpty() ? process.errorString() : said);
    return false;
}

bool dump(const DataLink &link, const QString &target, QString *error)
{
    return run(u"pg_dump"_s, {u"--format=custom"_s, u"--no-password"_s, u"--file"_s, target}, link,
               {}, error);
}

bool restore(const DataLink &link, const QString &database, const QString &source, QString *error)
{
    // With --single-transaction and --exit-on-error, the first error rolls back everything already
    // restored.
    return run(u"pg_restore"_s,
               {u"--no-password"_s, u"--no-owner"_s, u"--exit-on-error"_s,
                u"--single-transaction"_s, u"--dbname"_s, database, source},
               link, database, error);
}

QSqlDatabase connect(const DataLink &link, const QString &database, const QString &name,
                     QString *error)
{
    // An existing connection of the same name is replaced.
    QSqlDatabase db = QSqlDatabase::addDatabase(u"QPSQL"_s, name);
    db.setHostName(link.host());
    if (link.port() > 0)
        db.setPort(link.port());
    db.setDatabaseName(database);
    if (!link.userId.isEmpty())
        db.setUserName(link.userId);
    if (!link.password.isEmpty())
        db.setPassword(link.password);
    db.setConnectOptions(
        u"connect_timeout=%1;application_name=Tavrel;"
        "options='-c client_min_messages=warning'"_s.arg(Database::CommandTimeoutSeconds));
    // The connection is returned even when closed, so the caller can still remove it by name;
    // error is set only on failure.
    if (!db.open())
        *error = db.lastError().text();
    return db;
}

QString quoted(const QString &identifier)
{
    // Embedded quotes are doubled: ab"c becomes "ab""c".
    return u'"' + QString(identifier).replace(u'"', u"\"\""_s) + u'"';
}

} // namespace PgTools
