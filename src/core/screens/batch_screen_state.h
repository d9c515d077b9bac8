#pragma once

#include "core/services.h"
#include "core/log_screen_state.h"
#include "core/record/work_record.h"

#include <QElapsedTimer>
#include <QHash>

#include <QCoroTask>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace corvalo {

class AnnounceUrlState;

namespace batch {

// The names of one video of a batch, worked out from its path.
struct Item
{
    QString videoFolder;
    QString videoName;
    QString title;       // the video name without its extension, unchanged otherwise
    QString titleFolder; // the video folder joined with the title
};
Item item(const QString &videoPath);

// The files the three tools write into the title folder.
QString contactSheetName(const Item &item); // the title, then "_thumb.jpg"
QString torrentName(const Item &item);      // the title, then ".torrent"
QString posterName(const Item &item);       // the title, then "_poster.jpg"
QString mediaInfoName(const Item &item);    // the title, then "_mediainfo.txt"

// Every video takes three tool runs: the sheet, the torrent and the poster still; and a
// fourth, its media report, when that step is on.
constexpr int stepsPerVideo(bool withMediaInfo)
{
    return withMediaInfo ? 4 : 3;
}

// The three tool runs in the title folder: a 4x4 contact sheet 1024 pixels wide, a
// private torrent (of 256 KB pieces unless another exponent is given, with "-s" and a
// trimmed `sourceString` that is not empty), and the still two minutes in.
QStringList contactSheetArguments(const Item &item);
QStringList torrentArguments(const Item &item, const QString &announce,
                             const QString &pieceLength = QStringLiteral("18"), const QString &sourceString = {});
QStringList posterArguments(const Item &item);
// The media report of the video in the title folder, which the program writes from the
// tool's output.
QStringList mediaInfoArguments(const Item &item);

// The names under which the record keeps a video's steps, in their order.
QStringList stepNames(bool withMediaInfo);

// The summary of a run in which `failed` of `total` videos failed (the log's closing
// line stays the same for every run): "Auto Batch เสร็จ 2 จาก 3 เรื่อง, ล้มเหลว 1".
QString failedSummary(qsizetype total, qsizetype failed);

} // namespace batch

// The Auto Batch state: the chosen videos, the log of every run of this visit, and the
// run that gives each video a folder of its own with a contact sheet, a private torrent
// and a poster frame.
class BatchScreenState : public LogScreenState
{
    Q_OBJECT
public:
    inline static const QString noAnnounceText = QStringLiteral("กรุณาใส่ Announce URL");
    inline static const QString separator = QString(41, u'-');

    BatchScreenState(const Services &services, QObject *parent = nullptr);

    QStringList _selectedFiles;
    AnnounceUrlState *announce() const { return m_announce; }
    bool _isProcessing = false;
    // Each video also gets its media report after the poster; remembered across restarts.
    bool _withMediaInfo = false;
    // Each torrent's piece length follows its video's size instead of 256 KB; remembered
    // across restarts.
    bool _autoPieceSize = false;
    // The source field's text as typed; each torrent gets it trimmed with "-s". Shared
    // with the torrent screen and remembered across restarts.
    QString _source;

    // Asks for videos (or takes dropped ones); the chosen replace those chosen before.
    QCoro::Task<> _pickFiles();
    // Runs every chosen video's turn; a run that gets to its end offers the title folder
    // of its last video that ended well to be shown.
    QCoro::Task<> _startBatchProcess();
    QCoro::Task<> _loadInitialData();
    // Turns the media report step on or off, and remembers the choice (a store that
    // cannot write keeps nothing; the choice stands for this visit).
    void _setWithMediaInfo(bool on);
    // Turns the automatic piece length on or off, and remembers the choice likewise.
    void _setAutoPieceSize(bool on);
    // The user typed in the source field: the field changes, and its trimmed text is
    // remembered likewise.
    void _setSource(const QString &text);
    // "ทำพร้อมกัน": how many videos a run takes at once, 1 to 4; remembered likewise.
    int _concurrency = 1;
    void _setConcurrency(int count);
    static constexpr int maxConcurrency = 4;

