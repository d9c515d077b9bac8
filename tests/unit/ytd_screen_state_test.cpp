// The download queue against the stand-in docker: notices, the folder panel, the log
// of a queue with a failing item, the progress and error rules, values read per run
// and per item, start failures, and a queue whose screen is left.

#include "core/jobs/explanations.h"
#include "core/screens/ytd_arguments.h"
#include "core/screens/ytd_screen_state.h"
#include "support/fake_docker.h"
#include "support/test_services.h"
#include "core/log/live_log.h"

#include <QTest>

using namespace corvalo;
using namespace corvalo::testing;

namespace {
const QString separator = QStringLiteral("-----------------------------------------");

struct Fixture
{
    FakeDocker fake;
    TestServices env{[this] { return fake.searchPath() + QStringLiteral(":/usr/bin:/bin"); }};
    YtdScreenState state{env.services};

    Fixture() { state._outputDirectory = QStringLiteral("/home/u/Downloads"); }
    QStringList log() const { return state._logs->lines(); }
};

QString header(int k, int n, const QString &address)
{
    return QStringLiteral("⏳ [%1/%2] กำลังดึงข้อมูล: ").arg(k).arg(n) + address;
}
} // namespace

class YtdScreenStateTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void missingInputsAreReportedInOrder_data()
    {
        // clang-format off
        QTest::addColumn<QString>("addresses");
        QTest::addColumn<bool>("folder");
        QTest::addColumn<QString>("notice");
        QTest::newRow("neither: only the first notice") << " \n\t\n" << false << YtdScreenState::noAddressNotice;
        QTest::newRow("blank addresses") << "\n   \n" << true << YtdScreenState::noAddressNotice;
        QTest::newRow("no folder") << "https://a" << false << YtdScreenState::noFolderNotice;
        // clang-format on
    }
    void missingInputsAreReportedInOrder()
    {
        QFETCH(QString, addresses);
        QFETCH(bool, folder);
        QFETCH(QString, notice);
        Fixture f;
        if (!folder)
            f.state._outputDirectory.reset();
        f.state._urlField = addresses;
        QCoro::waitFor(f.state._startDownload());
        QCOMPARE(f.env.notices.texts(), QStringList{notice});
        QCOMPARE(f.fake.callCount(), 0);
        QCOMPARE(f.state._urlField, addresses);
        QVERIFY(f.log().isEmpty());
    }

    void pickDirectoryKeepsTheChoiceOnCancel()
    {
        Fixture f;
        f.env.panels.folderAnswers.enqueue(QStringLiteral("/new"));
        QCoro::waitFor(f.state._pickDirectory());
        QCOMPARE(f.state._outputDirectory, std::optional<QString>(QStringLiteral("/new")));
        QCoro::waitFor(f.state._pickDirectory());
        QCOMPARE(f.state._outputDirectory, std::optional<QString>(QStringLiteral("/new")));
    }

    void threeAddressesWithTheSecondFailing()
    {
        Fixture f;
        f.fake.setScript(1, QStringLiteral("out [download]   1.0%\\n[download]  50.0%\\n\nsleep 0.2\n"
                                           "out [download] 100%\\n\nexit 0\n"));
        f.fake.setScript(2, QStringLiteral("err ERROR: Unsupported URL: x\\n\nexit 1\n"));
        f.fake.setScript(3, QStringLiteral("out [generic] done\\n\nexit 0\n"));
        f.state._urlField = QStringLiteral("  https://a/1 \n\nx\n\thttps://a/1\n");
        QCoro::waitFor(f.state._startDownload());

        QCOMPARE(f.fake.callCount(), 3);
        QCOMPARE(
            f.log(),
            (QStringList{
                QStringLiteral("🚀 พบลิงก์ทั้งหมด 3 รายการ กำลังเริ่มคิวดาวน์โหลด..."),
                QStringLiteral("🎥 ความละเอียด: Best (ดีที่สุดเท่าที่มี) | นามสกุลไฟล์: MKV"),
                separator,
                header(1, 3, QStringLiteral("https://a/1")),
                QStringLiteral("[download] 100%"),
                QStringLiteral("✅ คิวที่ 1 เสร็จสมบูรณ์!"),
                separator,
                header(2, 3, QStringLiteral("x")),
                QStringLiteral("❌ Error: ERROR: Unsupported URL: x\n"),
                QStringLiteral(
                    "⚠️ คิวที่ 2 สิ้นสุดด้วยข้อผิดพลาด (Exit Code: 1)"),
                *explain::forRun({explain::Tool::Downloader, 1, QStringLiteral("ERROR: Unsupported URL: x\n")}),
                separator,
                header(3, 3, QStringLiteral("https://a/1")),
                QStringLiteral("[generic] done"),
                QStringLiteral("✅ คิวที่ 3 เสร็จสมบูรณ์!"),
                separator,
                QStringLiteral("🎉 ดาวน์โหลดครบทั้ง 3 รายการเรียบร้อยแล้ว!"),
            }));
        QCOMPARE(f.fake.arguments(3),
                 ytd::ytdArguments(QStringLiteral("/home/u/Downloads"), QString(), ytd::bestQuality,
                                   QStringLiteral("MKV"), QStringLiteral("https://a/1")));
        QVERIFY(!f.state._isDownloading);
        QVERIFY(f.state._urlField.isEmpty());
        QCOMPARE(f.state._outputDirectory, std::optional<QString>(QStringLiteral("/home/u/Downloads")));
    }

    void errorChunksStayWholeAndProgressReplacesTheLastLineOfEitherStream()
    {
        Fixture f;
        f.fake.setScript(QStringLiteral("out [download] 10%\\n\nsleep 0.2\n"
                                        "err WARNING: slow [download] mirror\\n\nsleep 0.2\n"
                                        "out [download] 20%\\n\nsleep 0.2\n"
                                        "err   \nsleep 0.2\n"
                                        "out [info] x\\n[download] 30%\\n\nexit 0\n"));
        f.state._urlField = QStringLiteral("u");
        QCoro::waitFor(f.state._startDownload());
        QCOMPARE(f.log().mid(4, 4), (QStringList{
                                        QStringLiteral("[download] 10%"),
                                        QStringLiteral("[download] 20%"), // replaced the error line
                                        QStringLiteral("❌ Error:   "),
                                        QStringLiteral("[info] x"),
                                    }));
        QCOMPARE(f.log().at(8), QStringLiteral("[download] 30%"));
    }

    void aWarningChunkIsOneLineWithItsLineBreak()
    {
        Fixture f;
        f.fake.setScript(QStringLiteral("err WARNING: a\\n\nexit 0\n"));
        f.state._urlField = QStringLiteral("u");
        QCoro::waitFor(f.state._startDownload());
        QCOMPARE(f.log().at(4), QStringLiteral("❌ Error: WARNING: a\n"));
        QCOMPARE(f.log().at(5), QStringLiteral("✅ คิวที่ 1 เสร็จสมบูรณ์!"));
    }

    void proxyIsReadOnceAndChoicesAtEachItem()
    {
        Fixture f;
        f.fake.setScript(1, QStringLiteral("wait-file go\nexit 0\n"));
        f.state._urlField = QStringLiteral("https://a\nhttps://b");
        f.state._proxyField = QStringLiteral("  http://127.0.0.1:8080 \n");
        auto running = f.state._startDownload();
        QVERIFY(waitUntil([&] { return f.fake.callCount() == 1; }));
        f.state._proxyField = QStringLiteral("http://other:1");
        f.state._selectQuality(QStringLiteral("720p"));
        f.state._selectFormat(QStringLiteral("MP4"));
        f.state._urlField += QStringLiteral("\nhttps://typed-during-the-run");
        f.fake.release(QStringLiteral("go"));
        QVERIFY(waitUntil([&] { return running.isReady(); }));

        const QString proxy = QStringLiteral("http://127.0.0.1:8080");
        QCOMPARE(f.fake.callCount(), 2);
        QCOMPARE(f.fake.arguments(1), ytd::ytdArguments(QStringLiteral("/home/u/Downloads"), proxy, ytd::bestQuality,
                                                        QStringLiteral("MKV"), QStringLiteral("https://a")));
        QCOMPARE(f.fake.arguments(2),
                 ytd::ytdArguments(QStringLiteral("/home/u/Downloads"), proxy, QStringLiteral("720p"),
                                   QStringLiteral("MP4"), QStringLiteral("https://b")));
        QCOMPARE(f.log().at(1), QStringLiteral("🎥 ความละเอียด: Best (ดีที่สุดเท่าที่มี) | นามสกุลไฟล์: MKV"));
        QVERIFY(f.state._urlField.isEmpty());
        QCOMPARE(f.state._proxyField, QStringLiteral("http://other:1"));
    }

    void aSpacesOnlyProxyAddsNoProxy()
    {
        Fixture f;
        f.state._urlField = QStringLiteral("u");
        f.state._proxyField = QStringLiteral("   ");
        QCoro::waitFor(f.state._startDownload());
        QVERIFY(!f.fake.arguments(1).contains(QStringLiteral("--proxy")));
    }

    void aStartFailureAbandonsTheQueueWithoutASummary()
    {
        TestServices env([] { return QStringLiteral("/nonexistent-corvalo"); });
        YtdScreenState state(env.services);
        state._outputDirectory = QStringLiteral("/d");
        state._urlField = QStringLiteral("https://a\nhttps://b");
        QCoro::waitFor(state._startDownload());

        const QStringList log = state._logs->lines();
        QCOMPARE(log.size(), 6);
        QCOMPARE(log.at(3), header(1, 2, QStringLiteral("https://a")));
        QVERIFY(log.at(4).startsWith(QStringLiteral("❌ ไม่สามารถรันระบบได้: ")));
        QVERIFY(log.at(5).startsWith(QStringLiteral("💡 ไม่พบคำสั่ง docker")));
        QVERIFY(!state._isDownloading);
        QVERIFY(state._urlField.isEmpty());
        QCOMPARE(state._outputDirectory, std::optional<QString>(QStringLiteral("/d")));
    }

    void aLeftScreenStopsTheQueueAfterTheItemInFlight()
    {
        FakeDocker fake;
        TestServices env([&] { return fake.searchPath() + QStringLiteral(":/usr/bin:/bin"); });
        auto *state = new YtdScreenState(env.services);
        state->_outputDirectory = QStringLiteral("/d");
        state->_urlField = QStringLiteral("https://a\nhttps://b");
        fake.setScript(QStringLiteral("wait-file go\nout [download] 100%\\n\nerr late\\n\nexit 0\n"));
        auto running = state->_startDownload();
        QVERIFY(waitUntil([&] { return fake.callCount() == 1; }));
        delete state;
        fake.release(QStringLiteral("go"));
        QVERIFY(waitUntil([&] { return running.isReady(); }));
        QCOMPARE(fake.callCount(), 1);
        QCOMPARE(env.runner.runningCount(), 0);
        // The jobs list and the notice tell what the queue left undone.
        QCOMPARE(env.jobs.ended().size(), 1);
        const Job *job = env.jobs.ended().first();
        QCOMPARE(job->notRun(), 1);
        QCOMPARE(job->output(), std::optional<QString>(QStringLiteral("/d")));
        QCOMPARE(endedJobText(*job), job->summary() + u'\n' + Job::notRunLine(1));
        QCOMPARE(
            Job::notRunLine(1),
            QStringLiteral(
                "⏭️ ไม่ได้ทำอีก 1 รายการ (ออกจากหน้าจอก่อนถึงคิว)"));
    }
};

QTEST_MAIN(YtdScreenStateTest)
#include "ytd_screen_state_test.moc"
