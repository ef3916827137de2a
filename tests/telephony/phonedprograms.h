#pragma once

// The telephone server and tavrel-phone run as an administrator runs them.

#include <QByteArray>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTest>

#include <memory>

struct PhonedPrograms
{
    static QString bin(const QString &program)
    {
        return QStringLiteral(TAVREL_BIN_DIR) + u'/' + program;
    }

    // Starts tavrel-phoned on a free loopback port with its control socket
    // at `control`; empty port when it did not come up.
    QString startDaemon(const QString &control, const QStringList &more = {})
    {
        daemon.setProcessChannelMode(QProcess::SeparateChannels);
        daemon.start(bin(QStringLiteral("tavrel-phoned")),
                     QStringList{QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"),
                                 QStringLiteral("--control"), control} +
                         more);
        controlName = control;
        if (!daemon.waitForStarted())
            return {};
        QString said;
        for (int i = 0; i < 500 && !said.contains(QStringLiteral("listening on")); ++i) {
            daemon.waitForReadyRead(10);
            said += QString::fromUtf8(daemon.readAllStandardError());
            if (daemon.state() == QProcess::NotRunning)
                break;
        }
        stderrText += said;
        port =
            QRegularExpression(QStringLiteral("listening on [^:]+:(\\d+)")).match(said).captured(1);
        return port;
    }

    // A `tavrel-phone monitor` of this daemon; its output is read with
    // QProcess::readAllStandardOutput().
    QProcess *monitor(const QStringList &more = {})
    {
        auto *m = new QProcess;
        monitors.emplace_back(m);
        m->start(bin(QStringLiteral("tavrel-phone")),
                 QStringList{QStringLiteral("monitor"), QStringLiteral("--host"),
                             QStringLiteral("127.0.0.1:") + port} +
                     more);
        m->waitForStarted();
        return m;
    }

    // Runs tavrel-phone against the control socket; its exit code. The
    // event loop runs meanwhile, so servers of the test go on answering.
    int phone(const QStringList &args, QByteArray *errorText = nullptr)
    {
        QProcess p;
        p.start(bin(QStringLiteral("tavrel-phone")),
                args + QStringList{QStringLiteral("--control"), controlName});
        if (!p.waitForStarted())
            return -1;
        for (int i = 0; i < 1000 && p.state() != QProcess::NotRunning; ++i)
            QTest::qWait(10);
        if (errorText)
            *errorText = p.readAllStandardError();
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }

    ~PhonedPrograms()
    {
        daemon.terminate();
        daemon.waitForFinished();
        for (auto &m : monitors) {
            m->terminate();
            m->waitForFinished();
        }
    }

    QProcess daemon;
    QString port;
    QString controlName;
    QString stderrText;
    std::vector<std::unique_ptr<QProcess>> monitors;
};
