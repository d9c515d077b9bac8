#pragma once

#include "core/screens/auth_gate_state.h"

#include "core/services.h"
#include "core/screen_state.h"
#include <QCoroTask>
#include <QSslConfiguration>
#include <QWidget>
class QStackedLayout;

namespace corvalo {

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
