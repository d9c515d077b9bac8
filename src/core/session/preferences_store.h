#pragma once

#include "core/failure.h"
#include <QCoroTask>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>
#include <stdexcept>

class QSettings;

namespace corvalo {

// The program's persistent key-value preferences: loaded once, answered from memory,
// every write waited for until it is on disk. On macOS the user's preferences of the
// app; elsewhere an INI file in the user's configuration folder.
class PreferencesStore : public QObject
{
    Q_OBJECT
public:
    inline static const QString isLoggedInKey = QStringLiteral("isLoggedIn");
    inline static const QString userIdKey = QStringLiteral("userId");
    inline static const QString usernameKey = QStringLiteral("username");
    inline static const QString savedAnnounceUrlKey = QStringLiteral("savedAnnounceUrl");
    // The path of the downloader's cookies file (never its contents).
    inline static const QString cookiesFileKey = QStringLiteral("downloaderCookiesFile");
    // Whether Auto Batch also writes each video's media report (bool, off when missing).
    inline static const QString batchMediaInfoKey = QStringLiteral("batchMediaInfo");
    // Whether Auto Batch chooses each torrent's piece length from the video's size (bool,
    // off when missing: 256 KB pieces).
    inline static const QString batchAutoPieceSizeKey = QStringLiteral("batchAutoPieceSize");
    // The source string the torrent and batch screens write into their torrents (text,
    // trimmed; missing when blank).
    inline static const QString torrentSourceKey = QStringLiteral("torrentSource");
    // How many videos Auto Batch takes at once ("ทำพร้อมกัน"; a number from 1 to 4, 1
    // when missing).
    inline static const QString batchConcurrencyKey = QStringLiteral("batchConcurrency");
    // How many addresses the downloader takes at once (likewise).
    inline static const QString downloaderConcurrencyKey = QStringLiteral("downloaderConcurrency");

    // The key of the folder last used at `place` (a screen's name): "lastFolder.converter".
    static QString lastFolderKey(const QString &place) { return QStringLiteral("lastFolder.") + place; }

    // The user's store of the platform.
    static std::unique_ptr<PreferencesStore> forUser();
    // A store in the INI file at `path` (tests, other profiles).
    static std::unique_ptr<PreferencesStore> atFile(const QString &path);
    // The stand-in for a store that could not be opened: it holds nothing, every
    // write fails with "the preferences store is not available", clearing succeeds.
    static std::unique_ptr<PreferencesStore> unavailable();

    ~PreferencesStore() override;

    // False when the backing store cannot be read or written at all.
    bool isAvailable() const;
    QString location() const;

    std::optional<bool> boolValue(const QString &key) const;
    std::optional<QString> textValue(const QString &key) const;

    // Each completes once the value is stored, or throws Failure and leaves
    // the earlier value in place.
    QCoro::Task<> setBool(QString key, bool value);
    QCoro::Task<> setText(QString key, QString value);
    QCoro::Task<> remove(QString key);
    // Removes every key.
    QCoro::Task<> clear();

private:
    explicit PreferencesStore(std::unique_ptr<QSettings> settings);
    void write(const QString &key, const std::optional<QVariant> &value);

    std::unique_ptr<QSettings> m_settings; // null in the unavailable store
};

} // namespace corvalo
