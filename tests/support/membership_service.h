#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QSslConfiguration>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace corvalo::testing {

// The development membership service (dev/membership-service/serve) on 127.0.0.1, on a
// port of its own choosing, with a certificate made for this test; the client trusts
// it through tls().
class MembershipService
{
public:
    struct Options
    {
        QJsonArray accounts;
        QString answer;     // every request answered this way ("" = by account)
        double delay = 0.0; // seconds before each answer
    };

    explicit MembershipService(const Options &options);
    ~MembershipService();

    bool isRunning() const { return m_port > 0; }
    QString startError() const { return m_error; }
    // "127.0.0.1:PORT", the value for the membershipHost setting.
    QString host() const;
    // The system's configuration with the service's certificate as the only authority.
    QSslConfiguration tls() const { return m_tls; }

    // The requests received so far, as the service recorded them: "method", "path",
    // "headers" (object), "body" (raw text), "form" (decoded fields).
    QList<QJsonObject> requests() const;

    static QJsonObject account(const QString &email, const QString &password, const QJsonValue &id, const QString &name,
                               const QString &answer = QString());

private:
    QTemporaryDir m_folder;
    std::unique_ptr<QProcess> m_process;
    int m_port = 0;
    QString m_error;
    QSslConfiguration m_tls;
};

} // namespace corvalo::testing
