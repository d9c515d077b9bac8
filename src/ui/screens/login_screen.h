#pragma once

#include "core/screens/login_screen_state.h"

#include "core/services.h"
#include "core/screen_state.h"
#include <QCoroTask>
#include <QPointer>
#include <QSslConfiguration>
#include <QWidget>
class QLabel;
class QLineEdit;

namespace corvalo {

class BusyButton;

// The sign-in card: icon, title, the service's host, the e-mail and password fields and
// the sign-in button. Return in a field does nothing.
class LoginScreen : public QWidget
{
    Q_OBJECT
public:
    explicit LoginScreen(Services &services, QSslConfiguration tls = QSslConfiguration::defaultConfiguration(),
                         QWidget *parent = nullptr);

    LoginScreenState *state() const { return m_state; }

private:
    void redraw();

    LoginScreenState *m_state;
    QLineEdit *m_email;
    QLineEdit *m_password;
    BusyButton *m_button;
};

} // namespace corvalo
