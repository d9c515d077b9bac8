#pragma once

#include "app/services.h"
#include "screens/screen_state.h"

#include <QCoroTask>
#include <QPointer>
#include <QSslConfiguration>
#include <QWidget>

class QLabel;
class QLineEdit;

namespace corvalo {

class BusyButton;

// The sign-in screen's state: the typed e-mail address and password, the busy flag and
// the sign-in with the membership service.
class LoginScreenState : public ScreenState
{
    Q_OBJECT
public:
    inline static const QString emptyFieldsText = QStringLiteral("กรุณากรอกอีเมลและรหัสผ่าน");
    inline static const QString noAnswerText = QStringLiteral("เซิร์ฟเวอร์ไม่ตอบสนอง: ");

    // `tls` names the authorities the exchange trusts; the default is the system's.
    LoginScreenState(const Services &services, QSslConfiguration tls = QSslConfiguration::defaultConfiguration(),
                     QObject *parent = nullptr);

    QString _emailField;
    QString _passwordField;
    bool _isLoading = false;

    // Signs in with the trimmed texts; on success the member is stored and the screen
    // announces signedIn(); a failure is told in a notice.
    QCoro::Task<> _login();
    // What the user types, each in one update.
    void _setEmail(const QString &text) { assign(_emailField, text); }
    void _setPassword(const QString &text) { assign(_passwordField, text); }

Q_SIGNALS:
    // The member is stored: the sign-in screen gives way to the main window.
    void signedIn();

private:
    // Notices and the page change happen only while the navigator shows this screen.
    bool isShown() const;

    const Services &m_services;
    QSslConfiguration m_tls;
};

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
