#include "core/screens/main_layout_state.h"

#include "core/engine/engine_choice.h"

#include "core/platform/notices.h"
#include "core/session/preferences_store.h"
#include "core/session/sign_in.h"

#include <QTimer>

#include <utility>

namespace corvalo {

MainLayoutState::MainLayoutState(const Services &services, QList<Destination> screens, QObject *parent)
    : ScreenState(parent)
    , _screens(std::move(screens))
    , m_services(services)
{
    // The member's chosen engine, kept in their preferences.
    services.engine->load(*services.preferences);
    // The store is obtained asynchronously: until it answers the name reads "User". A
    // timer of this state's own, not a coroutine asleep, so that a state discarded first
    // leaves nothing waiting.
    QTimer::singleShot(0, this, [this] { _loadUserData(); });
}

QCoro::Task<> MainLayoutState::_loadUserData()
{
    const std::optional<QString> name = m_services.preferences->textValue(PreferencesStore::usernameKey);
    update([&] { _userName = name.value_or(guestName); });
    co_return;
}

QCoro::Task<> MainLayoutState::_logout()
{
    QPointer<MainLayoutState> self(this);
    Notices *notices = m_services.notices;
    std::optional<QString> failure;
    try {
        // Clears what it can: the token goes even when the preferences cannot be written.
        co_await forgetMember(m_services.preferences, m_services.credentials);
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    }
    if (!self)
        co_return;
    if (!failure) {
        // The engine chosen goes with the account's preferences: this computer's again.
        m_services.engine->choose(QString(), {});
        Q_EMIT signedOut();
        co_return;
    }
    // A session that is still stored would come back at the next start: the main
    // window stays and says why.
    notices->show(signOutFailedText + *failure);
}

void MainLayoutState::_selectDestination(int index)
{
    if (index < 0 || index >= _screens.size() || index == _selectedIndex)
        return;
    update([&] { _selectedIndex = index; });
}

} // namespace corvalo
