#pragma once

#include "core/services.h"
#include "core/screen_state.h"

#include <QCoroTask>
#include <QSslConfiguration>

namespace corvalo {

// The sign-in gate's state: whether the stored flag says a user is signed in.
class AuthGateState : public ScreenState
{
    Q_OBJECT
public:
    // Starts _checkLoginStatus() once the event loop runs.
    explicit AuthGateState(const Services &services, QObject *parent = nullptr);

    bool _isChecking = true;
    bool _isLoggedIn = false;

    // Reads "isLoggedIn" once (missing counts as false).
    QCoro::Task<> _checkLoginStatus();

private:
    const Services &m_services;
};

} // namespace corvalo
