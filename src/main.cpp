// Corvalo's entry: reads the command line, builds the platform adapters, each by itself,
// and opens the window with the start-up screen.

#include "ui/shell/corvalo_app.h"
#include "ui/shell/pages.h"
#include "core/services.h"
#include "ui/theme.h"
#include "ui/platform/system_file_panels.h"
#include "ui/platform/dbus_desktop_notifier.h"
#include "ui/platform/window_notices.h"
#include "ui/platform/desktop_url_opener.h"
#include "core/session/credential_store.h"
#include "core/session/preferences_store.h"
#include "core/settings/settings.h"
#include "core/jobs/job_spine.h"
#include "core/files/private_folder.h"
#include "core/single_instance.h"
#include "core/record/resumption.h"
#include "core/record/work_record.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDBusConnection>
#include <QIcon>
#include <QTextBoundaryFinder>

#if defined(Q_OS_LINUX)
#include <dlfcn.h>
#endif

#include <cstdio>
#include <memory>
#include <optional>
#include <thread>

namespace {

// The program writes no logs and keeps the console quiet, Qt's own messages included,
// unless CORVALO_QT_MESSAGES=1 lets Qt's messages through while developing.
void silence(QtMsgType, const QMessageLogContext &, const QString &) {}

bool qtMessagesWanted()
{
    return qEnvironmentVariable("CORVALO_QT_MESSAGES") == QLatin1String("1");
}

// Builds one adapter; a failure is printed as one line and the start goes on.
template<class Make>
auto registerAdapter(const char *name, Make make) -> decltype(make())
{
    try {
        return make();
    } catch (const std::exception &error) {
        std::fprintf(stderr, "Corvalo: the %s could not be registered: %s\n", name, error.what());
    }
    return nullptr;
}

// The command line. Qt's own options (-platform, -style, -reverse, ...) are single-dash
// words, so a single-dash word is one option rather than a bundle of letters.
void describeCommandLine(QCommandLineParser &parser)
{
    parser.setApplicationDescription(QStringLiteral("A video publisher's chores in one window."));
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addHelpOption();
    parser.addVersionOption();
}

// --help and --version are answered on the console before the window system is
// connected, so that they work without a display. The window system's options are not
// known here; they and every other option are read again once the window system is up.
// Returns the exit code when the command line has been answered.
std::optional<int> answerOnConsole(int &argc, char **argv)
{
    QCoreApplication console(argc, argv);
    QCommandLineParser parser;
    describeCommandLine(parser);
    parser.parse(QCoreApplication::arguments());
    if (parser.isSet(QStringLiteral("help"))) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        return 0;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        std::printf("%s %s\n", qPrintable(QCoreApplication::applicationName()),
                    qPrintable(QCoreApplication::applicationVersion()));
        return 0;
    }
    return std::nullopt;
}

// Reads the command line with the window system's options taken out: --help-all is
// answered, an unknown option ends the program with a message, an argument is refused.
std::optional<int> readCommandLine(const QApplication &app)
{
    QCommandLineParser parser;
    describeCommandLine(parser);
    parser.process(app);
    const QStringList extra = parser.positionalArguments();
    if (extra.isEmpty())
        return std::nullopt;
    std::fprintf(stderr, "%s: Unexpected argument '%s'.\n", qPrintable(QCoreApplication::applicationName()),
                 qPrintable(extra.constFirst()));
    return 1;
}

// The first screen waits for two first-time set-ups that need no display. Fontconfig, on
// which Qt's fonts rest on Linux, reads its configuration (some seventy files) and its
// font caches when Qt first asks for a font, about 5 ms; the theme asks when it measures
// the application font. Libthai reads its Thai word-break dictionary when the first Thai
// text is laid out, several ms; the splash's status line is Thai. One thread does both
// while Qt connects to the display, and it is joined before the theme: neither Qt's nor
// libthai's first use of the dictionary is safe from two threads at once, and fontconfig
// would set itself up a second time on the main thread. Qt Gui has loaded fontconfig
// where it uses it; elsewhere only the dictionary is read.
std::jthread prepareFirstScreen()
{
    return std::jthread([] {
#if defined(Q_OS_LINUX)
        if (void *fontconfig = dlopen("libfontconfig.so.1", RTLD_NOW | RTLD_NOLOAD)) {
            if (void *init = dlsym(fontconfig, "FcInit"))
                reinterpret_cast<int (*)()>(init)();
            dlclose(fontconfig);
        }
#endif
        QTextBoundaryFinder(QTextBoundaryFinder::Line, QStringLiteral("ภาษาไทย"));
    });
}

