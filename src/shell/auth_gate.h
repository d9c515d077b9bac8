#pragma once

#include "app/services.h"
#include "screens/screen_state.h"

#include <QCoroTask>
#include <QSslConfiguration>
#include <QWidget>

class QStackedLayout;

namespace corvalo {

// The sign-in gate's state: whether the stored flag says a user is signed in.
class AuthGateState : public ScreenState
{
    Q_OBJECT
public:
    // Starts _checkLoginStatus() without waiting for it.
    explicit AuthGateState(const Services &services, QObject *parent = nullptr);

    bool _isChecking = true;
    bool _isLoggedIn = false;

    // Reads "isLoggedIn" once (missing counts as false).
    QCoro::Task<> _checkLoginStatus();

private:
    const Services &m_services;
};

// A spinner while the flag is read, then the main window or the sign-in screen in the
// gate's own place. The gate reads the flag once and does not replace itself.
class AuthGate : public QWidget
{
    Q_OBJECT
public:
    // `tls` is handed to the sign-in screen (the authorities its exchange trusts).
    explicit AuthGate(Services &services, QSslConfiguration tls = QSslConfiguration::defaultConfiguration(),
                      QWidget *parent = nullptr);

    AuthGateState *state() const { return m_state; }
    // The screen chosen once the flag was read; null while checking.
    QWidget *chosen() const { return m_chosen; }

private:
    void redraw();

    Services &m_services;
    QSslConfiguration m_tls;
    AuthGateState *m_state;
    QStackedLayout *m_stack;
    QWidget *m_checking;
    QWidget *m_chosen = nullptr;
};

} // namespace corvalo
