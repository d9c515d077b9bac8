// A copy of the program's work without its window, for the tests that kill it: the same
// record file, the same runner with the account's container names, the same screens'
// states and the same resumption as the program, in folders the test gives it. The test
// kills it with SIGKILL at a moment the driver names itself (it raises SIGKILL there), and
// starts it again to go on with, or throw away, what the killed one left.
//
//     corvalo_work_driver batch VIDEO...          an Auto Batch of the videos
//     corvalo_work_driver download FOLDER URL...  a download queue into FOLDER
//     corvalo_work_driver resume                  "ทำต่อ" on the offered work, to its end
//     corvalo_work_driver discard                 "ทิ้ง" on the offered work
//
// CORVALO_KILL_AT names the moment: "line:TEXT:N" (as the Nth log line that begins with
// TEXT is written), "container:TEXT:N" (once a container of the account runs after that
// line). CORVALO_ANNOUNCE is the announce URL. The data folder (the record, the account's
// key) comes from XDG_DATA_HOME as for the program. Prints the log at the end.
#include "core/jobs/container_names.h"
#include "core/jobs/container_runner.h"
#include "core/jobs/session_jobs.h"
#include "core/log/live_log.h"
#include "core/record/resumption.h"
#include "core/record/work_record.h"
#include "core/screens/batch_screen_state.h"
#include "core/screens/ytd_screen_state.h"
#include "core/session/preferences_store.h"
#include "support/test_services.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTextStream>
#include <QTimer>

#include <csignal>

using namespace corvalo;
using namespace corvalo::testing;

namespace {

// Whether a container of the account runs now.
bool containerRuns(const QString &key)
{
    QProcess ps;
    ps.start(QStringLiteral("docker"), containers::listArguments(key));
    ps.waitForFinished(30000);
    return !containers::namesOf(QString::fromUtf8(ps.readAllStandardOutput()), key).isEmpty();
}

// Raises SIGKILL at the moment CORVALO_KILL_AT names, watching `log`.
void killAt(LiveLog *log, const QString &key)
{
    const QString named = qEnvironmentVariable("CORVALO_KILL_AT");
    const qsizetype first = named.indexOf(u':'), last = named.lastIndexOf(u':');
    if (first < 0 || last <= first)
        return;
    const QStringList moment{named.left(first), named.mid(first + 1, last - first - 1), named.mid(last + 1)};
    auto seen = std::make_shared<int>(0);
    QObject::connect(log, &LiveLog::appended, log, [log, moment, seen, key] {
        if (!log->lines().last().startsWith(moment.at(1)) || ++*seen != moment.at(2).toInt())
            return;
        if (moment.at(0) == QLatin1String("line"))
            std::raise(SIGKILL);
        auto *poll = new QTimer(log);
        QObject::connect(poll, &QTimer::timeout, log, [key] {
            if (containerRuns(key))
                std::raise(SIGKILL);
        });
        poll->start(100);
    });
}

void print(const LiveLog &log)
{
    QTextStream out(stdout);
    for (const QString &line : log.lines())
        out << line << '\n';
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Corvalo"));
    const QStringList arguments = app.arguments().mid(1);
    const QString mode = arguments.value(0);

    TestServices t;
    WorkRecord record(WorkRecord::defaultFile());
    record.open(t.notices);
    record.follow(t.jobs);
    t.services.record = &record;
    Resumption resumption(record, t.runner, *t.services.credentials);
    t.services.resumption = &resumption;
    const QString key = t.runner.accountKey();
    QCoro::waitFor(
        t.preferences->setText(PreferencesStore::savedAnnounceUrlKey, qEnvironmentVariable("CORVALO_ANNOUNCE")));

    if (mode == QLatin1String("batch")) {
        BatchScreenState state(t.services);
        killAt(state._logs, key);
        state._selectedFiles = arguments.mid(1);
        await(state._startBatchProcess());
        print(*state._logs);
        return 0;
    }
    if (mode == QLatin1String("download")) {
        YtdScreenState state(t.services);
        killAt(state._logs, key);
        state._outputDirectory = arguments.value(1);
        state._urlField = arguments.mid(2).join(u'\n');
        await(state._startDownload());
        print(*state._logs);
        return 0;
    }
    // Resume or discard: first the start's clean-up of what the killed copy left running.
    resumption.look();
    await(t.runner.stopLeftContainers());
    if (!resumption.offered()) {
        QTextStream(stdout) << "nothing offered\n";
        return 2;
    }
    if (mode == QLatin1String("discard")) {
        resumption.discard();
        return resumption.offered() ? 3 : 0;
    }
    const QString tool = resumption.resume();
    std::unique_ptr<LogScreenState> state;
    if (tool == Resumption::batchTool)
        state = std::make_unique<BatchScreenState>(t.services);
    else
        state = std::make_unique<YtdScreenState>(t.services);
    waitUntil([&] { return !t.jobs.running().isEmpty(); }, 60000);
    waitUntil([&] { return t.jobs.running().isEmpty(); }, 600000);
    print(*state->_logs);
    return t.jobs.ended().value(0) && t.jobs.ended().first()->ending()->outcome == JobOutcome::Done ? 0 : 4;
}