    // Goes on with the Auto Batch of an earlier session handed to this screen (see
    // Resumption), when one is and no run is under way: the videos of its plan, with the
    // options it had and the announce URL kept now. Steps that ended are not run again; a
    // step under way loses its partial output and runs again; a video found in its title
    // folder is not moved again.
    QCoro::Task<> _resumeHanded();

    // The line that opens a resumed run.
    inline static const QString resumedLine = QStringLiteral("🔄 ทำ Auto Batch ต่อจากครั้งก่อน");

    // "เลือกไว้ 3 ไฟล์ เตรียมพร้อมลุย!", or the text for none chosen.
    static QString countText(qsizetype count);

protected:
    bool isBusy() const override { return _isProcessing; }
    void choose(const QStringList &chosen) override;

private:
    // The options of a run, as they were when it began.
    struct RunOptions
    {
        bool withMediaInfo = false;
        bool autoPieceSize = false;
        QString source;      // trimmed
        int concurrency = 1; // videos at once
    };

    // What the record says of each video of a resumed run: its steps' last records, by
    // step name; empty for a run that starts afresh.
    using StepRecords = QHash<QString, QHash<QString, RecordedBatchStep>>;

    // The run itself, afresh or resumed (`recorded` holds the steps of the earlier session).
    QCoro::Task<> runBatch(QStringList videos, QString announce, RunOptions options, StepRecords recorded,
                           qint64 resumes);

    // What a run got through so far.
    struct Tally
    {
        qsizetype started = 0;                  // videos taken from their place
        std::optional<QString> lastTitleFolder; // of the last video whose turn ended well
    };

    // Every video's turn in order, reporting progress by finished steps and keeping its
    // `tally`. Throws JobStopped once `job` is stopped.
    QCoro::Task<> processAll(QStringList videos, QString announce, RunOptions options, Job *job,
                             std::shared_ptr<Tally> tally, StepRecords recorded);
    // One video's turn: its folder, the move, then the three tools (four with the media
    // report), each refused when its output is already there. Runs to its end even when the state goes meanwhile,
    // unless the job is stopped: then the tool in flight ends, its incomplete output is removed, and no further step
    // starts. `steps` counts each tool run. The screen was left with `notRun` videos not yet taken: the job
    // says so, and offers the last title folder made. The end of a batch of `count` videos of which `failed` failed.
    static JobEnd batchEnd(qsizetype count, qsizetype failed, const QString &lastExplanation);
    // The screen was left: the job records the videos it did not take and how it ended.
    static void leftUndone(Job *job, int notRun, const std::shared_ptr<Tally> &tally, qsizetype failed,
                           const QString &lastExplanation);
    // A tool run that fails throws its Failure with the explanation a rule gives it.
    // `earlier` are the video's steps of an earlier session, when it is resumed.
    // `prefix` begins each of its log lines (the video's place, when several run at once).
    // What the videos' turns of one run share.
    struct SharedRun
    {
        qsizetype count = 0;
        qsizetype next = 0; // the next video to take; every one before it was taken
        int steps = 0;
        int perVideo = 0;
        int stepsDone = 0;
        qsizetype failed = 0;
        QString lastExplanation; // of the last video whose turn failed, when a rule knows it
        QElapsedTimer clock;
    };
    // One video's steps done, counted into the run's and the job's progress; shared by
    // its turn and its steps.
    struct VideoSteps
    {
        Job *job = nullptr;
        std::shared_ptr<SharedRun> run;
        QString position; // "[2/4]"
        int done = 0;

        void stepDone();
    };
    QCoro::Task<> prepare(batch::Item item, QString video, QString announce, RunOptions options, Job *job,
                          std::shared_ptr<VideoSteps> steps, QHash<QString, RecordedBatchStep> earlier, QString prefix);
    // One lane of a run: takes the next video not yet taken until none is left, the job is
    // stopped or the screen is left. `prefixed`: several lanes run, and each line of a
    // video begins with its place.
    QCoro::Task<> videoTurns(QStringList videos, QString announce, RunOptions options, Job *job,
                             std::shared_ptr<Tally> tally, StepRecords recorded, std::shared_ptr<SharedRun> run,
                             bool prefixed);

    AnnounceUrlState *m_announce;
};

} // namespace corvalo