// Qt's accessibility bridge connects to the session bus with the first widget, and waits
// for it; where the session has no bus running, libdbus starts one first, which takes
// tens of ms. A thread connects while the theme loads the fonts; the bridge then finds
// the connection made, or waits only for the rest of it. Other systems have no such bus.
std::jthread connectSessionBus()
{
#if defined(Q_OS_LINUX)
    return std::jthread([] { QDBusConnection::sessionBus(); });
#else
    return {};
#endif
}

} // namespace

int main(int argc, char *argv[])
{
    if (!qtMessagesWanted())
        qInstallMessageHandler(silence);
    QCoreApplication::setApplicationName(QStringLiteral("Corvalo"));
    QCoreApplication::setOrganizationName(QStringLiteral("Corvalo"));
    QCoreApplication::setApplicationVersion(QStringLiteral(CORVALO_VERSION));
    if (argc > 1) {
        if (const auto exitCode = answerOnConsole(argc, argv))
            return *exitCode;
    }

    std::jthread firstScreen = prepareFirstScreen();
    QApplication app(argc, argv);
    if (const auto exitCode = readCommandLine(app))
        return *exitCode;
    // One copy per account: a second brings the first one's window forward and ends
    // quietly, before it cleans up or offers anything.
    corvalo::SingleInstance instance;
    if (!instance.claim())
        return 0;
    std::jthread sessionBus = connectSessionBus();
    QApplication::setApplicationDisplayName(QStringLiteral("Corvalo"));
    QGuiApplication::setDesktopFileName(QStringLiteral(CORVALO_APP_ID));
    firstScreen.join();
    corvalo::theme::apply(app);

    corvalo::files::removeLeftPrivateFolders(); // what a killed run left: cookies copies, proxy passwords
    corvalo::Services services;
    services.settings = corvalo::Settings::load();
    // The rooms of a job before the window: the window follows the jobs from the start,
    // and every job's process is gone before the runner is.
    corvalo::JobSpine spine;
    spine.lendTo(services);
    corvalo::CorvaloApp window(services, corvalo::makePage);

    auto panels = registerAdapter("system file panels",
                                  [&] { return std::make_unique<corvalo::SystemFilePanels>(&window); });
    auto preferences = registerAdapter("preferences store", [] {
        auto store = corvalo::PreferencesStore::forUser();
        if (!store->isAvailable())
            throw corvalo::Failure(QStringLiteral("cannot read ") + store->location());
        return store;
    });
    auto credentials = registerAdapter("credential store",
                                       [] { return std::make_unique<corvalo::KeychainCredentialStore>(); });
    auto urls = registerAdapter("web-address handler", [] { return std::make_unique<corvalo::DesktopUrlOpener>(); });
    corvalo::WindowNotices notices(&window);
    corvalo::DBusDesktopNotifier notifier(&window);

    // An adapter that could not be registered keeps the set's stand-in.
    if (panels)
        services.panels = panels.get();
    if (preferences)
        services.preferences = preferences.get();
    if (credentials)
        services.credentials = credentials.get();
    if (urls)
        services.urls = urls.get();
    services.notices = &notices;
    services.notifier = &notifier;
    services.navigator = &window;
    // Every job from here on is recorded. The file is opened when it is first read or
    // written (the main page looks for unfinished work, or a job begins), and a fault of
    // it is told then: the first window loads no database and reads none of the history.
    corvalo::WorkRecord record(corvalo::WorkRecord::defaultFile());
    record.openOnFirstUse(notices);
    record.follow(spine.jobs);
    services.record = &record;
    // What an earlier session left unfinished is offered once the window's main page shows.
    corvalo::Resumption resumption(record, spine.runner, *services.credentials);
    services.resumption = &resumption;

    QObject::connect(&instance, &corvalo::SingleInstance::raiseRequested, &window, [&window] {
        window.setWindowState((window.windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
        window.show();
        window.raise();
        window.activateWindow();
    });

    window.showSplash();
    window.show();
    // The icon is drawn from its SVG at each size the window system takes, a few ms that
    // the first frame need not wait for.
    QObject::connect(&window, &corvalo::CorvaloApp::firstFrameDrawn, &window,
                     [] { QApplication::setWindowIcon(QIcon(QStringLiteral(":/corvalo/app-icon.svg"))); });
    return app.exec();
}
