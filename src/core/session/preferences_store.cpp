#include "core/session/preferences_store.h"

#include <QFileInfo>
#include <QSettings>

namespace corvalo {

PreferencesStore::PreferencesStore(std::unique_ptr<QSettings> settings)
    : m_settings(std::move(settings))
{
}

PreferencesStore::~PreferencesStore() = default;

std::unique_ptr<PreferencesStore> PreferencesStore::forUser()
{
    return std::unique_ptr<PreferencesStore>(
        new PreferencesStore(std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                                         QStringLiteral("Corvalo"), QStringLiteral("Corvalo"))));
}

std::unique_ptr<PreferencesStore> PreferencesStore::atFile(const QString &path)
{
    return std::unique_ptr<PreferencesStore>(
        new PreferencesStore(std::make_unique<QSettings>(path, QSettings::IniFormat)));
}

std::unique_ptr<PreferencesStore> PreferencesStore::unavailable()
{
    return std::unique_ptr<PreferencesStore>(new PreferencesStore(nullptr));
}

bool PreferencesStore::isAvailable() const
{
    return m_settings && m_settings->status() == QSettings::NoError;
}

QString PreferencesStore::location() const
{
    return m_settings ? m_settings->fileName() : QString();
}

std::optional<bool> PreferencesStore::boolValue(const QString &key) const
{
    const QVariant value = m_settings ? m_settings->value(key) : QVariant();
    if (!value.isValid())
        return std::nullopt;
    return value.toBool();
}

std::optional<QString> PreferencesStore::textValue(const QString &key) const
{
    const QVariant value = m_settings ? m_settings->value(key) : QVariant();
    if (!value.isValid())
        return std::nullopt;
    return value.toString();
}

void PreferencesStore::write(const QString &key, const std::optional<QVariant> &value)
{
    if (!m_settings)
        throw Failure(QStringLiteral("the preferences store is not available"));
    const QVariant before = m_settings->value(key);
    if (value)
        m_settings->setValue(key, *value);
    else
        m_settings->remove(key);
    m_settings->sync();
    if (m_settings->status() != QSettings::NoError) {
        // Take the value back out of memory, so that what is read matches what is kept.
        if (before.isValid())
            m_settings->setValue(key, before);
        else
            m_settings->remove(key);
        throw Failure(QStringLiteral("cannot write the preferences file %1").arg(m_settings->fileName()));
    }
}

QCoro::Task<> PreferencesStore::setBool(QString key, bool value)
{
    write(key, QVariant(value));
    co_return;
}

QCoro::Task<> PreferencesStore::setText(QString key, QString value)
{
    write(key, QVariant(value));
    co_return;
}

QCoro::Task<> PreferencesStore::remove(QString key)
{
    write(key, std::nullopt);
    co_return;
}

QCoro::Task<> PreferencesStore::clear()
{
    if (!m_settings)
        co_return; // holds nothing
    QList<std::pair<QString, QVariant>> before;
    for (const QString &key : m_settings->allKeys())
        before.append({key, m_settings->value(key)});
    m_settings->clear();
    m_settings->sync();
    if (m_settings->status() != QSettings::NoError) {
        // The file still holds every key: so does what is read from memory.
        for (const auto &[key, value] : before)
            m_settings->setValue(key, value);
        throw Failure(QStringLiteral("cannot write the preferences file %1").arg(m_settings->fileName()));
    }
    co_return;
}

} // namespace corvalo
