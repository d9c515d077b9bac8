#include "core/session/sign_in.h"

#include "core/session/credential_store.h"
#include "core/session/preferences_store.h"

#include <QCoroNetworkReply>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringDecoder>

#include <cmath>
#include <exception>
#include <memory>

namespace corvalo {

QUrl signInUrl(const QString &membershipHost)
{
    return QUrl(QStringLiteral("https://") + membershipHost + QStringLiteral("/api/mobile/login"));
}

QByteArray formEncode(const QString &value)
{
    // toPercentEncoding keeps only the unreserved letters; the form's space is "+".
    return QUrl::toPercentEncoding(value).replace("%20", "+");
}

QByteArray signInForm(const QString &email, const QString &password)
{
    return "email=" + formEncode(email) + "&password=" + formEncode(password);
}

QString decodeAnswer(const QByteArray &body, const QByteArray &contentType)
{
    const QList<QByteArray> parts = contentType.split(';');
    const QByteArray mediaType = parts.value(0).trimmed().toLower();
    std::optional<QByteArray> charset;
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QByteArray parameter = parts[i].trimmed();
        const qsizetype equals = parameter.indexOf('=');
        if (equals < 0 || parameter.left(equals).trimmed().toLower() != "charset")
            continue;
        QByteArray name = parameter.mid(equals + 1).trimmed();
        if (name.size() >= 2 && name.startsWith('"') && name.endsWith('"'))
            name = name.mid(1, name.size() - 2);
        charset = name;
        break;
    }
    if (!charset) {
        if (mediaType == "application/json")
            return QString::fromUtf8(body);
        return QString::fromLatin1(body);
    }
    QStringDecoder decoder(charset->constData());
    if (!decoder.isValid())
        return QString::fromLatin1(body);
    return decoder.decode(body);
}

QString jsonText(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String: return value.toString();
    case QJsonValue::Bool: return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Null: return QStringLiteral("null");
    case QJsonValue::Double: {
        const double number = value.toDouble();
        if (std::trunc(number) == number && std::abs(number) < 9007199254740992.0)
            return QString::number(qint64(number));
        return QString::number(number, 'g', QLocale::FloatingPointShortest);
    }
    case QJsonValue::Array: return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object: return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Undefined: break;
    }
    return {};
}

SignInAnswer readAnswer(int status, const QString &text)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError)
        throw Failure(QStringLiteral("the answer is not JSON: %1 at offset %2")
                          .arg(parseError.errorString())
                          .arg(parseError.offset));
    const QJsonObject body = document.object();

    if (status != 200) {
        const QJsonValue message = body.value(QStringLiteral("message"));
        if (message.isUndefined() || !document.isObject())
            return {std::nullopt, defaultSignInFailure};
        if (!message.isString())
            throw Failure(QStringLiteral("the answer's \"message\" is not a text"));
        return {std::nullopt, message.toString()};
    }

    if (!document.isObject())
        throw Failure(QStringLiteral("the answer is not a JSON object"));
    const QJsonValue token = body.value(QStringLiteral("token"));
    if (!token.isString())
        throw Failure(QStringLiteral("the answer has no text \"token\""));
    const QJsonValue user = body.value(QStringLiteral("user"));
    if (!user.isObject())
        throw Failure(QStringLiteral("the answer has no \"user\" object"));
    const QJsonValue id = user.toObject().value(QStringLiteral("id"));
    if (id.isUndefined())
        throw Failure(QStringLiteral("the answer's \"user\" has no \"id\""));
    const QJsonValue name = user.toObject().value(QStringLiteral("name"));
    if (!name.isString())
        throw Failure(QStringLiteral("the answer's \"user\" has no text \"name\""));
    return {Member{token.toString(), jsonText(id), name.toString()}, QString()};
}

QCoro::Task<SignInAnswer> signIn(QString membershipHost, QString email, QString password, QSslConfiguration tls)
{
    // The manager belongs to this exchange, so the request runs on when the screen
    // that asked for it is gone.
    auto network = std::make_unique<QNetworkAccessManager>();
    QNetworkRequest request(signInUrl(membershipHost));
    request.setSslConfiguration(tls);
    // The e-mail and password go to the configured host only: a redirect is an answer
    // like any other status but 200, never a second request elsewhere.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setRawHeader("Accept", "application/json");
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArrayLiteral("application/x-www-form-urlencoded; charset=utf-8"));
    std::unique_ptr<QNetworkReply> reply(network->post(request, signInForm(email, password)));
    co_await qCoro(reply.get()).waitForFinished();

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        throw Failure(reply->errorString());
    const QByteArray body = reply->readAll();
    const QString text = decodeAnswer(body, reply->rawHeader("Content-Type"));
    co_return readAnswer(status.toInt(), text);
}

namespace {

// Puts a text key back as it was before the sign-in touched it.
QCoro::Task<> restore(PreferencesStore *preferences, QString key, std::optional<QString> before)
{
    try {
        if (before)
            co_await preferences->setText(key, *before);
        else
            co_await preferences->remove(key);
    } catch (const std::exception &) {
    }
}

} // namespace

QCoro::Task<> keepMember(PreferencesStore *preferences, CredentialStore *credentials, Member member)
{
    const std::optional<QString> userIdBefore = preferences->textValue(PreferencesStore::userIdKey);
    const std::optional<QString> usernameBefore = preferences->textValue(PreferencesStore::usernameKey);
    co_await credentials->write(CredentialStore::tokenEntry, member.token);
    int written = 0;
    std::exception_ptr failure;
    try {
        co_await preferences->setText(PreferencesStore::userIdKey, member.userId);
        ++written;
        co_await preferences->setText(PreferencesStore::usernameKey, member.name);
        ++written;
        co_await preferences->setBool(PreferencesStore::isLoggedInKey, true);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return;
    // Taken back in the reverse order of writing; the flag was never written.
    if (written > 1)
        co_await restore(preferences, PreferencesStore::usernameKey, usernameBefore);
    if (written > 0)
        co_await restore(preferences, PreferencesStore::userIdKey, userIdBefore);
    try {
        co_await credentials->remove(CredentialStore::tokenEntry);
    } catch (const std::exception &) {
    }
    std::rethrow_exception(failure);
}

QCoro::Task<> forgetMember(PreferencesStore *preferences, CredentialStore *credentials)
{
    std::exception_ptr failure;
    try {
        co_await preferences->clear();
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        co_await credentials->remove(CredentialStore::tokenEntry);
    } catch (...) {
        if (!failure)
            failure = std::current_exception();
    }
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace corvalo
