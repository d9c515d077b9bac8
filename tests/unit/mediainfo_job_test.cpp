// The MediaInfo screen's job against the stand-in docker: the command line, the report
// shown with the video's name alone, the failures and their explanation, and saving the
// report as the screen shows it.
#include "core/jobs/job.h"
#include "core/jobs/session_jobs.h"
#include "core/screens/mediainfo_screen_state.h"
#include "support/fake_docker.h"
#include "support/files.h"
#include "support/test_services.h"

#include <QCoroTask>
#include <QDir>
#include <QtTest>

using namespace corvalo;
using namespace corvalo::testing;
using namespace Qt::StringLiterals;

namespace {

const QString video = u"/videos/-ตอน: 1.mkv"_s;
// What the tool prints for the video, handed over as "./-ตอน: 1.mkv", as the stand-in's
// script writes it, and the report the screen shows of it.
const QString scriptedReport = u"out General\\nComplete name                            : ./-ตอน: 1.mkv\\n"
                               u"Format                                   : Matroska\\n\\n\n"_s;
const QString shownReport = u"General\nComplete name                            : -ตอน: 1.mkv\n"
                            u"Format                                   : Matroska\n\n"_s;

struct Fixture
{
    FakeDocker docker;
    // The stand-in is a bash script: its child PATH must still find bash.
    TestServices services{[this] { return docker.searchPath() + u":/usr/bin:/bin"_s; }};
    MediaInfoScreenState state{services.services};

    Fixture()
    {
        state._selectedFilePath = video;
        docker.setScript(scriptedReport);
    }
    void run() { QCoro::waitFor(state._readMediaInfo()); }
};

QString recordedFailure(const QString &name)
{
    return QString::fromUtf8(readFile(QStringLiteral(CORVALO_SOURCE_DIR "/tests/data/failures/") + name));
}

} // namespace

class MediaInfoJobTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void theReportNamesTheVideoAlone()
    {
        Fixture f;
        f.docker.setScript(u"wait-file go\n"_s + scriptedReport);
        f.state._readMediaInfo();
        QVERIFY(f.state._isReading);
        QCOMPARE(f.state._statusMessage, MediaInfoScreenState::readingText);
        f.docker.release(u"go"_s);
        QVERIFY(waitUntil([&] { return !f.state._isReading; }));

        QCOMPARE(f.docker.callCount(), 1);
        QCOMPARE(f.docker.arguments(1), (QStringList{u"run"_s, u"--rm"_s, u"-v"_s, u"/videos:/data"_s,
                                                     u"kessaro/my-mediainfo"_s, u"./-ตอน: 1.mkv"_s}));
        QCOMPARE(f.state._report, std::optional<QString>(shownReport));
        QCOMPARE(f.state._statusMessage, MediaInfoScreenState::doneText);
        QCOMPARE(f.services.jobs.ended().size(), 1);
        QCOMPARE(f.services.jobs.ended().first()->ending()->outcome, JobOutcome::Done);
    }

    // A run without a report says why in the status text, its explanation last when a
    // rule knows it, and keeps the report shown before.
    void aRunWithoutAReport_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("explanation");
        const QString notMedia = recordedFailure(u"mediainfo_not_media.txt"_s);
        QTest::newRow("no media format") << u"out General\\n\nerr %1\nexit 1\n"_s.arg(notMedia.trimmed() + u"\\n"_s)
                                         << u"❌ เกิดข้อผิดพลาดจาก Docker:\n"_s + notMedia
                                         << u"💡 MediaInfo อ่านข้อมูลของไฟล์นี้ไม่ได้"_s;
        QTest::newRow("nothing printed, exit 0")
            << u"out \\n\\n\nexit 0\n"_s << u"❌ MediaInfo ไม่ได้ให้รายงานของไฟล์นี้ (Exit Code: 0)"_s << QString();
    }
    void aRunWithoutAReport()
    {
        QFETCH(QString, script);
        QFETCH(QString, status);
        QFETCH(QString, explanation);
        Fixture f;
        f.run();
        QCOMPARE(f.state._report, std::optional<QString>(shownReport));
        f.docker.setScript(script);
        f.run();
        const QStringList lines = f.state._statusMessage.split(u'\n');
        if (explanation.isEmpty()) {
            QCOMPARE(f.state._statusMessage, status);
        } else {
            QVERIFY2(f.state._statusMessage.startsWith(status), qPrintable(f.state._statusMessage));
            QVERIFY2(lines.last().startsWith(explanation), qPrintable(f.state._statusMessage));
        }
        QCOMPARE(f.state._report, std::optional<QString>(shownReport));
        QVERIFY(!f.state._isReading);
        const Job *job = f.services.jobs.ended().last();
        QCOMPARE(job->ending()->outcome, JobOutcome::Failed);
        QCOMPARE(job->summary(),
                 u"❌ อ่าน MediaInfo -ตอน: 1.mkv ไม่สำเร็จ (Exit Code: %1)"_s.arg(explanation.isEmpty() ? 0 : 1));
        QVERIFY(job->explanation().startsWith(explanation));
    }

    void dockerThatCannotStart()
    {
        TestServices services{[] { return u"/nonexistent"_s; }};
        MediaInfoScreenState state(services.services);
        state._selectedFilePath = video;
        QCoro::waitFor(state._readMediaInfo());
        QVERIFY2(state._statusMessage.startsWith(u"❌ เกิดข้อผิดพลาดในระบบ: "_s), qPrintable(state._statusMessage));
        QVERIFY2(state._statusMessage.split(u'\n').last().startsWith(u"💡 ไม่พบคำสั่ง docker"_s),
                 qPrintable(state._statusMessage));
        QVERIFY(!state._report);
        QVERIFY(!state._isReading);
    }

    void pickingAVideoForgetsTheReport()
    {
        Fixture f;
        f.run();
        f.services.panels.fileAnswers.enqueue(std::nullopt);
        QCoro::waitFor(f.state._pickFile());
        QVERIFY(f.state._report);

        f.services.panels.fileAnswers.enqueue(u"/videos/other.mp4"_s);
        QCoro::waitFor(f.state._pickFile());
        QVERIFY(!f.state._report);
        QCOMPARE(f.state._statusMessage, u"เตรียมพร้อม:\nother.mp4"_s);
        const auto group = f.services.panels.groupsAsked.last();
        QVERIFY(group);
        QCOMPARE(group->label, u"Video Files"_s);
        QCOMPARE(group->extensions, (QStringList{u"mkv"_s, u"mp4"_s, u"avi"_s, u"webm"_s}));
        // Nothing to save or copy until the new video's report is made.
        QCoro::waitFor(f.state._saveReport());
        QCOMPARE(f.services.panels.suggestedNames.size(), 0);
    }

    // The file holds the report as shown, in UTF-8, under the name the user chose; the
    // panel is the one that asks before a file is replaced, so a name it returns is written.
    void savingWritesTheReportAsShown()
    {
        Fixture f;
        f.run();
        QTemporaryDir folder;
        const QString target = folder.filePath(u"รายงาน.txt"_s);
        writeFile(target, "an older report the user chose to replace");
        f.services.panels.fileAnswers.enqueue(target);
        QCoro::waitFor(f.state._saveReport());
        QCOMPARE(f.services.panels.suggestedNames, QStringList{u"-ตอน: 1_mediainfo.txt"_s});
        const auto group = f.services.panels.groupsAsked.last();
        QVERIFY(group);
        QCOMPARE(group->extensions, QStringList{u"txt"_s});
        QCOMPARE(readFile(target), shownReport.toUtf8());
        QCOMPARE(f.state._statusMessage, MediaInfoScreenState::savedText + u"รายงาน.txt"_s);
        QCOMPARE(f.state._revealPath, std::optional<QString>(target));

        // A cancelled panel writes nothing; a folder that is gone is a failure said so.
        QCoro::waitFor(f.state._saveReport());
        QCOMPARE(f.state._statusMessage, MediaInfoScreenState::savedText + u"รายงาน.txt"_s);
        f.services.panels.fileAnswers.enqueue(folder.filePath(u"gone/report.txt"_s));
        QCoro::waitFor(f.state._saveReport());
        QVERIFY2(f.state._statusMessage.startsWith(MediaInfoScreenState::saveFailedText),
                 qPrintable(f.state._statusMessage));
        QVERIFY(!QFile::exists(folder.filePath(u"gone"_s)));
    }
};

QTEST_GUILESS_MAIN(MediaInfoJobTest)
#include "mediainfo_job_test.moc"
