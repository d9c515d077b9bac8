// Corvalo's entry: builds the platform adapters, each by itself, and opens the window
// with the start-up screen.

#include "ui/shell/corvalo_app.h"
#include "ui/shell/pages.h"
#include "core/services.h"
#include "ui/theme.h"
#include "ui/platform/system_file_panels.h"
#include "ui/platform/window_notices.h"
#include "ui/platform/desktop_url_opener.h"
#include "core/session/credential_store.h"
#include "core/session/preferences_store.h"
#include "core/settings/settings.h"
#include "core/jobs/container_runner.h"

#include <QApplication>

#include <cstdio>
#include <memory>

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

} // namespace

int main(int argc, char *argv[])
{
    if (!qtMessagesWanted())
        qInstallMessageHandler(silence);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Corvalo"));
    QApplication::setOrganizationName(QStringLiteral("Corvalo"));
    QApplication::setApplicationDisplayName(QStringLiteral("Corvalo"));
    corvalo::theme::apply(app);

    corvalo::Services services;
    services.settings = corvalo::Settings::load();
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
    corvalo::ContainerRunner runner;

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
    services.runner = &runner;
    services.navigator = &window;

    window.showSplash();
    window.show();
    return app.exec();
}
