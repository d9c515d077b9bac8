// One copy of the program per account: the class in one process (a later copy asks the
// first to come forward, also one whose lock went; a killed copy's socket is taken
// over), and the program itself, whose second copy ends quietly while the first runs,
// and which starts again normally after the first was killed.

#include "core/single_instance.h"
#include "support/program_sandbox.h"
#include "support/test_services.h"

#include <QFile>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

using namespace corvalo;
using corvalo::testing::ProgramSandbox;

namespace {

// Claims in a thread of its own, as another program would, while this one's event loop
// runs to let the first copy answer.
bool claimElsewhere(const QString &folder)
{
    std::atomic<int> result{-1};
    std::unique_ptr<QThread> other(QThread::create([&] {
        SingleInstance later(folder);
        result = later.claim() ? 1 : 0;
    }));
    other->start();
    testing::waitUntil([&] { return result != -1; }, 60000);
    other->wait();
    return result == 1;
}

// Leaves a socket file that nobody listens on, as a killed copy does.
bool leaveDeadSocket(const QString &path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = path.toLocal8Bit();
    std::strncpy(address.sun_path, name.constData(), sizeof(address.sun_path) - 1);
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0;
    ::close(fd);
    return bound;
}

// What a first copy listening in `runtimeFolder` answers a later copy's request.
QByteArray askToRaise(const QString &runtimeFolder)
{
    QLocalSocket socket;
    socket.connectToServer(runtimeFolder + QStringLiteral("/corvalo-instance.socket"));
    if (!socket.waitForConnected(1000))
        return {};
    socket.write("raise\n");
    QByteArray answer;
    while (!answer.contains('\n') && socket.waitForReadyRead(10000))
        answer += socket.readAll();
    return answer;
}

bool answersRaise(const ProgramSandbox &sandbox)
{
    return testing::waitUntil([&] { return askToRaise(sandbox.runtimeFolder()) == "raised\n"; }, 60000);
}

struct Ended
{
    bool inTime = false;
    int exitCode = -1;
    QByteArray output;
};

Ended runToEnd(QProcess &process)
{
    process.closeWriteChannel();
    const bool inTime = process.waitForFinished(60000);
    return {inTime && process.exitStatus() == QProcess::NormalExit, process.exitCode(),
            process.readAllStandardOutput() + process.readAllStandardError()};
}

} // namespace

class SingleInstanceTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // A later copy is told to end and the first hears that its window is wanted; once
    // the first is gone, the next copy is the first again, also over a socket file
    // that a killed copy left.
    void aLaterCopyAsksTheFirst()
    {
        QTemporaryDir folder;
        {
            SingleInstance first(folder.path());
            QSignalSpy raised(&first, &SingleInstance::raiseRequested);
            QVERIFY(first.claim());
            QVERIFY(!claimElsewhere(folder.path()));
            QVERIFY(testing::waitUntil([&] { return raised.size() == 1; }));
        }
        QVERIFY(claimElsewhere(folder.path()));

        QVERIFY(leaveDeadSocket(SingleInstance(folder.path()).socketPath()));
        SingleInstance next(folder.path());
        QSignalSpy raised(&next, &SingleInstance::raiseRequested);
        QVERIFY(next.claim());
        QVERIFY(!claimElsewhere(folder.path()));
        QVERIFY(testing::waitUntil([&] { return raised.size() == 1; }));
    }

    // A first copy whose lock file went (a cleaner of the runtime folder took it) still
    // listens: a later copy that gets a lock of its own asks that copy to come forward
    // rather than taking its socket over.
    void aFirstCopyWhoseLockWentStillAnswers()
    {
        QTemporaryDir folder;
        SingleInstance first(folder.path());
        QSignalSpy raised(&first, &SingleInstance::raiseRequested);
        QVERIFY(first.claim());
        QVERIFY(QFile::remove(folder.filePath(QStringLiteral("corvalo-instance.lock"))));
        QVERIFY(!claimElsewhere(folder.path()));
        QVERIFY(testing::waitUntil([&] { return raised.size() == 1; }));
    }

    // The program: a first copy answers a request for its window; a second ends with 0
    // and says nothing while the first goes on; --version still answers. After the first
    // was killed (its lock and socket left behind), a new copy starts as the first.
    void theProgramRunsOncePerAccount()
    {
        ProgramSandbox sandbox(QStringLiteral(CORVALO_PROGRAM));
        std::unique_ptr<QProcess> first = sandbox.start();
        QVERIFY(answersRaise(sandbox));

        std::unique_ptr<QProcess> second = sandbox.start();
        const Ended ended = runToEnd(*second);
        QVERIFY(ended.inTime);
        QCOMPARE(ended.exitCode, 0);
        QCOMPARE(ended.output, QByteArray());
        QCOMPARE(first->state(), QProcess::Running);

        std::unique_ptr<QProcess> version = sandbox.start({QStringLiteral("--version")});
        const Ended answered = runToEnd(*version);
        QCOMPARE(answered.exitCode, 0);
        QVERIFY2(answered.output.startsWith("Corvalo "), answered.output.constData());

        first->kill();
        QVERIFY(first->waitForFinished(30000));
        std::unique_ptr<QProcess> again = sandbox.start();
        QVERIFY(answersRaise(sandbox));
        QCOMPARE(again->state(), QProcess::Running);
        std::unique_ptr<QProcess> later = sandbox.start();
        QCOMPARE(runToEnd(*later).exitCode, 0);
        QCOMPARE(again->state(), QProcess::Running);
        again->terminate();
        again->waitForFinished(30000);
    }
};

QTEST_MAIN(SingleInstanceTest)
#include "single_instance_test.moc"
