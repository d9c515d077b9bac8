#include "core/screens/auth_gate_state.h"

#include "core/session/preferences_store.h"

#include <QCoroTimer>
#include <QPointer>

#include <chrono>

namespace corvalo {

AuthGateState::AuthGateState(const Services &services, QObject *parent)
    : ScreenState(parent)
    , m_services(services)
{
    _checkLoginStatus();
}

QCoro::Task<> AuthGateState::_checkLoginStatus()
{
    QPointer<AuthGateState> self(this);
    // The store is obtained asynchronously: the answer arrives from the event loop.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    if (!self)
        co_return;
    const bool loggedIn = m_services.preferences->boolValue(PreferencesStore::isLoggedInKey).value_or(false);
    update([&] {
        _isLoggedIn = loggedIn;
        _isChecking = false;
    });
}
} // namespace corvalo
