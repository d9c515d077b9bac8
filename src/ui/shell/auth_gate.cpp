#include "ui/shell/auth_gate.h"

#include "ui/spinner.h"
#include "ui/theme.h"
#include "ui/screens/login_screen.h"
#include "ui/shell/main_layout.h"

#include <QStackedLayout>
#include <QVBoxLayout>

namespace corvalo {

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
