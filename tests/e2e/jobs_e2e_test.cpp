// Jobs on the real engine, out of sight of their screens: a remux whose screen was left
// is stopped from the jobs list; the same conversion is refused while it runs; a stop
// that races the tool's own end keeps the output; a stop while the container is being
// created leaves no container; quitting with an engine whose "kill" hangs still closes
// the window.
//
// The odd engines are a small `docker` of the test's own, first on the runner's search
// path, that hands every command to the real client and misbehaves at one point only.

#include "core/commands/docker.h"
#include "core/jobs/container_names.h"
#include "core/jobs/container_runner.h"
#include "core/jobs/session_jobs.h"
#include "core/log/live_log.h"
#include "core/screens/converter_screen_state.h"
#include "ui/shell/corvalo_app.h"
#include "ui/shell/jobs_list.h"
#include "support/real_engine.h"
#include "support/test_services.h"
#include "support/tool_runs.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace corvalo;
using namespace corvalo::testing;

namespace {
// The program's containers on the engine, running or not, one name a line.
// The containers of this test's runs, running or not: those of its own account key, so
// that another test's (or an interrupted run's) never count.
QStringList programContainers()
{
    const QString key = containers::accountKey();
    QByteArray output;
    runDocker(containers::listArguments(key), &output);
    return containers::namesOf(QString::fromUtf8(output), key);
}

// A folder with a `docker` that runs `body` (bash; "$real" is the real client,
// "$marks" a folder for the test's marks) and the search path that finds it first.
struct OddDocker
{
    QTemporaryDir dir;
    QString real = QStandardPaths::findExecutable(QStringLiteral("docker"));

    explicit OddDocker(const QString &body)
    {
        QFile script(dir.filePath(QStringLiteral("docker")));
        if (script.open(QIODevice::WriteOnly)) {
            script.write(QStringLiteral("#!/bin/bash\nreal='%1'\nmarks='%2'\n").arg(real, dir.path()).toUtf8());
            script.write(body.toUtf8());
            script.close();
        }
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    QString searchPath() const { return dir.path() + u':' + qEnvironmentVariable("PATH"); }
    bool marked(const QString &name) const { return QFileInfo::exists(dir.filePath(name)); }
    void release(const QString &name) const { QFile(dir.filePath(name)).open(QIODevice::WriteOnly); }
};

QMessageBox *question()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *box = qobject_cast<QMessageBox *>(widget); box && box->isVisible())
            return box;
    }
    return nullptr;
}
} // namespace

class JobsE2eTest : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_clip;

