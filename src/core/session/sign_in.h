#pragma once

#include "core/failure.h"
#include <QByteArray>
#include <QCoroTask>
#include <QSslConfiguration>
#include <QString>
#include <QUrl>

#include <optional>
#include <stdexcept>

class QJsonValue;

namespace corvalo {

// What a successful sign-in hands over.
struct Member
{
    QString token;
    QString userId;
    QString name;
};

// The service's answer once read: a member on status 200, else the message to show.
struct SignInAnswer
{
    std::optional<Member> member;
    QString message;
};

inline const QString defaultSignInFailure = QStringLiteral("เกิดข้อผิดพลาดในการเข้าสู่ระบบ");

// "https://" + host + "/api/mobile/login".
QUrl signInUrl(const QString &membershipHost);

// One value of an HTML form: UTF-8, every byte but A-Z a-z 0-9 - . _ ~ percent-encoded,
// a space as "+".
QByteArray formEncode(const QString &value);
// "email=...&password=..." with both values encoded as above.
QByteArray signInForm(const QString &email, const QString &password);

// The answer's text: UTF-8 for "application/json" without a charset, the named charset
// when it is a known one, ISO-8859-1 otherwise (no content type included).
QString decodeAnswer(const QByteArray &body, const QByteArray &contentType);

// A JSON value in its text form: 17 gives "17", a text gives itself.
QString jsonText(const QJsonValue &value);

// Reads the answer of the given status. Throws Failure when the text is not JSON,
// when a 200 answer lacks a text "token", an object "user" with an "id" and a text
// "name", or when another answer's "message" is not a text.
SignInAnswer readAnswer(int status, const QString &text);

// Posts the form and reads the answer. `tls` names the authorities to trust; the
// default is the system's. No time limit of its own. Throws Failure.
QCoro::Task<SignInAnswer> signIn(QString membershipHost, QString email, QString password,
                                 QSslConfiguration tls = QSslConfiguration::defaultConfiguration());

} // namespace corvalo

namespace corvalo {

class CredentialStore;
class PreferencesStore;

// Keeps a signed-in member: the token in the credential store first, then "userId" and
// "username", and the flag "isLoggedIn" last, each write waited for. When one step
// fails, what was written is taken back (best effort) and the failure is thrown again,
// so that nothing says a user is signed in without a token. A missing credential store
// fails like a store that cannot keep the token.
QCoro::Task<> keepMember(PreferencesStore *preferences, CredentialStore *credentials, Member member);

// Ends the session: clears the whole preferences store, then removes the token. Both
// are tried; the first failure is thrown afterwards.
QCoro::Task<> forgetMember(PreferencesStore *preferences, CredentialStore *credentials);

} // namespace corvalo
