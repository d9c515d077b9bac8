// The converter's job against the stand-in docker: notices, the open panel, the log
// lines of a run, the progress rule, exit codes, start failures, and a job that
// outlives its screen.

#include "core/screens/converter_arguments.h"
#include "core/screens/converter_screen_state.h"
#include "support/fake_docker.h"
#include "support/test_services.h"
#include "core/log/live_log.h"

#include <QTest>

#include <memory>

using namespace corvalo;
using namespace corvalo::testing;

namespace {
// The folder name holds a space and Thai letters, so a path that was split or re-encoded on its
// way to docker or the log would show up in the comparisons below.
const QString clipPath = QStringLiteral("/media/งาน ใหม่/clip.mkv");

// Member order matters: env's lambda reads fake and state is built from env.services, so each must
// be constructed after, and destroyed before, what it uses.
struct Fixture
{
    FakeDocker fake;
    TestServices env{[this] { return fake.searchPath() + QStringLiteral(":/usr/bin:/bin"); }};
    ConverterScreenState state{env.services};

    Fixture() { state._selectedFilePath = clipPath; }
    QStringList log() const { return state._logs->lines(); }
};

// The lines a run of clipPath opens with while the format is still the initial MP4. There are
// three, so the tool's own output starts at index 3 of the log.
QStringList openingLines()
{
    return {ConverterScreenState::startLine, QStringLiteral("📁 ตำแหน่งไฟล์: /media/งาน ใหม่"),
            QStringLiteral("🔄 กำลังแปลง: clip.mkv ➡️ clip_converted.mp4")};
}
} // namespace

class ConverterScreenStateTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The fixture chooses a file beforehand, so the choice has to be cleared first. A call count
    // of 0 shows that the run ends before docker is reached, not that docker failed.
    void withoutAFileOnlyANoticeIsShown()
    {
        Fixture f;
        f.state._selectedFilePath.reset();
        QCoro::waitFor(f.state._startConversion());
        QCOMPARE(f.env.notices.texts(), QStringList{QStringLiteral("กรุณาเลือกไฟล์วิดีโอต้นฉบับก่อน")});
        QCOMPARE(f.fake.callCount(), 0);
        QVERIFY(f.log().isEmpty());
        QVERIFY(!f.state._isConverting);
    }

    void pickFileAsksForVideosAndKeepsTheChoiceOnCancel()
    {
        Fixture f;
        f.state._selectedFilePath.reset();
        // One answer is queued for two calls, so the second finds the queue empty, which stands
        // for a cancelled panel.
        f.env.panels.fileAnswers.enqueue(QStringLiteral("/v/a.mov"));
        QCoro::waitFor(f.state._pickFile());
        QCOMPARE(f.state._selectedFilePath, std::optional<QString>(QStringLiteral("/v/a.mov")));
        QCoro::waitFor(f.state._pickFile()); // the panel is cancelled
        QCOMPARE(f.state._selectedFilePath, std::optional<QString>(QStringLiteral("/v/a.mov")));

        // The cancelled call asked as well, hence two entries for one chosen file.
        QCOMPARE(f.env.panels.groupsAsked.size(), 2);
        const FileTypeGroup group = f.env.panels.groupsAsked.first().value();
        QCOMPARE(group.label, QStringLiteral("Video files"));
        QCOMPARE(group.extensions, (QStringList{QStringLiteral("mp4"), QStringLiteral("mkv"), QStringLiteral("webm"),
                                                QStringLiteral("avi"), QStringLiteral("mov"), QStringLiteral("ts")}));
    }

    void aSuccessfulRunLogsProgressAsOneLine()
    {
        Fixture f;
        f.fake.setScript(QStringLiteral(
            "err ffmpeg version 5\\nframe=   10 fps=0.0 size=       0kB\\nframe=   20 fps=0.0 size=     100kB\\n\n"
            "sleep 0.2\n"
            "err \\n   \\n\\r\\n\n" // only line breaks and spaces: nothing
            "sleep 0.2\n"
            "err frame=   30 fps=30 size=     200kB\\r\\n\n"
            "sleep 0.2\n"
            "out   \\n\n" // only white space on standard output: one empty line
            "sleep 0.2\n"
            "err size=N/A time=00:00:03\\nsize=N/A time=00:00:04\\n[out#0] muxing overhead: 1%\\n\n"
            "exit 0\n"));
        QCoro::waitFor(f.state._startConversion());

        // Calls are counted from 1. The comparison covers the whole argument list, so an added,
        // dropped or reordered argument fails here.
        QCOMPARE(f.fake.arguments(1),
                 converter::converterArguments(converter::planConversion(clipPath, QStringLiteral("MP4"))));
        // Three frame= lines come in and one stays: 10 is replaced by 20 within the first piece,
        // and 20 by 30 from a later one. The \r before the last one's line break is kept in the
        // log. With the three opening lines the log holds eleven.
        QCOMPARE(f.log(), (openingLines()
                           + QStringList{
                               QStringLiteral("ffmpeg version 5"),
                               QStringLiteral("frame=   30 fps=30 size=     200kB\r"),
                               QString(),
                               QStringLiteral("size=N/A time=00:00:03"), // replaces no frame= line, so stays
                               QStringLiteral("size=N/A time=00:00:04"),
                               QStringLiteral("[out#0] muxing overhead: 1%"),
                               ConverterScreenState::separatorLine,
                               ConverterScreenState::successLine,
                           }));
        QVERIFY(!f.state._isConverting);
    }

    void aProgressLineReplacesOnlyAFrameLine()
    {
        Fixture f;
        f.fake.setScript(QStringLiteral("err frame= 1\\nsize= 2kB\\nframe= 3\\n\nexit 0\n"));
        QCoro::waitFor(f.state._startConversion());
        // "size=" replaced "frame= 1"; "frame= 3" follows a line without "frame=".
        QCOMPARE(f.log().mid(3, 2), (QStringList{QStringLiteral("size= 2kB"), QStringLiteral("frame= 3")}));
    }

    // The exact comparison also shows that neither the separator nor the success line follows a
    // failure, and that this shortened message gets no explanation line.
    void aNonZeroExitCodeIsReported()
    {
        Fixture f;
        f.fake.setScript(QStringLiteral("err clip.mkv: Invalid data found\\n\nexit 183\n"));
        QCoro::waitFor(f.state._startConversion());
        QCOMPARE(f.log(),
                 (openingLines()
                  + QStringList{QStringLiteral("clip.mkv: Invalid data found"),
                                QStringLiteral("⚠️ เกิดข้อผิดพลาด (Exit Code: 183)")}));
        QVERIFY(!f.state._isConverting);
    }

    void aStartFailureIsLoggedAndTheScreenStaysReady()
    {
        TestServices env([] { return QStringLiteral("/nonexistent-corvalo"); });
        ConverterScreenState state(env.services);
        state._selectedFilePath = clipPath;
        state._logs->append(QStringLiteral("from an earlier run"));
        QCoro::waitFor(state._startConversion());

        const QStringList log = state._logs->lines();
        // Three opening lines, the failure and its explanation make five; the line appended
        // beforehand is gone because a new run starts with an empty log.
        QCOMPARE(log.size(), 5);
        QCOMPARE(log.mid(0, 3), openingLines());
        QVERIFY(log.at(3).startsWith(QStringLiteral("❌ ไม่สามารถรันระบบได้: ")));
        // Being longer than the prefix means that the reason for the failure follows it.
        QVERIFY(log.at(3).size() > QStringLiteral("❌ ไม่สามารถรันระบบได้: ").size());
        // The client that is not found is explained on the next line.
        QVERIFY(log.last().startsWith(QStringLiteral("💡 ไม่พบคำสั่ง docker")));
        QVERIFY(!state._isConverting);
        QCOMPARE(state._selectedFilePath, std::optional<QString>(clipPath));
    }

    void theFormatChosenDuringARunAppliesToTheNextRun()
    {
        Fixture f;
        // The number ties the script to the first call, which stays open until the file "go" is
        // released. The second run has no script of its own.
        f.fake.setScript(1, QStringLiteral("wait-file go\nexit 0\n"));
        auto running = f.state._startConversion();
        // Once docker has been called its arguments are fixed, so the format changed after this
        // point cannot reach the first run.
        QVERIFY(waitUntil([&] { return f.fake.callCount() == 1; }));
        QVERIFY(f.state._isConverting);
        f.state._selectFormat(QStringLiteral("WEBM"));
        f.fake.release(QStringLiteral("go"));
        QVERIFY(waitUntil([&] { return !f.state._isConverting; }));
        QCOMPARE(f.fake.arguments(1).last(), QStringLiteral("clip_converted.mp4"));

        QCoro::waitFor(f.state._startConversion());
        QCOMPARE(f.fake.arguments(2).last(), QStringLiteral("clip_converted.webm"));
        QCOMPARE(f.log().at(2),
                 QStringLiteral("🔄 กำลังแปลง: clip.mkv ➡️ clip_converted.webm"));
    }

    void aJobOutlivesItsState()
    {
        FakeDocker fake;
        TestServices env([&] { return fake.searchPath() + QStringLiteral(":/usr/bin:/bin"); });
        auto *state = new ConverterScreenState(env.services);
        state->_selectedFilePath = clipPath;
        fake.setScript(QStringLiteral("wait-file go\nerr frame= 1\\n\nout done\\n\nexit 0\n"));
        auto running = state->_startConversion();
        QVERIFY(waitUntil([&] { return fake.callCount() == 1; }));
        // Both output lines and the exit code arrive after this delete, so a callback or coroutine
        // step that still used the screen would run into freed memory below.
        delete state;
        fake.release(QStringLiteral("go"));
        // First the process has to end, then the coroutine: a job dropped with its screen, or a
        // coroutine left waiting for good, would time out here.
        QVERIFY(waitUntil([&] { return env.runner.runningCount() == 0; }));
        QVERIFY(waitUntil([&] { return running.isReady(); }));
    }
};

QTEST_MAIN(ConverterScreenStateTest)
#include "converter_screen_state_test.moc"
