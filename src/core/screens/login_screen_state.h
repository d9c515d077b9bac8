#pragma once

#include "core/services.h"
#include "core/screen_state.h"

#include <QCoroTask>
#include <QPointer>
#include <QSslConfiguration>

namespace corvalo {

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

} // namespace corvalo
