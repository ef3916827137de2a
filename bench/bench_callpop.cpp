// bench-callpop FOLDER: how long an incoming call takes from the telephone
// server's control socket to the popup on screen, through the real
// tavrel-phoned, the caller-ID client, the call handling (identification,
// call record) and the popup, on the database of FOLDER.

#include "base/clock.h"
#include "data/dm1.h"
#include "percentile.h"
#include "telephony/callhandler.h"
#include "telephony/callinform.h"
#include "telephony/tmncocx.h"
#include "users/usersession.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLocalSocket>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

constexpr int Calls = 60;
const QString BenchUser = u"bench-callpop"_s;

// Marks the moment a popup's window is first exposed on screen.
class ExposeWatch : public QObject
{
public:
    QElapsedTimer clock;
    qint64 exposedAt = -1;
    QList<TCallInForm *> popups;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Expose || exposedAt >= 0 || !watched->isWindowType())
            return false;
        auto *window = static_cast<QWindow *>(watched);
        for (TCallInForm *popup : std::as_const(popups)) {
            if (popup->windowHandle() == window && window->isExposed())
                exposedAt = clock.nsecsElapsed();
        }
        return false;
    }
};

// Contacts' mobile numbers and clients' numbers as stored; a few strangers.
QStringList callers(TDM1 &dm)
{
    QRandomGenerator random(4242);
    QSqlQuery q = dm.ADOQuery1();
    q.exec(u"SELECT max(Num) FROM LinkMan"_s);
    const int contacts = q.next() ? q.value(0).toInt() : 0;
    QStringList numbers;
    for (int tries = 0; numbers.size() < Calls && tries < Calls * 20 && contacts > 0; ++tries) {
        QSqlQuery c = dm.ADOQuery1();
        c.prepare(u"SELECT MobileTEL FROM LinkMan WHERE Num = ?"_s);
        c.addBindValue(int(random.bounded(1, contacts + 1)));
        if (c.exec() && c.next() && !c.value(0).toString().isEmpty())
            numbers << c.value(0).toString();
    }
    for (int i = 0; i < numbers.size(); i += 4)
        numbers[i] = u"0%1%2"_s.arg(random.bounded(310, 999)).arg(random.bounded(1000000, 9999999));
    return numbers;
}

bool send(const QString &control, const QString &command)
{
    QLocalSocket socket;
    socket.connectToServer(control);
    if (!socket.waitForConnected(3000))
        return false;
    socket.write(command.toUtf8() + '\n');
    socket.flush();
    // The answer comes back while the desktop is already being told.
    return socket.waitForReadyRead(3000) && socket.readLine().trimmed() == "ok";
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench-callpop FOLDER\n");
        return 2;
    }
    TDM1 dm(QString::fromLocal8Bit(argv[1]));
    if (!dm.DataModuleCreate()) {
        std::fprintf(stderr, "the data module did not open: %s\n", qPrintable(dm.connectError()));
        return 1;
    }
    DM1 = &dm;
    UserSession session;
    session.CurrentUser = BenchUser;
    session.LoggedIn = true;
    ActiveSession::set(&session);

    const QString control = u"tavrel-bench-callpop-%1"_s.arg(QCoreApplication::applicationPid());
    QProcess server;
    server.setProgram(QCoreApplication::applicationDirPath() + u"/tavrel-phoned"_s);
    server.setArguments({u"--listen"_s, u"127.0.0.1:0"_s, u"--control"_s, control});
    server.setReadChannel(QProcess::StandardError);
    server.start();
    QString address;
    QElapsedTimer wait;
    wait.start();
    while (address.isEmpty() && wait.elapsed() < 5000 && server.waitForReadyRead(500)) {
        const QRegularExpressionMatch m =
            QRegularExpression(u"listening on (\\S+)"_s)
                .match(QString::fromUtf8(server.readAllStandardError()));
        if (m.hasMatch())
            address = m.captured(1);
    }
    if (address.isEmpty()) {
        std::fprintf(stderr, "tavrel-phoned did not start\n");
        return 1;
    }

    CallInPopups popups;
    CallHandler calls(&popups);
    TMNC_OCX client;
    QObject::connect(&client, &TMNC_OCX::OnCallIn, &calls, &CallHandler::TMNCCallIn);
    QObject::connect(&client, &TMNC_OCX::OnNoAnswer, &calls, &CallHandler::TMNCNoAnswer);
    if (!client.ConnectServer(address)) {
        std::fprintf(stderr, "no connection to %s\n", qPrintable(address));
        return 1;
    }
    ExposeWatch watch;
    watch.popups = popups.CallInForms;
    app.installEventFilter(&watch);

    QList<double> ms;
    const QStringList numbers = callers(dm);
    for (const QString &number : numbers) {
        watch.exposedAt = -1;
        watch.clock.start();
        if (!send(control, u"callin 1 "_s + number)) {
            std::fprintf(stderr, "the control socket did not answer\n");
            return 1;
        }
        QEventLoop loop;
        QTimer poll;
        poll.setInterval(1);
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (watch.exposedAt >= 0 || watch.clock.elapsed() > 5000)
                loop.quit();
        });
        poll.start();
        loop.exec();
        if (watch.exposedAt < 0) {
            std::fprintf(stderr, "no popup for %s (%d shown)\n", qPrintable(number),
                         popups.CountVisibleCallInForms());
            return 1;
        }
        ms << double(watch.exposedAt) / 1e6;
        send(control, u"noanswer 1"_s);
        for (TCallInForm *popup : popups.CallInForms)
            popup->closePopup();
        QCoreApplication::processEvents();
    }
    client.DisconnectServer();
    server.terminate();
    server.waitForFinished(3000);

    // The bench's calls leave no trace in the data.
    QSqlQuery cleanup = dm.ADOQuery1();
    cleanup.prepare(u"DELETE FROM ClientVisit WHERE Personnel = ?"_s);
    cleanup.addBindValue(BenchUser);
    cleanup.exec();

    std::printf("event_to_popup_median_ms %.1f\n", percentile(ms, 0.5));
    std::printf("event_to_popup_p95_ms %.1f\n", percentile(ms, 0.95));
    ActiveSession::set(nullptr);
    DM1 = nullptr;
    return 0;
}
