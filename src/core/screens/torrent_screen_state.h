#pragma once

#include "core/services.h"
#include "core/log_screen_state.h"

#include <QCoroTask>
#include <QList>
#include <QPair>
#include <QStringList>

#include <optional>

namespace corvalo {

class AnnounceUrlState;

namespace torrent {

// The piece-size exponents offered, with their labels: ("18", "18 (256 KB)"), ...
QList<QPair<QString, QString>> pieceSizeChoices();

// A file stem reduced to ASCII letters, digits, "_" and "-": spaces become "_", every
// other character goes, runs of "_" shrink to one. A result that is empty or "_"
// becomes "file_" and `nowMs`.
QString cleanStem(const QString &stem, qint64 nowMs);

// The names of one run, worked out from the chosen file's path.
struct Plan
{
    QString sourceFolder;
    QString sourceName;
    QString newName;     // the clean stem and the unchanged extension
    QString torrentName; // the clean stem and ".torrent"
};
Plan plan(const QString &sourcePath, qint64 nowMs);

// mktorrent's command line for a plan: the renamed source hashed into the torrent name,
// both in the source folder.
QStringList arguments(const Plan &plan, const QString &announce, const QString &pieceSize, bool isPrivate);

} // namespace torrent

// The torrent maker's state: the chosen file, piece size, private flag, log, and the
// job that gives the file a plain name and hashes it with mktorrent.
class TorrentScreenState : public LogScreenState
{
    Q_OBJECT
public:
    inline static const QString noAnnounceText = QStringLiteral("กรุณากรอก Announce URL");
    inline static const QString noFileText = QStringLiteral("กรุณาเลือกไฟล์ต้นฉบับ");

    TorrentScreenState(const Services &services, QObject *parent = nullptr);

    AnnounceUrlState *announce() const { return m_announce; }
    QString _pieceSize = QStringLiteral("18");
    bool _isPrivate = true;
    std::optional<QString> _selectedFilePath;
    bool _isHashing = false;

    void setPieceSize(const QString &value);
    void setPrivate(bool value);

    // Asks for any file (or takes a dropped one).
    QCoro::Task<> _pickFile();
    QCoro::Task<> _startHashing();
    QCoro::Task<> _loadSavedUrl();

protected:
    bool isBusy() const override { return _isHashing; }
    void choose(const QStringList &chosen) override;

private:
    // The run itself: the plain name, then mktorrent, up to the closing lines; a torrent
    // made is offered to be shown.
    QCoro::Task<> hash(torrent::Plan plan, QString announce, Job *job);

    AnnounceUrlState *m_announce;
};

} // namespace corvalo
