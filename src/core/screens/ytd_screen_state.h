#pragma once

#include "core/services.h"
#include "core/log_screen_state.h"
#include "core/record/work_record.h"

#include <QCoroTask>
#include <QHash>
#include <QStringList>

#include <memory>

#include <optional>

namespace corvalo {

// The downloader's state: addresses, proxy, quality, container and folder, and a job
// that downloads the addresses one after another into the folder.
class YtdScreenState : public LogScreenState
{
    Q_OBJECT
public:
    inline static const QString noAddressNotice = QStringLiteral("กรุณากรอก URL วิดีโอ อย่างน้อย 1 ลิงก์");
    inline static const QString noFolderNotice = QStringLiteral("กรุณาเลือกโฟลเดอร์ปลายทาง");
    inline static const QString separatorLine = QStringLiteral("-----------------------------------------");
    inline static const QString startFailurePrefix = QStringLiteral("❌ ไม่สามารถรันระบบได้: ");
    inline static const QString errorPrefix = QStringLiteral("❌ Error: ");
    // The cookies file's buttons; the explanations of a site's refusals name the first.
    inline static const QString pickCookiesText = QStringLiteral("เลือกไฟล์คุกกี้");
    inline static const QString clearCookiesText = QStringLiteral("ล้าง");

    explicit YtdScreenState(Services &services, QObject *parent = nullptr);

    QString _urlField;   // the user's typing changes it directly
    QString _proxyField; // likewise
    std::optional<QString> _outputDirectory;
    const QStringList _qualities;
    QString _selectedQuality;
    const QStringList _formats;
    QString _selectedFormat = QStringLiteral("MKV");
    bool _isDownloading = false;
    // The user's cookies file, for sites that serve only someone signed in; kept in the
    // preferences. Taken when a run starts; each address of the run gets a fresh copy.
    std::optional<QString> _cookiesFile;

    // Asks for the destination folder (or takes a dropped one); a cancelled panel
    // changes nothing.
    QCoro::Task<> _pickDirectory();
    // Downloads every address of the address field, one after another; when any of them
    // came down, the destination folder is offered to be shown.
    QCoro::Task<> _startDownload();
    // Asks for a cookies file; one that is not a Netscape cookies file is refused with a
    // notice and changes nothing, as does a cancelled panel.
    QCoro::Task<> _pickCookiesFile();
    // Downloads without cookies from now on.
    void _clearCookiesFile();
    // What the user types, each in one update.
    void _setUrlText(const QString &text) { assign(_urlField, text); }
    void _setProxy(const QString &text) { assign(_proxyField, text); }
    // Goes on with a download queue of an earlier session handed to this screen (see
    // Resumption), when one is and no queue runs: the address that was under way (the
    // downloader continues its ".part" file), then those never started, each with the
    // quality, container, folder and proxy it had; addresses that ended are not run again.
    QCoro::Task<> _resumeHanded();
    // The line that opens a resumed queue: how many addresses are left of how many.
    inline static const QString resumedLine = QStringLiteral("🔄 ดาวน์โหลดต่อจากครั้งก่อน: เหลือ %1 จาก %2 รายการ");

    // "ทำพร้อมกัน": how many addresses a queue downloads at once, 1 to 4; remembered. A
    // resumed queue takes the number set when it goes on.
    int _concurrency = 1;
    void _setConcurrency(int count);
    static constexpr int maxConcurrency = 4;

    // The drop-downs' choices; they apply from the next address of a running queue on.
    void _selectQuality(const QString &quality);
    void _selectFormat(const QString &format);

protected:
    bool isBusy() const override { return _isDownloading; }
    void choose(const QStringList &chosen) override;

private:
    // A queue to run: its addresses (each with its place and choices), the proxy and
    // cookies file of all, and what an earlier session got through.
    struct QueueRun
    {
        QList<DownloadItem> items;
        qsizetype total = 0; // the queue's length, the items an earlier session ended included
        QString proxy;       // with its user name and password
        std::optional<QString> cookiesFile;
        bool followChoices = false; // the drop-downs apply from the next address on
        qint64 resumes = 0;         // the recorded job it goes on with, 0 for a fresh one
        qsizetype doneBefore = 0;
        qsizetype failedBefore = 0;
        int concurrency = 1; // addresses at once
    };
    // What the lanes of one queue share.
    struct QueueShared
    {
        qsizetype next = 0;   // the next item to take; every one before it was taken
        qsizetype ended = 0;  // items of this run that ended
        qsizetype notRun = 0; // items taken and left unrun (the screen left while one waited)
        qsizetype failed = 0;
        bool anyDownloaded = false;
        QString lastFailure;              // the line of the last item that failed
        QString lastExplanation;          // the last explanation a rule gave of a failed item
        QString lastItemLine;             // the line of the last item that ended
        QHash<qsizetype, double> running; // the share done of each item in flight, by index
    };
    QCoro::Task<> runQueue(QueueRun run);
    // The queue itself, in its lanes, up to its closing line.
    QCoro::Task<> download(QueueRun run, Job *job);
    // One lane of a queue: takes the next address not yet taken until none is left, the
    // job is stopped or the screen is left. `prefixed`: several lanes run, and each line
    // of an address begins with its place.
    QCoro::Task<> downloadTurns(QueueRun run, Job *job, std::shared_ptr<QueueShared> shared, bool prefixed);
};

} // namespace corvalo
