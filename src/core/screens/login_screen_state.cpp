#include "core/screens/login_screen_state.h"

#include "core/navigator.h"
#include "core/paths.h"
#include "core/platform/notices.h"
#include "core/session/credential_store.h"
#include "core/session/preferences_store.h"
#include "core/session/sign_in.h"

namespace corvalo {

LoginScreenState::LoginScreenState(const Services &services, QSslConfiguration tls, QObject *parent)
    : ScreenState(parent)
    , m_services(services)
    , m_tls(std::move(tls))
{
}

bool LoginScreenState::isShown() const
{
    // A state without a view of its own (driven alone) counts as shown.
    if (!Navigator::widgetOf(this))
        return true;
    return m_services.navigator->isShown(this);
}

QCoro::Task<> LoginScreenState::_login()
{
    QPointer<LoginScreenState> self(this);
    const QString email = trimmed(_emailField);
    const QString password = trimmed(_passwordField);
    Notices *notices = m_services.notices;
    if (email.isEmpty() || password.isEmpty()) {
        notices->show(emptyFieldsText);
        co_return;
    }
    update([&] { _isLoading = true; });

    // The services outlive every page; the exchange and the storing go on without the
    // screen, only what is shown needs it.
    PreferencesStore *preferences = m_services.preferences;
    CredentialStore *credentials = m_services.credentials;
    std::optional<QString> failure;
    std::optional<QString> refusal;
    try {
        const SignInAnswer answer = co_await signIn(m_services.settings.membershipHost, email, password, m_tls);
        if (answer.member)
            co_await keepMember(preferences, credentials, *answer.member);
        else
            refusal = answer.message;
    } catch (const std::exception &error) {
        failure = describe(error);
    }
    if (!self)
        co_return;

    if (!failure && !refusal) {
        Q_EMIT signedIn();
    } else if (isShown()) {
        if (refusal)
            notices->show(*refusal, Notices::errorRed());
        else
            notices->show(noAnswerText + *failure);
    }
    if (self && isShown())
        update([&] { _isLoading = false; });
}

} // namespace corvalo