private Q_SLOTS:
    void initTestCase()
    {
        CORVALO_REQUIRE_ENGINE(QStringList{commands::ffmpegImage});
        QVERIFY(m_dir.isValid());
        ContainerRunner runner;
        SessionJobs sessionJobs(runner);
        const RunResult made = makeTestClip(runner, m_dir.path(), QStringLiteral("clip.mkv"),
                                            {.seconds = 5, .size = QStringLiteral("320x240"), .quick = false});
        QVERIFY2(made.exitCode == 0, describe(made).constData());
        m_clip = m_dir.filePath(QStringLiteral("clip.mkv"));
    }

    void aRemuxLeftByItsScreenIsRefusedTwiceAndStoppedFromTheList()
    {
        const StallingSource stalling(m_clip, m_dir.filePath(QStringLiteral("left")));
        const QString source = stalling.path();
        QVERIFY(!source.isEmpty());
        TestServices env;
        auto *state = new ConverterScreenState(env.services);
        state->_selectedFilePath = source;
        auto conversion = state->_startConversion();
        const QString output = QFileInfo(source).path() + QStringLiteral("/slow_converted.mp4");
        QVERIFY(waitUntil([&] { return QFileInfo::exists(output); }, 60000));
        QCOMPARE(programContainers().size(), 1);

        // The same conversion again, from the screen opened anew: refused, nothing starts.
        ConverterScreenState again(env.services);
        again._selectedFilePath = source;
        QCoro::waitFor(again._startConversion());
        QCOMPARE(env.notices.texts(), QStringList{JobScreenState::claimedNotice + QStringLiteral("แปลงไฟล์ slow.mkv")});
        QCOMPARE(programContainers().size(), 1);
        QCOMPARE(env.jobs.running().size(), 1);

        delete state; // the converter is left; its job runs on
        JobsList list(env.jobs, *env.services.record, *env.services.resumption, env.urls);
        list.show();
        const QList<QPushButton *> stops = list.findChildren<QPushButton *>(QStringLiteral("jobStopButton"));
        QCOMPARE(stops.size(), 1);
        QCOMPARE(stops.first()->accessibleName(), QStringLiteral("หยุด"));
        QTest::mouseClick(stops.first(), Qt::LeftButton);
        QVERIFY(waitUntil([&] { return programContainers().isEmpty(); }, 5000));
        QVERIFY(waitUntil([&] { return env.jobs.running().isEmpty(); }, 15000));
        QVERIFY(!QFileInfo::exists(output));
        QCOMPARE(env.jobs.ended().last()->summary(), JobScreenState::stoppedLine);
    }

    // The tool ended well; the client, still finishing, gets the stop and ends with 0.
    void aStopRacingTheToolsOwnEndKeepsTheOutput()
    {
        OddDocker odd(QStringLiteral("\"$real\" \"$@\"\ncode=$?\n"
                                     "if [ \"$1\" = run ]; then trap '' TERM; : > \"$marks/ended\";\n"
                                     "  while [ ! -e \"$marks/go\" ]; do sleep 0.05; done; fi\n"
                                     "exit $code\n"));
        const QString folder = m_dir.filePath(QStringLiteral("race"));
        QVERIFY(QDir().mkpath(folder));
        const QString source = folder + QStringLiteral("/clip.mkv");
        QVERIFY(QFile::copy(m_clip, source));
        TestServices env([&] { return odd.searchPath(); });
        ConverterScreenState state(env.services);
        state._selectedFilePath = source;
        auto conversion = state._startConversion();
        QVERIFY(waitUntil([&] { return odd.marked(QStringLiteral("ended")); }, 120000));
        state._stop();
        odd.release(QStringLiteral("go"));
        QVERIFY(waitUntil([&] { return conversion.isReady(); }, 30000));
        const QString output = folder + QStringLiteral("/clip_converted.mp4");
        QVERIFY(QFileInfo(output).size() > 0);
        QVERIFY2(state._logs->last() == ConverterScreenState::successLine,
                 qPrintable(state._logs->lines().join(u'\n')));
        QVERIFY(!state._logs->lines().contains(JobScreenState::stoppedLine));
        QVERIFY(programContainers().isEmpty());
    }

    // The client is stopped after the engine created the container and before it started
    // it (as during a slow creation or an image fetch): no container of the run is left.
    void aStopDuringCreationLeavesNoContainer()
    {
        OddDocker odd(
            QStringLiteral("if [ \"$1\" = run ]; then shift; \"$real\" create \"$@\" > /dev/null || exit 125;\n"
                           "  : > \"$marks/created\"; exec sleep 600; fi\n"
                           "exec \"$real\" \"$@\"\n"));
        ContainerRunner runner([&] { return odd.searchPath(); });
        SessionJobs sessionJobs(runner);
        Job *job = sessionJobs.begin(QStringLiteral("ffmpeg"));
        QStringList arguments = commands::runIn(m_dir.path(), commands::dataFolder, commands::ffmpegImage);
        arguments += {QStringLiteral("ffmpeg"), QStringLiteral("-version")};
        bool stopped = false;
        bool done = false;
        // A named lambda: a coroutine's lambda must outlive the coroutine, which reaches
        // its captures through it.
        auto body = [&]() -> QCoro::Task<> {
            try {
                co_await runner.runToCompletion(arguments, job);
            } catch (const JobStopped &) {
                stopped = true;
            }
            done = true;
        };
        auto run = body();
        QVERIFY(waitUntil([&] { return odd.marked(QStringLiteral("created")); }, 60000));
        QCOMPARE(programContainers().size(), 1);
        job->stop();
        QVERIFY(waitUntil([&] { return done; }, 30000));
        QVERIFY(stopped);
        QCOMPARE(programContainers(), QStringList());
    }

    // An engine whose "kill" never answers: "หยุดและออก" still closes the window.
    void quittingWithAHungKillClosesTheWindow()
    {
        OddDocker odd(QStringLiteral("if [ \"$1\" = kill ]; then trap '' TERM; exec sleep 600; fi\n"
                                     "exec \"$real\" \"$@\"\n"));
        const StallingSource stalling(m_clip, m_dir.filePath(QStringLiteral("quit")));
        const QString source = stalling.path();
        QVERIFY(!source.isEmpty());
        TestServices env([&] { return odd.searchPath(); });
        ConverterScreenState state(env.services);
        state._selectedFilePath = source;
        auto conversion = state._startConversion();
        QVERIFY(waitUntil([&] { return programContainers().size() == 1; }, 60000));

        CorvaloApp window(env.services, [](Page, Services &) { return new QWidget; });
        window.show();
        QCloseEvent close;
        QApplication::sendEvent(&window, &close);
        QMessageBox *box = nullptr;
        QVERIFY(waitUntil([&] { return (box = question()) != nullptr; }));
        QTest::mouseClick(box->findChild<QPushButton *>(QStringLiteral("confirmStopButton")), Qt::LeftButton);
        // A bound that only a hang exceeds.
        QVERIFY(waitUntil([&] { return !window.isVisible(); }, 30000));
        // With "kill" hung, "rm -f" removes the container; podman's waits out its 10 s stop
        // timeout first.
        QVERIFY(waitUntil([&] { return programContainers().isEmpty(); }, 25000));
    }
};

QTEST_MAIN(JobsE2eTest)
#include "jobs_e2e_test.moc"
