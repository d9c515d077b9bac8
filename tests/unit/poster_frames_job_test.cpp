// The poster screen's extraction job against the stand-in docker: the probe, the 16
// stills, what counts as found and every failure text.
#include "core/screens/poster_frames.h"
#include "core/screens/poster_screen_state.h"
#include "support/fake_docker.h"
#include "support/test_services.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QtTest>

using namespace corvalo;
using namespace corvalo::testing;
using namespace Qt::StringLiterals;

namespace {

const QString failurePrefix = u"❌ เกิดข้อผิดพลาดในการดึงภาพ: "_s;

struct Fixture
{
    FakeDocker docker;
    // The stand-in is a bash script: its child PATH must still find bash.
    TestServices services{[this] { return docker.searchPath() + u":/usr/bin:/bin"_s; }};
    QTemporaryDir videos;
    QString video = videos.filePath(u"Show: Part 1.mkv"_s);
    std::unique_ptr<PosterScreenState> state = std::make_unique<PosterScreenState>(services.services);

    Fixture()
    {
        QFile file(video);
        file.open(QIODevice::WriteOnly);
        state->_selectedVideoPath = video;
    }
    void run() { QCoro::waitFor(state->_generateFrames()); }
    QString framesFolder() const { return videos.filePath(u".corvalo_frames"_s); }
    // The "-ss" values of every ffmpeg call, in order.
    QList<double> times() const
    {
        QList<double> result;
        for (int call = 2; call <= docker.callCount(); ++call)
            result.append(docker.arguments(call).at(10).toDouble());
        return result;
    }
};

} // namespace

class PosterFramesJobTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void hundredSecondsGivesSixteenStillsInsideTheVideo()
    {
        Fixture f;
        f.state->_selectedFramePath = u"/old/frame.jpg"_s;
        f.docker.setScript(1, u"out 100.000000\\n\nexit 0\n"_s);
        f.run();

        QCOMPARE(f.docker.callCount(), 17);
        QCOMPARE(f.docker.arguments(1), poster::probeArguments(f.video));
        QVERIFY(QFileInfo(f.framesFolder()).isDir());
        QStringList expected;
        for (int i = 1; i <= 16; ++i) {
            const QStringList arguments = f.docker.arguments(i + 1);
            QCOMPARE(arguments.size(), 18);
            QCOMPARE(arguments.mid(7, 3), (QStringList{u"ffmpeg"_s, u"-y"_s, u"-ss"_s}));
            QCOMPARE(arguments.at(17), u".corvalo_frames/frame_%1.jpg"_s.arg(i));
            expected.append(f.framesFolder() + u"/frame_%1.jpg"_s.arg(i));
        }
        const QList<double> times = f.times();
        for (double t : times)
            QVERIFY2(t >= 5.0 && t < 100.0, qPrintable(QString::number(t)));
        QVERIFY(QSet<double>(times.begin(), times.end()).size() > 1);

        QCOMPARE(f.state->_framePaths, expected);
        QVERIFY(!f.state->_selectedFramePath);
        QVERIFY(!f.state->_isExtracting);
        QCOMPARE(f.state->_statusMessage, u"ดึงภาพสุ่ม 16 ภาพเสร็จเรียบร้อยแล้ว! คลิกที่ภาพเพื่อเลือกเป็นโปสเตอร์"_s);
    }

    void unreadableDurationFallsBackToTenSeconds_data()
    {
        // clang-format off
        QTest::addColumn<QString>("probeScript");
        QTest::newRow("N/A") << u"out N/A\\n\n"_s;
        QTest::newRow("empty") << QString();
        QTest::newRow("two lines") << u"out 40.0\\n41.0\\n\n"_s;
        // clang-format on
    }
    void unreadableDurationFallsBackToTenSeconds()
    {
        QFETCH(QString, probeScript);
        Fixture f;
        f.docker.setScript(1, probeScript);
        f.run();
        QCOMPARE(f.state->_framePaths.size(), 16);
        for (double t : f.times())
            QVERIFY2(t >= 0.5 && t < 10.0, qPrintable(QString::number(t)));
    }

    void zeroDurationGivesZeroTimes()
    {
        Fixture f;
        f.docker.setScript(1, u"out 0.000000\\n\n"_s);
        f.run();
        for (int call = 2; call <= 17; ++call) {
            const QStringList arguments = f.docker.arguments(call);
            QCOMPARE(arguments.value(10), u"0.0"_s);
        }
    }

    void failedStillsAreLeftOut()
    {
        Fixture f;
        f.docker.setScript(1, u"out 30\\n\n"_s);
        for (int still : {3, 9, 16})
            f.docker.setScript(still + 1, u"err broken\\n\nexit 1\n"_s);
        f.run();
        QCOMPARE(f.state->_framePaths.size(), 13);
        QVERIFY(!f.state->_framePaths.contains(f.framesFolder() + u"/frame_3.jpg"_s));
        QCOMPARE(f.state->_framePaths.at(2), f.framesFolder() + u"/frame_4.jpg"_s);
        QCOMPARE(f.state->_statusMessage, u"ดึงภาพสุ่ม 13 ภาพเสร็จเรียบร้อยแล้ว! คลิกที่ภาพเพื่อเลือกเป็นโปสเตอร์"_s);
    }

    void noStillAtAll()
    {
        Fixture f;
        f.docker.setScript(u"exit 1\n"_s);
        f.docker.setScript(1, u"out 30\\n\n"_s);
        f.state->_framePaths = QStringList{u"/earlier/frame_1.jpg"_s};
        f.run();
        QCOMPARE(f.docker.callCount(), 17);
        QVERIFY(f.state->_framePaths.isEmpty());
        QCOMPARE(f.state->_statusMessage, u"❌ ไม่สามารถดึงภาพได้เลย กรุณาตรวจสอบไฟล์วิดีโอ"_s);
    }

    void probeFailureRunsNoFfmpeg()
    {
        Fixture f;
        f.docker.setScript(1, u"err %1: Invalid data found when processing input\\n\nexit 1\n"_s.arg(
                                  u"Show: Part 1.mkv"_s));
        f.run();
        QCOMPARE(f.docker.callCount(), 1);
        // The probe's error output, then what a rule says of it as the last line.
        QVERIFY2(f.state->_statusMessage.startsWith(
                     failurePrefix
                     + u"ffprobe error: Show: Part 1.mkv: Invalid data found when processing input\n💡 "_s),
                 qPrintable(f.state->_statusMessage));
        QVERIFY(f.state->_framePaths.isEmpty());
        QVERIFY(!f.state->_isExtracting);
    }

    void earlierStillsStayInTheFolder()
    {
        Fixture f;
        QDir().mkdir(f.framesFolder());
        QFile old(f.framesFolder() + u"/frame_2.jpg"_s);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("earlier");
        old.close();
        f.docker.setScript(1, u"out 30\\n\n"_s);
        f.docker.setScript(3, u"exit 1\n"_s);
        f.run();
        QVERIFY(QFile::exists(f.framesFolder() + u"/frame_2.jpg"_s));
        QVERIFY(!f.state->_framePaths.contains(f.framesFolder() + u"/frame_2.jpg"_s));
        QCOMPARE(f.state->_framePaths.size(), 15);
    }

    void framesFolderThatCannotBeMade()
    {
        Fixture f;
        QFile blocker(f.framesFolder()); // a file where the folder should be
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        f.run();
        QCOMPARE(f.docker.callCount(), 0);
        QVERIFY2(f.state->_statusMessage.startsWith(failurePrefix), qPrintable(f.state->_statusMessage));
        QVERIFY(f.state->_statusMessage.contains(u"File exists"_s));
        QVERIFY(!f.state->_isExtracting);
    }

    void dockerThatCannotStart()
    {
        FakeDocker docker;
        TestServices services{[] { return u"/nonexistent"_s; }};
        PosterScreenState state(services.services);
        state._selectedVideoPath = u"/tmp/clip.mp4"_s;
        QCoro::waitFor(state._generateFrames());
        QVERIFY2(state._statusMessage.startsWith(failurePrefix), qPrintable(state._statusMessage));
        QVERIFY(state._statusMessage.size() > failurePrefix.size());
        QVERIFY(!state._isExtracting);
    }

    void busyWhileExtractingAndNothingWithoutAVideo()
    {
        Fixture f;
        f.docker.setScript(1, u"wait-file go\nout 30\\n\n"_s);
        f.state->_generateFrames();
        QVERIFY(f.state->_isExtracting);
        QCOMPARE(f.state->_statusMessage, u"กำลังให้ Docker แยกภาพจากวิดีโอ... (อาจใช้เวลาสักครู่)"_s);
        f.docker.release(u"go"_s);
        QVERIFY(waitUntil([&] { return !f.state->_isExtracting; }, 30000));

        PosterScreenState idle(f.services.services);
        QCoro::waitFor(idle._generateFrames());
        QCOMPARE(idle._statusMessage, PosterScreenState::initialText);
        QVERIFY(!idle._isExtracting);
    }

    // A job whose screen was left runs to its end and records it: the jobs list and the
    // notice tell how it went.
    void aDiscardedScreensJobRunsToItsEnd()
    {
        Fixture f;
        f.docker.setScript(u"exit 0\n"_s);
        f.docker.setScript(1, u"out 30\\n\n"_s);
        f.docker.setScript(3, u"wait-file go\n"_s);
        f.state->_generateFrames();
        QVERIFY(waitUntil([&] { return f.docker.callCount() == 3; }));
        f.state.reset();
        f.docker.release(u"go"_s);
        QVERIFY(waitUntil([&] { return f.services.jobs.ended().size() == 1; }, 30000));
        QVERIFY(f.docker.callCount() >= 1 + poster::frameCount); // the probe and every still
        const Job *job = f.services.jobs.ended().first();
        QCOMPARE(job->ending()->outcome, JobOutcome::Done);
        QVERIFY2(job->summary().startsWith(u"ดึงภาพสุ่ม "_s), qPrintable(job->summary()));
    }

    void pickingAVideoForgetsTheStills()
    {
        Fixture f;
        f.state->_framePaths = QStringList{u"/a/frame_1.jpg"_s};
        f.state->_selectedFramePath = u"/a/frame_1.jpg"_s;
        f.state->_titleField = u"ชื่อเรื่อง"_s;
        f.services.panels.fileAnswers.enqueue(std::nullopt);
        QCoro::waitFor(f.state->_pickVideo());
        QCOMPARE(f.state->_framePaths.size(), 1);

        f.services.panels.fileAnswers.enqueue(u"/b/next clip.webm"_s);
        QCoro::waitFor(f.state->_pickVideo());
        QCOMPARE(f.state->_selectedVideoPath, std::optional<QString>(u"/b/next clip.webm"_s));
        QVERIFY(f.state->_framePaths.isEmpty());
        QVERIFY(!f.state->_selectedFramePath);
        QCOMPARE(f.state->_statusMessage, u"เตรียมพร้อม:\nnext clip.webm"_s);
        QCOMPARE(f.state->_titleField, u"ชื่อเรื่อง"_s);
        const auto group = f.services.panels.groupsAsked.last();
        QVERIFY(group);
        QCOMPARE(group->label, u"Video Files"_s);
        QCOMPARE(group->extensions, (QStringList{u"mkv"_s, u"mp4"_s, u"avi"_s, u"webm"_s}));
    }
};

QTEST_GUILESS_MAIN(PosterFramesJobTest)
#include "poster_frames_job_test.moc"
