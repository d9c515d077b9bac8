#pragma once

#include "core/failure.h"
#include <QCoroTask>
#include <QString>

#include <optional>
#include <stdexcept>

namespace corvalo {

// The platform's secure credential store: secrets kept under an entry name.
class CredentialStore
{
public:
    // The entry that holds the membership service's sign-in token.
    inline static const QString tokenEntry = QStringLiteral("token");

    virtual ~CredentialStore() = default;

    // Each completes once the store has done it, or throws Failure.
    virtual QCoro::Task<> write(QString entry, QString secret) = 0;
    // std::nullopt when there is no such entry.
    virtual QCoro::Task<std::optional<QString>> read(QString entry) = 0;
    // Removing an entry that is not there succeeds.
    virtual QCoro::Task<> remove(QString entry) = 0;
};

// The user's keychain on macOS, the Secret Service elsewhere, through QtKeychain. The
// insecure plain-text fallback stays off: without a secure store every call fails.
class KeychainCredentialStore : public CredentialStore
{
public:
    explicit KeychainCredentialStore(QString service = QStringLiteral("Corvalo"));

    QString service() const { return m_service; }

    QCoro::Task<> write(QString entry, QString secret) override;
    QCoro::Task<std::optional<QString>> read(QString entry) override;
    QCoro::Task<> remove(QString entry) override;

private:
    QString m_service;
};

} // namespace corvalo
