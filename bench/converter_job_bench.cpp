// The converter's whole job in the program, from the main button to the closing log
// line, beside the same `docker run` started from a shell, on the real engine. Prints
// the median of several runs of each and the program's own added time.
//
//   PATH=/var/lib/corvalo-engine/bin:$PATH build/bench/bench_converter_job_bench [runs] [hidden]
//
// With "hidden" the screen is made but never shown, so its state and the runner are
// measured without any drawing. With "remote" as a third argument both go to the test
// engine over SSH (scripts/local-engine remote-host, the Docker Engine's client and the
// ssh of scripts/local-engine remote-env first on PATH): the program through a Docker
// context of its own with a mapping of the clip's folder to itself (that engine's
// machine is this one), the shell with `docker -H ssh://…`; one SSH connection a call.
// The clip is made on the local Docker Engine of DOCKER_HOST, the same engine.
//
//   PATH=$(scripts/local-engine remote-env):$(scripts/local-engine docker-env):$PATH
//   DOCKER_HOST=$(scripts/local-engine docker-host) build/bench/bench_converter_job_bench 7 shown remote

#include "figures.h"

#include "core/commands/ffmpeg.h"
#include "ui/screens/converter_screen.h"
#include "support/real_engine.h"
#include "support/test_services.h"
#include "core/log/live_log.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>

using namespace corvalo;
using namespace corvalo::testing;

using corvalo::bench::median;
using corvalo::bench::shellQuoted;

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 7;
    const bool hidden = argc > 2 && qstrcmp(argv[2], "hidden") == 0;
    const bool remote = argc > 3 && qstrcmp(argv[3], "remote") == 0;
    QTemporaryDir clientConfig;
    QString host;
    if (remote) {
        host = localEngineSays(QStringLiteral("remote-host"));
        qputenv("DOCKER_CONFIG", QFile::encodeName(clientConfig.path()));
        if (!host.startsWith(QStringLiteral("ssh://"))
            || runDocker({QStringLiteral("context"), QStringLiteral("create"), QStringLiteral("bench-remote"),
                          QStringLiteral("--docker"), QStringLiteral("host=") + host})
                   != 0) {
            std::fprintf(stderr, "converter job bench: no engine over SSH (scripts/local-engine remote-host)\n");
            return 1;
        }
    }

    const QString missing = missingEngine({commands::ffmpegImage});
    if (!missing.isEmpty()) {
        std::fprintf(stderr, "converter job bench: %s\n", qPrintable(missing));
        return 1;
    }
    QTemporaryDir dir;
    QStringList make = commands::runIn(dir.path(), commands::dataFolder, commands::ffmpegImage);
    make += QStringLiteral("ffmpeg -v error -f lavfi -i testsrc=size=640x360:rate=25 -f lavfi -i sine "
                           "-t 10 -c:v libx264 -c:a aac clip.mkv")
                .split(u' ');
    if (runDocker(make) != 0) {
        std::fprintf(stderr, "converter job bench: could not make the test clip\n");
        return 1;
    }

    TestServices env;
    if (remote)
        env.spine.engine.choose(QStringLiteral("bench-remote"), {{dir.path(), dir.path()}});
    ConverterScreen screen(env.services);
    screen.resize(900, 700);
    if (!hidden)
        screen.show();
    screen.state()->_selectedFilePath = dir.filePath(QStringLiteral("clip.mkv"));
    auto *button = screen.findChild<QPushButton *>(QStringLiteral("startConversionButton"));

    QStringList arguments{QStringLiteral("docker")};
    if (remote)
        arguments += {QStringLiteral("-H"), shellQuoted(host)};
    for (const QString &argument :
         commands::remux(dir.path(), QStringLiteral("clip.mkv"), QStringLiteral("clip_converted.mp4")))
        arguments.append(shellQuoted(argument));
    const QString command = arguments.join(u' ') + QStringLiteral(" >/dev/null 2>&1");

    auto runProgram = [&]() -> double {
        QElapsedTimer timer;
        timer.start();
        // A plain event loop that sleeps until the job's updates arrive: polling would
        // take processor time from the container.
        QEventLoop loop;
        QObject::connect(screen.state(), &ScreenState::changed, &loop, [&] {
            if (!screen.state()->_isConverting)
                loop.quit();
        });
        QTest::mouseClick(button, Qt::LeftButton);
        if (screen.state()->_isConverting)
            loop.exec();
        const double elapsed = timer.nsecsElapsed() / 1e6;
        const QStringList log = screen.state()->_logs->lines();
        return !log.isEmpty() && log.last().startsWith(QStringLiteral("🎉")) ? elapsed : -1;
    };
    auto runShell = [&]() -> double {
        QElapsedTimer timer;
        timer.start();
        QProcess process;
        process.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command});
        process.waitForFinished(600000);
        const double elapsed = timer.nsecsElapsed() / 1e6;
        return process.exitCode() == 0 ? elapsed : -1;
    };

    QList<double> program;
    QList<double> shell;
    QList<double> added;
    for (int i = 0; i < runs + 1; ++i) { // the first pair warms the engine up and is not counted
        // Alternating the order keeps a drift of the machine's load from favouring either.
        double programMs = 0;
        double shellMs = 0;
        if (i % 2) {
            shellMs = runShell();
            programMs = runProgram();
        } else {
            programMs = runProgram();
            shellMs = runShell();
        }
        if (programMs < 0 || shellMs < 0) {
            std::fprintf(stderr, "converter job bench: a conversion failed\n");
            return 1;
        }
        if (i > 0) {
            program.append(programMs);
            shell.append(shellMs);
            added.append(programMs - shellMs);
        }
    }
    std::printf("converter job (%s%s), %d runs: median program %.1f ms, median shell docker run %.1f ms, "
                "program's added time (median of paired differences) %.1f ms\n",
                hidden ? "screen hidden" : "screen shown", remote ? ", engine over SSH" : "", runs, median(program),
                median(shell), median(added));
    return 0;
}
