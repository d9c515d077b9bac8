#include "core/session/credential_store.h"

#include <QCoroSignal>
#include <qt6keychain/keychain.h>

#include <memory>

namespace corvalo {

namespace {

// Runs a prepared job to its end; the job belongs to the caller's frame.
QCoro::Task<> finish(QKeychain::Job *job, QString entry)
{
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->setKey(entry);
    // Listen before starting, in case a backend finishes at once.
    auto finished = qCoro(job, &QKeychain::Job::finished);
    job->start();
    co_await std::move(finished);
}

} // namespace

KeychainCredentialStore::KeychainCredentialStore(QString service)
    : m_service(std::move(service))
{
}

QCoro::Task<> KeychainCredentialStore::write(QString entry, QString secret)
{
    auto job = std::make_unique<QKeychain::WritePasswordJob>(m_service);
    job->setTextData(secret);
    co_await finish(job.get(), entry);
    if (job->error() != QKeychain::NoError)
        throw Failure(job->errorString());
}

QCoro::Task<std::optional<QString>> KeychainCredentialStore::read(QString entry)
{
    auto job = std::make_unique<QKeychain::ReadPasswordJob>(m_service);
    co_await finish(job.get(), entry);
    if (job->error() == QKeychain::EntryNotFound)
        co_return std::nullopt;
    if (job->error() != QKeychain::NoError)
        throw Failure(job->errorString());
    co_return job->textData();
}

QCoro::Task<> KeychainCredentialStore::remove(QString entry)
{
    auto job = std::make_unique<QKeychain::DeletePasswordJob>(m_service);
    co_await finish(job.get(), entry);
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound)
        throw Failure(job->errorString());
}

} // namespace corvalo
