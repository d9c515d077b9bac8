// Start to the first shown window: the program beside a bare Qt window that shows one
// label, started in turn on one X display. The bare window is started twice over, with
// an English label and with a Thai one: a window in Thai also loads a Thai font and the
// Thai word-break dictionary before it shows, as the program's first screen does. For each start it notes the time from
// the start of the process to its first mapped top-level window (looked for every 5 ms) and the process's resident
// memory then and one second later. Prints the medians and the program's figures against the bare window's.
//
//   build/bench/bench_start_bench [rounds]
//
// Uses the display in DISPLAY, or starts its own Xvfb when there is none, and the session
// bus in DBUS_SESSION_BUS_ADDRESS, or starts its own dbus-daemon when there is none, as a
// desktop session has one: without a bus, every Qt program launches one for its
// accessibility bridge and waits for it (tens of ms), which is no part of a start on a
// desktop and would hide the programs' own costs. Every
// program starts with an empty configuration folder, as on a first start; the program
// is started twice over: with an empty data folder, and with one whose work record
// holds 10,000 ended jobs of earlier sessions (made once, before the rounds), which the
// start must not pay for.

#include "core/platform/absent_adapters.h"
#include "core/record/work_record.h"
#include "figures.h"

#include <QCoreApplication>
#include <QDir>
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

// The environment of a start whose configuration, data and cache folders are under `home`.
QProcessEnvironment environmentIn(const QString &home, const QByteArray &displayName, const QByteArray &busAddress)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), QString::fromLocal8Bit(displayName));
    if (!busAddress.isEmpty())
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString::fromLocal8Bit(busAddress));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), QDir(home).filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), QDir(home).filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), QDir(home).filePath(QStringLiteral("cache")));
    return environment;
}

// Makes the program's work record in the data folder of `home` hold `jobs` ended jobs
// of an earlier session, through the program's own record. False when it cannot be kept.
bool recordEndedJobs(const QString &home, int jobs)
{
    // The program's data folder, as the program finds it.
    const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
    const QString application = QCoreApplication::applicationName();
    const QString organisation = QCoreApplication::organizationName();
    qputenv("XDG_DATA_HOME", QDir(home).filePath(QStringLiteral("data")).toLocal8Bit());
    QCoreApplication::setApplicationName(QStringLiteral("Corvalo"));
    QCoreApplication::setOrganizationName(QStringLiteral("Corvalo"));
    const QString file = corvalo::WorkRecord::defaultFile();
    QCoreApplication::setApplicationName(application);
    QCoreApplication::setOrganizationName(organisation);
    if (dataHome.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", dataHome);

    corvalo::AbsentNotices notices;
    corvalo::WorkRecord record(file);
    record.open(notices);
    for (int i = 0; i < jobs && record.isKept(); ++i) {
        const qint64 id = record.beginJob(QStringLiteral("converter"), QStringLiteral("แปลงไฟล์ %1.mkv").arg(i));
        record.endJob(id, {corvalo::JobOutcome::Done, QStringLiteral("แปลงไฟล์เสร็จแล้ว: %1.mp4").arg(i), {}},
                      {QStringLiteral("/videos/%1.mp4").arg(i)});
    }
    return record.isKept();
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
    // A session bus of its own when there is none.
    QProcess bus;
    QByteArray busAddress = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    if (busAddress.isEmpty()) {
        bus.start(QStringLiteral("dbus-daemon"),
                  {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        if (bus.waitForReadyRead(10000))
            busAddress = bus.readLine().trimmed();
        else
            std::fprintf(stderr,
                         "start bench: no session bus, and dbus-daemon did not start; each start launches one\n");
    }
    Display display(displayName);
    if (!display.isOpen()) {
        std::fprintf(stderr, "start bench: cannot open the display %s\n", displayName.constData());
        return 1;
    }

    // An empty home, and one whose work record holds the history of many earlier jobs.
    QTemporaryDir home;
    QTemporaryDir historyHome;
    constexpr int recordedJobs = 10000;
    if (!recordEndedJobs(historyHome.path(), recordedJobs)) {
        std::fprintf(stderr, "start bench: the work record could not be made in %s\n", qPrintable(historyHome.path()));
        return 1;
    }
    const QProcessEnvironment environment = environmentIn(home.path(), displayName, busAddress);
    const QProcessEnvironment historyEnvironment = environmentIn(historyHome.path(), displayName, busAddress);

    struct Contender
    {
        const char *name;
        QString program;
        QStringList arguments;
        const QProcessEnvironment &environment;
        QList<double> times, shown, settled;
    };
    Contender contenders[] = {
        {"bare Qt window", QStringLiteral(BARE_WINDOW), {}, environment, {}, {}, {}},
        {"bare Qt window, Thai label",
         QStringLiteral(BARE_WINDOW),
         {QStringLiteral("กำลังตรวจสอบระบบ กรุณารอสักครู่")},
         environment,
         {},
         {},
         {}},
        {"Corvalo", QStringLiteral(CORVALO_APP), {}, environment, {}, {}, {}},
        {"Corvalo, 10,000 jobs kept", QStringLiteral(CORVALO_APP), {}, historyEnvironment, {}, {}, {}},
    };
    constexpr int count = int(std::size(contenders));
    constexpr int bareCount = 2;
    // One start of each first, unmeasured, so that all find their files in the cache.
    for (const Contender &contender : contenders)
        startOnce(display, contender.program, contender.arguments, contender.environment);
    for (int round = 0; round < rounds; ++round) {
        // In turn: the one started first changes from round to round.
        for (int turn = 0; turn < count; ++turn) {
            Contender &contender = contenders[(round + turn) % count];
            const auto start = startOnce(display, contender.program, contender.arguments, contender.environment);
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
    for (int a = bareCount; a < count; ++a) {
        const Contender &app = contenders[a];
        for (int i = 0; i < bareCount; ++i)
            std::printf("  %s against the %s: %.2fx the time, %+.1f MB when shown, %+.1f MB a second later\n", app.name,
                        contenders[i].name, median(app.times) / median(contenders[i].times),
                        median(app.shown) - median(contenders[i].shown),
                        median(app.settled) - median(contenders[i].settled));
    }
    for (QProcess *own : {&bus, &xvfb}) {
        if (own->state() == QProcess::NotRunning)
            continue;
        own->terminate();
        own->waitForFinished();
    }
    return 0;
}
