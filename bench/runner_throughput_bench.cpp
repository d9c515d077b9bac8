// Pushes an ffmpeg-like progress stream (200,000 progress lines in chunks) through the
// runner and the progress rule into a shown log, and the same bytes through a plain
// pipe: prints lines per second for each, their ratio, the log's final size and the
// peak memory.

#include "core/jobs/container_runner.h"
#include "core/paths.h"
#include "core/log/live_log.h"
#include "ui/log/log_panel.h"
#include "ui/log/log_view.h"
#include "core/tool_job.h"
#include "core/log_screen_state.h"
#include "support/test_services.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <sys/resource.h>

using namespace corvalo;

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    constexpr int lineCount = 200000;

    // A docker that writes an ffmpeg-like progress stream to standard error, one write
    // per line as ffmpeg does.
    QTemporaryDir dir;
    const QString generator = dir.filePath(QStringLiteral("docker"));
    {
        QFile file(generator);
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        QByteArray script = R"(#!/usr/bin/perl
syswrite STDERR, "ffmpeg version 5.1\nInput #0, matroska\n";
for my $i (0 .. COUNT - 1) {
  syswrite STDERR, sprintf("frame=%d fps=240 q=-1.0 size=%dkB time=00:01:%02d.00 bitrate=N/A speed=9.6x\r\n",
                           $i, $i * 3, $i % 60);
}
)";
        file.write(script.replace("COUNT", QByteArray::number(lineCount)));
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    LogScreenState state;
    LiveLog &log = *state._logs;
    LogPanel panel(&state, QStringLiteral("Live Terminal Log:"), LogPanel::uniform(LogPanel::green()));
    panel.resize(1000, 600);
    panel.show();
    ContainerRunner runner([&] { return dir.path(); });
    const ProgressRule rule{{QStringLiteral("frame="), QStringLiteral("size=")}, QStringLiteral("frame=")};

    QElapsedTimer timer;
    timer.start();
    int chunkCount = 0;
    QObject::connect(&state, &LogScreenState::scrollToBottomRequested, [&] { ++chunkCount; });
    // The screens' own path: the job skeleton streaming into a state's log.
    const QStringList arguments{QStringLiteral("run")};
    testing::await(streamIntoLog(&state, runner, arguments, chunks::trimmed(), chunks::lines(rule)));
    const double programMs = timer.nsecsElapsed() / 1e6;

    // The same generator read through a plain pipe, its bytes counted and dropped.
    timer.restart();
    QProcess plain;
    plain.setProcessChannelMode(QProcess::MergedChannels);
    plain.start(generator, {});
    plain.waitForStarted();
    qint64 bytes = 0;
    while (plain.state() != QProcess::NotRunning || plain.bytesAvailable() > 0) {
        plain.waitForReadyRead(100);
        bytes += plain.readAll().size();
    }
    const double plainMs = timer.nsecsElapsed() / 1e6;

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const double programRate = lineCount / (programMs / 1000.0);
    const double plainRate = lineCount / (plainMs / 1000.0);
    std::printf(
        "runner throughput: %d progress lines in %d chunks through runner, rule and log: %.0f ms, %.0f lines/s\n",
        lineCount, chunkCount, programMs, programRate);
    std::printf("runner throughput: the same %lld bytes through a plain pipe: %.0f ms, %.0f lines/s\n",
                static_cast<long long>(bytes), plainMs, plainRate);
    std::printf("runner throughput: ratio %.2f of the plain pipe's rate; log ends with %lld lines\n",
                programRate / plainRate, static_cast<long long>(log.size()));
    std::printf("runner throughput: peak memory %.1f MiB\n", usage.ru_maxrss / 1024.0);
    return 0;
}
