// Where the explanation of a failure shows, against the stand-in docker: right after the
// screen's failure line (or as the status text's last line), on the ended job, with the
// file a failed run left named; none after a success, a stop or an unknown failure; and
// the downloader's and the batch's job summaries count their failures.

#include "core/jobs/container_runner.h"
#include "core/jobs/job.h"
#include "core/log/live_log.h"
#include "core/release/announce_url_state.h"
#include "core/screens/batch_screen_state.h"
#include "core/screens/converter_screen_state.h"
#include "core/screens/poster_screen_state.h"
#include "core/screens/thumbnail_screen_state.h"
#include "core/screens/torrent_screen_state.h"
#include "core/screens/ytd_screen_state.h"
#include "support/fake_docker.h"
#include "support/test_services.h"

#include <QCoroTask>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

#include <memory>

using namespace corvalo;
using namespace corvalo::testing;
using namespace Qt::StringLiterals;

namespace {

const QString webmMessage =
    u"[webm @ 0x5577] Only VP8 or VP9 or AV1 video and Vorbis or Opus audio and WebVTT subtitles are supported for WebM.\\n"_s;

// A stand-in docker, services that find it, and what every ended job said.
struct Fixture
{
    // Declared before env, whose lambda reads it, so it is there for as long as the services can
    // ask for a path.
    FakeDocker docker;
    // The stand-in is a bash script: its child PATH must still find bash.
    TestServices env{[this] { return docker.searchPath() + u":/usr/bin:/bin"_s; }};
    // Both lists get one entry per ended job, in the order of ending, so the same index in each
    // belongs to the same job.
    QStringList summaries;
    QStringList explanations;

    Fixture()
    {
        // A job without an explanation adds an empty string and keeps the lists in step. The
        // lambda holds this, so a fixture has to stay where it was constructed.
        QObject::connect(&env.jobs, &SessionJobs::jobEnded, &env.jobs, [this](Job *job) {
            summaries.append(job->summary());
            explanations.append(job->explanation());
        });
    }
    // Creates the file in the test's folder with its own name as content and returns the full
    // path. A name that exists already is overwritten.
    QString file(const QString &name)
    {
        const QString path = env.folder.filePath(name);
        QFile out(path);
        out.open(QIODevice::WriteOnly);
        out.write(name.toUtf8());
        return path;
    }
};

// Just the opening of the sentence about an incomplete file, so tests look for it with contains
// and leave the rest of the wording open.
QString incomplete(const QString &name)
{
    return u"ไฟล์ \"%1\" ที่งานนี้ทิ้งไว้ไม่สมบูรณ์"_s.arg(name);
}

} // namespace

class ExplainedFailuresTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void theConverterExplainsAfterItsFailureLine()
    {
        Fixture f;
        ConverterScreenState state(f.env.services);
        state._selectedFilePath = f.file(u"clip.mkv"_s);
        state._selectFormat(u"WEBM"_s);
        f.docker.setScript(u"err "_s + webmMessage + u"\nmake-output\nexit 1\n"_s);
        QCoro::waitFor(state._startConversion());

        const QStringList log = state._logs->lines();
        // The explanation has to be the last line and the exit code the one before it, so the
        // order is checked by position and not by a search.
        QCOMPARE(log.at(log.size() - 2), u"⚠️ เกิดข้อผิดพลาด (Exit Code: 1)"_s);
        QVERIFY2(log.last().startsWith(u"💡 ไฟล์ WEBM"_s), qPrintable(log.last()));
        QVERIFY(log.last().contains(incomplete(u"clip_converted.webm"_s)));
        // What the tool wrote stays.
        QVERIFY(QFileInfo::exists(f.env.folder.filePath(u"clip_converted.webm"_s)));
        QCOMPARE(f.summaries,
                 QStringList{u"⚠️ แปลงไฟล์ clip.mkv ไม่สำเร็จ (Exit Code: 1)"_s});
        // The job carries the same text as the log, which lets the jobs list tell it without the
        // screen.
        QCOMPARE(f.explanations, QStringList{log.last()});
    }

    void aFileTheFailedRunDidNotTouchIsNotNamed()
    {
        Fixture f;
        ConverterScreenState state(f.env.services);
        state._selectedFilePath = f.file(u"clip.mkv"_s);
        state._selectFormat(u"WEBM"_s);
        f.file(u"clip_converted.webm"_s); // from an earlier run, and left alone by this one
        // The same failure as in the test above but without make-output: the output file exists
        // before and after, unchanged, so its existence alone must not get it named.
        f.docker.setScript(u"err "_s + webmMessage + u"\nexit 1\n"_s);
        QCoro::waitFor(state._startConversion());
        QVERIFY(state._logs->last().startsWith(u"💡 ไฟล์ WEBM"_s));
        QVERIFY2(!state._logs->last().contains(u"clip_converted.webm"_s), qPrintable(state._logs->last()));
    }

    void noExplanationAfterASuccessAStopOrAnUnknownFailure()
    {
        // The three runs share one screen and one fixture. Each script is tied to its call by
        // number, and the explanations of all three are compared at the end.
        Fixture f;
        ConverterScreenState state(f.env.services);
        state._selectedFilePath = f.file(u"clip.mkv"_s);

        // Error output that a rule knows, and exit code 0.
        f.docker.setScript(1, u"err "_s + webmMessage + u"\nmake-output\nexit 0\n"_s);
        QCoro::waitFor(state._startConversion());
        QVERIFY(state._logs->lines().filter(u"💡"_s).isEmpty());

        // An unknown failure.
        f.docker.setScript(2, u"err something nobody has seen\\n\nexit 1\n"_s);
        QCoro::waitFor(state._startConversion());
        QCOMPARE(state._logs->last(), u"⚠️ เกิดข้อผิดพลาด (Exit Code: 1)"_s);

        // A stop, while the tool's output would be a known failure.
        f.docker.setScript(3, u"err No space left on device\\n\nwait-file never\nexit 1\n"_s);
        auto conversion = state._startConversion();
        // The call count shows that docker runs, and _job that the screen has hold of the job; a
        // stop sent before both are true might find nothing to stop.
        QVERIFY(waitUntil([&] { return f.docker.callCount() == 3 && state._job; }));
        state._stop();
        // Nothing releases the file "never", so the run can end by the stop alone. Stopping may
        // take a while, hence the longer limit of 30000 ms.
        QVERIFY(waitUntil([&] { return !state._isConverting; }, 30000));
        QCOMPARE(state._logs->last(), JobScreenState::stoppedLine);
        QVERIFY(state._logs->lines().filter(u"💡"_s).isEmpty());
        // Three jobs ended, so there are three entries, each of them empty: not having an
        // explanation is recorded, not skipped.
        QCOMPARE(f.explanations, (QStringList{QString(), QString(), QString()}));
    }

    void aClientThatCannotStartIsExplainedAfterTheFailureLine()
    {
        Fixture f;
        // These services look in a folder without docker. The fixture is here for its clip file;
        // its own docker is not called.
        TestServices env{[] { return u"/nonexistent"_s; }};
        ConverterScreenState state(env.services);
        state._selectedFilePath = f.file(u"clip.mkv"_s);
        QCoro::waitFor(state._startConversion());
        const QStringList log = state._logs->lines();
        QVERIFY(log.at(log.size() - 2).startsWith(ConverterScreenState::startFailurePrefix));
        QVERIFY2(log.last().startsWith(u"💡 ไม่พบคำสั่ง docker"_s), qPrintable(log.join(u'\n')));
    }

    void theDownloaderExplainsEachFailureAndCountsThem()
    {
        Fixture f;
        YtdScreenState state(f.env.services);
        state._outputDirectory = f.env.folder.path();
        state._urlField = u"https://a.example/1\nhttps://a.example/2\nhttps://a.example/3"_s;
        // One download of each kind: the first succeeds, the second fails in a way a rule knows,
        // the third in a way no rule knows. That gives 1 of 3 done, 2 failed and a single
        // explanation.
        f.docker.setScript(1, u"out [download] 100%\\n\nexit 0\n"_s);
        f.docker.setScript(2, u"err ERROR: [generic] None: Unable to download webpage: HTTP Error 403: Forbidden\\n\n"
                              u"exit 1\n"_s);
        f.docker.setScript(3, u"err ERROR: something new\\n\nexit 1\n"_s);
        QCoro::waitFor(state._startDownload());

        const QStringList log = state._logs->lines();
        const qsizetype second = log.indexOf(
            u"⚠️ คิวที่ 2 สิ้นสุดด้วยข้อผิดพลาด (Exit Code: 1)"_s);
        // indexOf gives -1 for a missing line, and other lines come before this one, so a position
        // above 0 is what a correct log gives.
        QVERIFY2(second > 0, qPrintable(log.join(u'\n')));
        QVERIFY(log.at(second + 1).startsWith(u"💡 เว็บไซต์ปฏิเสธการดาวน์โหลด (HTTP 403)"_s));
        QCOMPARE(log.filter(u"💡"_s).size(), 1);
        // The closing line tells that the queue has been worked through, failed entries included;
        // how many failed is told by the job's summary.
        QCOMPARE(log.last(), u"🎉 ดาวน์โหลดครบทั้ง 3 รายการเรียบร้อยแล้ว!"_s);
        QCOMPARE(
            f.summaries,
            QStringList{
                u"⚠️ ดาวน์โหลดเสร็จ 1 จาก 3 รายการ, ล้มเหลว 2"_s});
        // The whole queue is one job, so there is one entry. It holds the second download's
        // explanation, as the third failure has none to offer.
        QCOMPARE(f.explanations, QStringList{log.at(second + 1)});
    }

    // A failed download names the ".part" of the file yt-dlp said it was writing, not
    // another download's that changed beside it during the run.
    void theDownloaderNamesOnlyThePartOfItsDestination()
    {
        Fixture f;
        YtdScreenState state(f.env.services);
        state._outputDirectory = f.env.folder.path();
        state._urlField = u"https://a.example/1"_s;
        // The destination is a path as seen inside the container, while the files below are
        // created in the chosen output folder, so the two can be matched by file name alone. The
        // brackets have to be taken literally, not as a pattern.
        f.docker.setScript(u"out [download] Destination: /downloads/clip_[1].mp4\\n\nmark started\nwait-file written\n"
                           u"err ERROR: unable to download video data: HTTP Error 403: Forbidden\\n\nexit 1\n"_s);
        auto download = state._startDownload();
        QVERIFY(waitUntil([&] { return f.docker.marked(u"started"_s); }));
        // Both files appear between "started" and "written", so both are new since the run began.
        // The unrelated one also sorts first, so picking the first changed .part would name the
        // wrong file.
        f.file(u"a_browser_download.mp4.part"_s);
        f.file(u"clip_[1].mp4.part"_s);
        f.docker.release(u"written"_s);
        // A task can be moved but not copied, so it is handed over to waitFor.
        QCoro::waitFor(std::move(download));

        // value(0) gives an empty string when no line matches, so a missing explanation fails the
        // check below with a message; first() on an empty list would not be allowed.
        const QString explanation = state._logs->lines().filter(u"💡"_s).value(0);
        QVERIFY2(explanation.startsWith(u"💡 เว็บไซต์ปฏิเสธการดาวน์โหลด (HTTP 403)"_s), qPrintable(explanation));
        QVERIFY2(explanation.contains(incomplete(u"clip_[1].mp4.part"_s)), qPrintable(explanation));
        QVERIFY(!explanation.contains(u"a_browser_download"_s));
    }

    void throughAProxyARefusedConnectionIsTheProxys()
    {
        Fixture f;
        YtdScreenState state(f.env.services);
        state._outputDirectory = f.env.folder.path();
        // The spaces around the address are part of the case: the field must still count as a
        // filled-in proxy. Nothing is contacted, since the refusal comes from the script.
        state._proxyField = u" http://127.0.0.1:9 "_s;
        state._urlField = u"https://a.example/1"_s;
        f.docker.setScript(u"err ERROR: [generic] None: Unable to download webpage: <urlopen error [Errno 111] "
                           u"Connection refused>\\n\nexit 1\n"_s);
        QCoro::waitFor(state._startDownload());
        QVERIFY2(state._logs->lines().filter(u"💡 "_s).value(0).startsWith(u"💡 เชื่อมต่อ Proxy ไม่ได้"_s),
                 qPrintable(state._logs->lines().join(u'\n')));
        // A queue of one is summed up by its own failure line.
        QCOMPARE(
            f.summaries,
            QStringList{
                u"⚠️ คิวที่ 1 สิ้นสุดด้วยข้อผิดพลาด (Exit Code: 1)"_s});
    }

    void theBatchExplainsAVideosFailureAndCountsIt()
    {
        Fixture f;
        BatchScreenState state(f.env.services);
        state.announce()->setText(u"https://t.example/announce"_s);
        // The order counts: the first docker call belongs to one.mkv, and the script for call 1
        // relies on that.
        state._selectedFiles = {f.file(u"one.mkv"_s), f.file(u"two.mkv"_s)};
        // The first video's contact sheet runs out of disk; the second goes through.
        f.docker.setScript(1, u"err av_interleaved_write_frame(): No space left on device\\n\nmake-output\nexit 1\n"_s);
        QCoro::waitFor(state._startBatchProcess());

        const QStringList log = state._logs->lines();
        const qsizetype failure = log.indexOf(
            u"❌ เกิดข้อผิดพลาดกับเรื่อง one: Exception: VCSI Error: av_interleaved_write_frame(): No space left on device\n"_s);
        // The failure line looked up above ends in a line break because it quotes the tool's
        // message along with its own. The explanation is still a separate entry of the log, right
        // after it.
        QVERIFY2(failure > 0, qPrintable(log.join(u'\n')));
        QVERIFY(log.at(failure + 1).startsWith(u"💡 พื้นที่ดิสก์เต็ม"_s));
        // make-output wrote the contact sheet before the exit code of 1, so the file was left by
        // this run and is named.
        QVERIFY(log.at(failure + 1).contains(incomplete(u"one_thumb.jpg"_s)));
        QCOMPARE(log.last(), u"🎉 ประมวลผล Auto Batch เสร็จสมบูรณ์ทุกเรื่องแล้ว!"_s);
        // A failed video does not end the batch: two.mkv is still processed, which gives 1 of 2
        // done and 1 failed.
        QCOMPARE(f.summaries,
                 QStringList{
                     u"⚠️ Auto Batch เสร็จ 1 จาก 2 เรื่อง, ล้มเหลว 1"_s});
        QCOMPARE(f.explanations, QStringList{log.at(failure + 1)});
    }

    void theStatusScreensEndTheirTextWithTheExplanation()
    {
        Fixture f;
        const QString video = f.file(u"clip.mkv"_s);
        {
            // The block ends this screen before the next one starts. Both report to the same
            // fixture, so the checks read the last entry of its lists.
            ThumbnailScreenState state(f.env.services);
            state._selectedFilePath = video;
            f.docker.setScript(u"err av_interleaved_write_frame(): No space left on device\\n\nexit 1\n"_s);
            QCoro::waitFor(state._generateThumbnail());
            const QStringList lines = state._statusMessage.split(u'\n');
            QCOMPARE(lines.first(), u"❌ เกิดข้อผิดพลาดจาก Docker:"_s);
            QCOMPARE(lines.at(1), u"av_interleaved_write_frame(): No space left on device"_s);
            QVERIFY2(lines.at(2).startsWith(u"💡 พื้นที่ดิสก์เต็ม"_s), qPrintable(state._statusMessage));
            // Heading, the tool's message and the explanation make three lines; the line break
            // that ends the tool's message must not leave an empty line between them.
            QCOMPARE(lines.size(), 3);
            QCOMPARE(f.summaries.last(), u"❌ สร้าง Thumbnail clip.mkv ไม่สำเร็จ (Exit Code: 1)"_s);
            QCOMPARE(f.explanations.last(), lines.at(2));
        }
        {
            PosterScreenState state(f.env.services);
            state._selectedVideoPath = video;
            f.docker.setScript(u"err clip.mkv: Invalid data found when processing input\\n\nexit 1\n"_s);
            QCoro::waitFor(state._generateFrames());
            const QStringList lines = state._statusMessage.split(u'\n');
            QCOMPARE(lines.first(),
                     u"❌ เกิดข้อผิดพลาดในการดึงภาพ: ffprobe error: clip.mkv: Invalid data found when processing input"_s);
            QVERIFY2(lines.at(1).startsWith(u"💡 อ่านไฟล์นี้เป็นวิดีโอไม่ได้"_s), qPrintable(state._statusMessage));
            // Here the reason stands on the same line as the heading, so there are two lines where
            // the contact sheet has three.
            QCOMPARE(lines.size(), 2);
            QCOMPARE(f.explanations.last(), lines.at(1));
        }
    }

    // A failure after the user left the screen is told on the job, with its line and its
    // explanation, as the jobs list and the desktop notice show it: every tool, the
    // screen gone before its tool failed.
    void aFailureAfterTheScreenWasLeftIsToldOnTheJob_data()
    {
        // The values of each row follow the order of these columns, and QFETCH finds them by the
        // same names. Summary and explanation hold just the beginning of the expected text, as
        // both are checked with startsWith.
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QString>("explanation");
        QTest::newRow("converter")
            << u"converter"_s << webmMessage
            << u"⚠️ แปลงไฟล์ clip.mkv ไม่สำเร็จ (Exit Code: 1)"_s
            << u"💡 ไฟล์ WEBM"_s;
        QTest::newRow("torrent")
            << u"torrent"_s << u"The piece length must be a number between 15 and 28.\\n"_s
            << u"⚠️ สร้าง .torrent clip.mkv ไม่สำเร็จ (Exit Code: 1)"_s
            << u"💡 ขนาดชิ้น"_s;
        QTest::newRow("downloader")
            << u"downloader"_s << u"ERROR: unable to download video data: HTTP Error 403: Forbidden\\n"_s
            << u"⚠️ คิวที่ 1 สิ้นสุดด้วยข้อผิดพลาด (Exit Code: 1)"_s
            << u"💡 เว็บไซต์ปฏิเสธการดาวน์โหลด (HTTP 403)"_s;
        QTest::newRow("contact sheet") << u"thumbnail"_s << u"OSError: [Errno 28] No space left on device\\n"_s
                                       << u"❌ สร้าง Thumbnail clip.mkv ไม่สำเร็จ (Exit Code: 1)"_s << u"💡 พื้นที่ดิสก์เต็ม"_s;
        // The summary stops where the quoted ffprobe message begins, and the explanation is just
        // its mark: this row asks that there is one, not which.
        QTest::newRow("stills") << u"poster"_s << u"clip.mkv: Invalid data found when processing input\\n"_s
                                << u"❌ ดึงภาพจาก clip.mkv: ffprobe error: "_s << u"💡 "_s;
        // A batch of one is still counted, as 0 of 1 done, whereas a queue of one download is
        // summed up by its failure line.
        QTest::newRow("batch")
            << u"batch"_s << u"OSError: [Errno 28] No space left on device\\n"_s
            << u"⚠️ Auto Batch เสร็จ 0 จาก 1 เรื่อง, ล้มเหลว 1"_s
            << u"💡 พื้นที่ดิสก์เต็ม"_s;
    }
    void aFailureAfterTheScreenWasLeftIsToldOnTheJob()
    {
        QFETCH(QString, tool);
        QFETCH(QString, message);
        QFETCH(QString, summary);
        QFETCH(QString, explanation);
        Fixture f;
        // "ready" tells the test that the tool is running, and "go" holds back the error until the
        // screen is gone. The message keeps its escaped line break, so it fits on one command
        // line.
        f.docker.setScript(u"mark ready\nwait-file go\nerr "_s + message + u"\nexit 1\n"_s);
        const QString clip = f.file(u"clip.mkv"_s);
        // The screens are of different classes, so they are held as QObject, whose virtual
        // destructor destroys whichever one it is.
        std::unique_ptr<QObject> screen;
        // Declared outside the branches, so the task stays alive after the screen is deleted and
        // until the test ends.
        QCoro::Task<> started;
        if (tool == u"converter"_s) {
            auto *state = new ConverterScreenState(f.env.services);
            screen.reset(state);
            state->_selectedFilePath = clip;
            state->_selectFormat(u"WEBM"_s);
            started = state->_startConversion();
        } else if (tool == u"torrent"_s) {
            auto *state = new TorrentScreenState(f.env.services);
            screen.reset(state);
            state->announce()->setText(u"https://t.example/announce"_s);
            state->_selectedFilePath = clip;
            started = state->_startHashing();
        } else if (tool == u"downloader"_s) {
            auto *state = new YtdScreenState(f.env.services);
            screen.reset(state);
            state->_urlField = u"https://video.example/watch?v=1"_s;
            state->_outputDirectory = f.env.folder.path();
            started = state->_startDownload();
        } else if (tool == u"thumbnail"_s) {
            auto *state = new ThumbnailScreenState(f.env.services);
            screen.reset(state);
            state->_selectedFilePath = clip;
            started = state->_generateThumbnail();
        } else if (tool == u"poster"_s) {
            auto *state = new PosterScreenState(f.env.services);
            screen.reset(state);
            state->_selectedVideoPath = clip;
            started = state->_generateFrames();
        } else {
            // The last branch takes the one name left in the table, "batch". A new row with
            // another name would run as a batch unless it gets a branch of its own.
            auto *state = new BatchScreenState(f.env.services);
            screen.reset(state);
            state->announce()->setText(u"https://t.example/announce"_s);
            state->_selectedFiles = QStringList{clip};
            started = state->_startBatchProcess();
        }
        // Leaving earlier could delete the screen before its tool had started, which is a
        // different case from the one tested here.
        QVERIFY(waitUntil([&] { return f.docker.marked(u"ready"_s); }));
        screen.reset(); // the user went to another screen
        f.docker.release(u"go"_s);
        // The screen can no longer be asked, so the end is noticed through the services' jobEnded
        // signal, which fills the summaries.
        QVERIFY(waitUntil([&] { return !f.summaries.isEmpty(); }, 30000));
        QVERIFY2(f.summaries.first().startsWith(summary), qPrintable(f.summaries.first()));
        QVERIFY2(f.explanations.first().startsWith(explanation), qPrintable(f.explanations.first()));
        // The outcome is checked apart from the texts: a job ended by leaving the screen must not
        // count as stopped or succeeded.
        QCOMPARE(f.env.jobs.ended().first()->ending()->outcome, JobOutcome::Failed);
    }
};

// A core application without a GUI is enough, since these tests need an event loop for processes
// and timers but show no window.
QTEST_GUILESS_MAIN(ExplainedFailuresTest)
#include "explained_failures_test.moc"
