// Auto Batch on ten short clips in the program, beside the same `docker` commands (and
// the same folder and move) run one after another by a plain shell script, on the real
// engine. Prints the median of several rounds of each and their ratio.
//
//   PATH=/var/lib/corvalo-engine/bin:$PATH build/bench/bench_batch_bench [rounds] [together] [seconds] [size]
//
// With `together` (2 to 4), the program's run with "ทำพร้อมกัน" at that number is set
// beside its run at 1 instead, and the speed-up printed. The clips last `seconds` (4 by
// default) at `size` (320x180 by default): short small clips leave the engine's own
// start of each container as most of the work, longer larger ones give the tools theirs.
//
// Each round works on fresh copies of the clips: the batch moves every video into a
// folder of its own title.

#include "figures.h"

#include "core/commands/docker.h"
#include "core/log/live_log.h"
#include "core/release/announce_url_state.h"
#include "core/screens/batch_screen_state.h"
#include "support/real_engine.h"
#include "support/test_services.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

using namespace corvalo;
using namespace corvalo::testing;

using corvalo::bench::median;
using corvalo::bench::shellQuoted;

namespace {

constexpr int clipCount = 10;
const QString announce = QStringLiteral("https://tracker.example.org/announce.php?passkey=0123456789abcdef/");

QString commandLine(const QStringList &arguments)
{
    QStringList quoted{QStringLiteral("docker")};
    for (const QString &argument : arguments)
        quoted.append(shellQuoted(argument));
    return quoted.join(u' ') + QStringLiteral(" >/dev/null");
}

// Fresh copies of the clips in a new folder of `root`; their paths.
QStringList copies(const QString &clips, const QString &root, int round, const QString &side)
{
    const QString folder = QStringLiteral("%1/%2-%3").arg(root, side).arg(round);
    QDir().mkpath(folder);
    QStringList paths;
    for (int i = 1; i <= clipCount; ++i) {
        const QString name = QStringLiteral("clip%1.mkv").arg(i);
        QFile::copy(clips + u'/' + name, folder + u'/' + name);
        paths.append(folder + u'/' + name);
    }
    return paths;
}

// What the batch does for each video, as a script: its folder, the move, and the three
// tool runs in the batch's order.
QString script(const QStringList &videos)
{
    QStringList lines{QStringLiteral("set -ex")};
    for (const QString &video : videos) {
        const batch::Item item = batch::item(video);
        lines.append(QStringLiteral("mkdir -p %1").arg(shellQuoted(item.titleFolder)));
        lines.append(QStringLiteral("mv -n %1 %2").arg(shellQuoted(video), shellQuoted(item.titleFolder)));
        lines.append(commandLine(batch::contactSheetArguments(item)));
        lines.append(commandLine(batch::torrentArguments(item, announce)));
        lines.append(commandLine(batch::posterArguments(item)));
    }
    return lines.join(u'\n');
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    const int seconds = argc > 3 ? std::max(1, atoi(argv[3])) : 4;
    const QString size = argc > 4 ? QString::fromLocal8Bit(argv[4]) : QStringLiteral("320x180");

    const QString missing = missingEngine({commands::ffmpegImage, commands::vcsiImage, commands::mktorrentImage});
    if (!missing.isEmpty()) {
        std::fprintf(stderr, "batch bench: %s\n", qPrintable(missing));
        return 1;
    }
    QTemporaryDir dir;
    const QString clips = dir.filePath(QStringLiteral("clips"));
    QDir().mkpath(clips);
    for (int i = 1; i <= clipCount; ++i) {
        QStringList make = commands::runIn(clips, commands::dataFolder, commands::ffmpegImage);
        make += QStringLiteral("ffmpeg -v error -f lavfi -i testsrc=size=%2:rate=25 -f lavfi -i sine "
                               "-t %3 -c:v libx264 -preset ultrafast -c:a aac clip%1.mkv")
                    .arg(i)
                    .arg(size)
                    .arg(seconds)
                    .split(u' ');
        if (runDocker(make) != 0) {
            std::fprintf(stderr, "batch bench: could not make the test clips\n");
            return 1;
        }
    }

    TestServices env;
    auto runProgram = [&](int round, int together) -> double {
        const QStringList videos = copies(clips, dir.path(), round, QStringLiteral("program%1-").arg(together));
        BatchScreenState state(env.services);
        state.announce()->setText(announce);
        state._selectedFiles = videos;
        state._setConcurrency(together);
        QElapsedTimer timer;
        timer.start();
        // A plain event loop that sleeps until the job's updates arrive: polling would
        // take processor time from the containers.
        QEventLoop loop;
        QObject::connect(&state, &ScreenState::changed, &loop, [&] {
            if (!state._isProcessing)
                loop.quit();
        });
        auto started = state._startBatchProcess();
        if (state._isProcessing)
            loop.exec();
        const double elapsed = timer.nsecsElapsed() / 1e6;
        const bool whole = state._logs->last().startsWith(QStringLiteral("🎉"))
                           && state._logs->lines().filter(QStringLiteral("❌")).isEmpty();
        return whole ? elapsed : -1;
    };
    auto runScript = [&](int round) -> double {
        const QStringList videos = copies(clips, dir.path(), round, QStringLiteral("script"));
        const QString body = script(videos);
        QElapsedTimer timer;
        timer.start();
        QProcess process;
        process.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), body});
        process.waitForFinished(1800000);
        const double elapsed = timer.nsecsElapsed() / 1e6;
        if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
            return elapsed;
        std::fprintf(stderr, "batch bench: the script failed: %s\n",
                     process.readAllStandardError().right(2000).constData());
        return -1;
    };

    const int together = argc > 2 ? std::clamp(atoi(argv[2]), 2, BatchScreenState::maxConcurrency) : 0;
    if (together > 0) {
        QList<double> alone;
        QList<double> atOnce;
        for (int round = 0; round < rounds + 1; ++round) { // the first pair warms up, uncounted
            double aloneMs = 0;
            double atOnceMs = 0;
            if (round % 2) {
                atOnceMs = runProgram(round, together);
                aloneMs = runProgram(round, 1);
            } else {
                aloneMs = runProgram(round, 1);
                atOnceMs = runProgram(round, together);
            }
            if (aloneMs < 0 || atOnceMs < 0) {
                std::fprintf(stderr, "batch bench: a batch failed (%.0f ms, %.0f ms)\n", aloneMs, atOnceMs);
                return 1;
            }
            if (round > 0) {
                alone.append(aloneMs);
                atOnce.append(atOnceMs);
            }
        }
        std::printf("Auto Batch, %d clips of %d s at %s, %d rounds: median one at a time %.0f ms, median %d at once "
                    "%.0f ms, %.2fx as fast\n",
                    clipCount, seconds, qPrintable(size), rounds, median(alone), together, median(atOnce),
                    median(alone) / median(atOnce));
        return 0;
    }

    QList<double> program;
    QList<double> shell;
    for (int round = 0; round < rounds + 1; ++round) { // the first pair warms up, uncounted
        // Alternating the order keeps a drift of the machine's load from favouring either.
        double programMs = 0;
        double shellMs = 0;
        if (round % 2) {
            shellMs = runScript(round);
            programMs = runProgram(round, 1);
        } else {
            programMs = runProgram(round, 1);
            shellMs = runScript(round);
        }
        if (programMs < 0 || shellMs < 0) {
            std::fprintf(stderr, "batch bench: a batch failed (program %.0f ms, script %.0f ms)\n", programMs, shellMs);
            return 1;
        }
        if (round > 0) {
            program.append(programMs);
            shell.append(shellMs);
        }
    }
    const double ratio = median(program) / median(shell);
    std::printf("Auto Batch, %d clips, %d rounds: median program %.0f ms, median script %.0f ms, "
                "ratio %.3f (%.1f ms added per container)\n",
                clipCount, rounds, median(program), median(shell), ratio,
                (median(program) - median(shell)) / (clipCount * 3));
    return 0;
}
