#pragma once

#include "core/record/work_record.h"

#include <QObject>
#include <QSet>
#include <QString>

#include <optional>

namespace corvalo {

class ContainerRunner;
class CredentialStore;

// The work an earlier program session began and never ended (the program killed, the
// machine switched off, a quit or a sign-out that stopped it), offered once per start,
// oldest first, one job at a time: "ทำต่อ" hands it to the screen that runs it, which
// goes on where it stopped; "ทิ้ง" removes the partial outputs the program recorded
// making and files the work as stopped. Nothing is read or offered before the start's
// clean-up of the containers a killed program left has finished, so resumed work never
// meets a tool still writing.
//
// Only a download queue and an Auto Batch can go on (their screens record a plan);
// another job that never ended is filed in the history as stopped.
class Resumption : public QObject
{
    Q_OBJECT
public:
    inline static const QString offerText = QStringLiteral("มีงานค้างจากครั้งก่อน");
    inline static const QString resumeCaption = QStringLiteral("ทำต่อ");
    inline static const QString discardCaption = QStringLiteral("ทิ้ง");
    // The end lines the history shows for work that did not go on.
    inline static const QString interruptedSummary = QStringLiteral("⛔ งานหยุดไปเพราะโปรแกรมปิดก่อนงานจบ");
    inline static const QString discardedSummary = QStringLiteral(
        "🗑️ ทิ้งงานค้างจากครั้งก่อนแล้ว");

    // The tools whose work can go on.
    inline static const QString downloaderTool = QStringLiteral("downloader");
    inline static const QString batchTool = QStringLiteral("batch");

    Resumption(WorkRecord &record, ContainerRunner &runner, CredentialStore &credentials, QObject *parent = nullptr);

    // Looks for unfinished work once, as soon as the start's clean-up of left containers
    // has finished (at once when it has); later calls change nothing.
    void look();

    // The work offered now, when there is some.
    const std::optional<RecordedJob> &offered() const { return m_offer; }

    // "ทำต่อ": the offered work is handed to the screen of its tool (taken with take());
    // returns that tool, or an empty string when nothing was offered.
    QString resume();
    // The screen of `tool` takes the work handed to it, once.
    std::optional<RecordedJob> take(const QString &tool);
    // The screen could not go on with the work `job` it took (no announce URL, a claim):
    // it is offered again.
    void giveBack(qint64 job);
    void giveBack(const RecordedJob &job) { giveBack(job.id); }
    // Whether work waits for the screen of `tool`.
    bool isHandedTo(const QString &tool) const { return m_handed && m_handed->tool == tool; }

    // "ทิ้ง": removes the partial outputs of the offered work's unfinished items and steps
    // (what the record says the program was writing, never a moved video nor a finished
    // output), files it as stopped, and offers the next.
    void discard();

    // The keychain entry that holds a resumable queue's proxy with its password.
    static QString proxyEntry(qint64 job);
    // The partial files a download leaves beside `output` (".part", ".ytdl", fragments).
    static QStringList partialDownloadFiles(const QString &output);

Q_SIGNALS:
    // The offer changed, or work was handed to a screen (`tool`, empty when none).
    void changed();
    void handed(const QString &tool);

private:
    void offerNext();

    WorkRecord &m_record;
    ContainerRunner &m_runner;
    CredentialStore &m_credentials;
    bool m_looked = false;
    std::optional<RecordedJob> m_offer;
    std::optional<RecordedJob> m_handed;
    QSet<qint64> m_taken; // taken by their screens: never offered again in this session
};

} // namespace corvalo
