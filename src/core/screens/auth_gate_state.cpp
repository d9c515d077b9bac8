#include "core/screens/auth_gate_state.h"

#include "core/session/preferences_store.h"

#include <QTimer>

namespace corvalo {

AuthGateState::AuthGateState(const Services &services, QObject *parent)
    : ScreenState(parent)
    , m_services(services)
{
    // The store is obtained asynchronously: the answer arrives from the event loop. A
    // timer of this state's own, not a coroutine asleep, so that a state discarded first
    // leaves nothing waiting.
    QTimer::singleShot(0, this, [this] { _checkLoginStatus(); });
}

QCoro::Task<> AuthGateState::_checkLoginStatus()
{
    const bool loggedIn = m_services.preferences->boolValue(PreferencesStore::isLoggedInKey).value_or(false);
    update([&] {
        _isLoggedIn = loggedIn;
        _isChecking = false;
    });
    co_return;
}
} // namespace corvalo
