// Start to the first shown window: the program beside a bare Qt window that shows one
// label, started in turn on one X display. The bare window is started twice over, with
// an English label and with a Thai one: a window in Thai also loads a Thai font and the
// Thai word-break dictionary before it shows, as the program's first screen does. For each start it notes the time from
// the start of the process to its first mapped top-level window (looked for every 5 ms) and the process's resident
// memory then and one second later. Prints the medians and the program's figures against the bare window's.
//
//   build/bench/bench_start_bench [rounds]
//
// Uses the display in DISPLAY, or starts its own Xvfb when there is none. Both
// programs start with an empty configuration folder, as on a first start.

#include "figures.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QStringList>
#include <QThread>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <optional>

using corvalo::bench::median;

namespace {

// The resident memory of a process, in MB.
double residentMegabytes(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

// Finds the mapped top-level windows of a process on the display.
class Display
{
public:
    explicit Display(const QByteArray &name)
        : m_connection(xcb_connect(name.constData(), nullptr))
    {
        if (xcb_connection_has_error(m_connection))
            return;
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        const char pidName[] = "_NET_WM_PID";
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&free)> atom(
            xcb_intern_atom_reply(m_connection, xcb_intern_atom(m_connection, 0, sizeof pidName - 1, pidName), nullptr),
            &free);
        if (atom)
            m_pidAtom = atom->atom;
    }
    ~Display() { xcb_disconnect(m_connection); }
    Display(const Display &) = delete;
    Display &operator=(const Display &) = delete;

    bool isOpen() const { return !xcb_connection_has_error(m_connection) && m_pidAtom != XCB_ATOM_NONE; }

    bool showsWindowOf(qint64 pid)
    {
        std::unique_ptr<xcb_query_tree_reply_t, decltype(&free)> tree(
            xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, m_root), nullptr), &free);
        if (!tree)
            return false;
        const xcb_window_t *children = xcb_query_tree_children(tree.get());
        const int count = xcb_query_tree_children_length(tree.get());
        for (int i = 0; i < count; ++i) {
            std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&free)> attributes(
                xcb_get_window_attributes_reply(m_connection, xcb_get_window_attributes(m_connection, children[i]),
                                                nullptr),
                &free);
            if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
                continue;
            std::unique_ptr<xcb_get_property_reply_t, decltype(&free)> property(
                xcb_get_property_reply(m_connection,
                                       xcb_get_property(m_connection, 0, children[i], m_pidAtom, XCB_ATOM_CARDINAL, 0,
                                                        1),
                                       nullptr),
                &free);
            if (property && xcb_get_property_value_length(property.get()) == 4
                && *static_cast<const uint32_t *>(xcb_get_property_value(property.get())) == uint32_t(pid))
                return true;
        }
        return false;
    }

private:
    xcb_connection_t *m_connection;
    xcb_window_t m_root = XCB_WINDOW_NONE;
    xcb_atom_t m_pidAtom = XCB_ATOM_NONE;
};

struct Start
{
    double milliseconds = 0;
    double shownMegabytes = 0;
    double settledMegabytes = 0;
};

std::optional<Start> startOnce(Display &display, const QString &program, const QStringList &arguments,
                               const QProcessEnvironment &environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    if (!process.waitForStarted())
        return std::nullopt;
    std::optional<Start> start;
    while (timer.elapsed() < 20000 && process.state() == QProcess::Running) {
        if (display.showsWindowOf(process.processId())) {
            start = Start{timer.nsecsElapsed() / 1e6, residentMegabytes(process.processId()), 0};
            QThread::msleep(1000);
            start->settledMegabytes = residentMegabytes(process.processId());
            break;
        }
        QThread::msleep(5);
    }
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished();
    }
    return start;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 9;

    // A display of its own when there is none.
    QProcess xvfb;
    QByteArray displayName = qgetenv("DISPLAY");
    if (displayName.isEmpty()) {
        xvfb.start(QStringLiteral("Xvfb"),
                   {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                    QStringLiteral("1920x1080x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        if (!xvfb.waitForReadyRead(10000)) {
            std::fprintf(stderr, "start bench: no DISPLAY, and Xvfb did not start\n");
            return 1;
        }
        displayName = ':' + xvfb.readLine().trimmed();
    }
    Display display(displayName);
    if (!display.isOpen()) {
        std::fprintf(stderr, "start bench: cannot open the display %s\n", displayName.constData());
        return 1;
    }

    QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), QString::fromLocal8Bit(displayName));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));

    struct Contender
    {
        const char *name;
        QString program;
        QStringList arguments;
        QList<double> times, shown, settled;
    };
    Contender contenders[] = {
        {"bare Qt window", QStringLiteral(BARE_WINDOW), {}, {}, {}, {}},
        {"bare Qt window, Thai label",
         QStringLiteral(BARE_WINDOW),
         {QStringLiteral("กำลังตรวจสอบระบบ กรุณารอสักครู่")},
         {},
         {},
         {}},
        {"Corvalo", QStringLiteral(CORVALO_APP), {}, {}, {}, {}},
    };
    constexpr int count = int(std::size(contenders));
    // One start of each first, unmeasured, so that all find their files in the cache.
    for (const Contender &contender : contenders)
        startOnce(display, contender.program, contender.arguments, environment);
    for (int round = 0; round < rounds; ++round) {
        // In turn: the one started first changes from round to round.
        for (int turn = 0; turn < count; ++turn) {
            Contender &contender = contenders[(round + turn) % count];
            const auto start = startOnce(display, contender.program, contender.arguments, environment);
            if (!start) {
                std::fprintf(stderr, "start bench: %s showed no window\n", contender.name);
                return 1;
            }
            contender.times.append(start->milliseconds);
            contender.shown.append(start->shownMegabytes);
            contender.settled.append(start->settledMegabytes);
        }
    }

    std::printf("start to the first shown window, medians of %d starts each, taken in turn:\n", rounds);
    for (const Contender &contender : contenders)
        std::printf("  %-27s %6.1f ms, %5.1f MB resident when shown, %5.1f MB a second later\n", contender.name,
                    median(contender.times), median(contender.shown), median(contender.settled));
    const Contender &app = contenders[count - 1];
    for (int i = 0; i < count - 1; ++i)
        std::printf("  Corvalo against the %s: %.2fx the time, %+.1f MB when shown, %+.1f MB a second later\n",
                    contenders[i].name, median(app.times) / median(contenders[i].times),
                    median(app.shown) - median(contenders[i].shown),
                    median(app.settled) - median(contenders[i].settled));
    if (xvfb.state() != QProcess::NotRunning) {
        xvfb.terminate();
        xvfb.waitForFinished();
    }
    return 0;
}
