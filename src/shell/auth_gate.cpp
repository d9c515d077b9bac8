#include "shell/auth_gate.h"

#include "app/spinner.h"
#include "app/theme.h"
#include "screens/login_screen.h"
#include "session/preferences_store.h"
#include "shell/main_layout.h"

#include <QCoroTimer>
#include <QPointer>
#include <QStackedLayout>
#include <QVBoxLayout>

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
    const PreferencesStore *preferences = m_services.preferences;
    const bool loggedIn = preferences && preferences->boolValue(PreferencesStore::isLoggedInKey).value_or(false);
    update([&] {
        _isLoggedIn = loggedIn;
        _isChecking = false;
    });
}

AuthGate::AuthGate(Services &services, QSslConfiguration tls, QWidget *parent)
    : QWidget(parent)
    , m_services(services)
    , m_tls(std::move(tls))
    , m_state(new AuthGateState(services, this))
    , m_stack(new QStackedLayout(this))
{
    setObjectName(QStringLiteral("authGate"));
    m_checking = new QWidget(this);
    m_checking->setObjectName(QStringLiteral("authGateChecking"));
    auto *centre = new QVBoxLayout(m_checking);
    auto *spinner = new Spinner(36, 3, theme::primary(), m_checking);
    spinner->setObjectName(QStringLiteral("authGateSpinner"));
    spinner->setAccessibleName(QStringLiteral("กำลังตรวจสอบ"));
    centre->addWidget(spinner, 0, Qt::AlignCenter);
    m_stack->addWidget(m_checking);

    connect(m_state, &ScreenState::changed, this, &AuthGate::redraw);
    redraw();
}

void AuthGate::redraw()
{
    if (m_state->_isChecking || m_chosen)
        return;
    if (m_state->_isLoggedIn)
        m_chosen = new MainLayout(m_services, this);
    else
        m_chosen = new LoginScreen(m_services, m_tls, this);
    m_stack->addWidget(m_chosen);
    m_stack->setCurrentWidget(m_chosen);
    m_stack->removeWidget(m_checking);
    m_checking->deleteLater();
}

} // namespace corvalo
