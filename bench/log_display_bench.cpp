// Shows a log of 100,000 lines (some long enough to wrap) in the log panel, scrolls to
// its end, then appends 1,000 more: prints the milliseconds of each step.
//
// Some lines hold Thai. The first Thai text a process lays out loads a Thai font and
// the Thai word-break dictionary; in the program the screens' Thai labels have done so
// before any log shows, so that first layout is timed on its own, before the log, and
// printed apart.

#include "core/paths.h"
#include "core/log/live_log.h"
#include "ui/log/log_panel.h"
#include "ui/log/log_view.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextLayout>

#include <cstdio>
#include <sys/resource.h>

using namespace corvalo;

namespace {
QString lineFor(int i)
{
    if (i % 10 == 0)
        return QStringLiteral("[download]  %1%% of ~ 1.21GiB at 3.2MiB/s ETA 05:12 — a long line that wraps inside "
                              "the panel because it carries a great many words, เส้นทางยาวมาก, again and again")
            .arg(i % 100);
    return QStringLiteral("frame=%1 fps=240 q=-1.0 size=%2kB time=00:01:%3 bitrate=N/A speed=9.6x")
        .arg(i)
        .arg(i * 3)
        .arg(i % 60);
}

double settle(LogPanel &panel, QElapsedTimer &timer)
{
    panel.view()->updateScrollRange();
    QScrollBar *bar = panel.view()->verticalScrollBar();
    bar->setValue(bar->maximum());
    panel.view()->viewport()->repaint();
    QCoreApplication::processEvents();
    return timer.nsecsElapsed() / 1e6;
}
} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    LiveLog log;
    LogPanel panel(&log, QStringLiteral("Live Terminal Log:"), LogPanel::uniform(LogPanel::green()));
    panel.resize(1000, 600);
    panel.show();
    QCoreApplication::processEvents();

    QStringList lines;
    for (int i = 0; i < 102000; ++i)
        lines.append(lineFor(i));

    QElapsedTimer timer;
    timer.start();
    {
        QTextLayout thai(QStringLiteral("เส้นทางยาวมาก กำลังแปลงไฟล์"), panel.view()->font());
        thai.beginLayout();
        thai.createLine().setLineWidth(200);
        thai.endLayout();
    }
    const double firstThai = timer.nsecsElapsed() / 1e6;

    timer.restart();
    for (int i = 0; i < 100000; ++i)
        log.append(lines.at(i));
    const double shown = settle(panel, timer);

    timer.restart();
    for (int i = 0; i < 1000; ++i)
        log.append(lines.at(100000 + i));
    const double appended = settle(panel, timer);

    timer.restart();
    for (int i = 0; i < 1000; ++i) {
        log.append(lines.at(101000 + i));
        QCoreApplication::processEvents();
    }
    const double oneByOne = settle(panel, timer);

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("log display: the process's first Thai text laid out (font and dictionary loaded): %.1f ms\n",
                firstThai);
    std::printf("log display: 100000 lines shown and scrolled to the end: %.1f ms\n", shown);
    std::printf("log display: the same with the first Thai text laid out in it: %.1f ms\n", shown + firstThai);
    std::printf("log display: 1000 more lines appended and scrolled: %.1f ms\n", appended);
    std::printf("log display: 1000 chunks of one line, each drawn in a frame of its own: %.3f ms a frame\n",
                oneByOne / 1000);
    std::printf("log display: peak memory %.1f MiB\n", usage.ru_maxrss / 1024.0);
    return 0;
}
