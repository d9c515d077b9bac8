// Fetching a tool's image: the readers of both clients' pull output (recorded in
// tests/data/) as tables, and the fetch as a step of a job against the stand-in docker:
// its line and progress, once per image, its failures and its stop.

#include "core/jobs/image_fetch.h"
#include "core/jobs/job.h"
#include "core/log/live_log.h"
#include "core/screens/converter_screen_state.h"
#include "core/screens/thumbnail_screen_state.h"
#include "support/fake_docker.h"
#include "support/test_services.h"

#include <QFile>
#include <QTest>

using namespace corvalo;
using namespace corvalo::testing;
using fetch::Problem;

Q_DECLARE_METATYPE(fetch::Problem)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

QByteArray recorded(const QString &name)
{
    QFile file(QStringLiteral(CORVALO_SOURCE_DIR "/tests/data/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing recording %s", qPrintable(name));
    return file.readAll();
}

// The percentages of every reading, -1 for busy.
QList<double> percents(const QString &output, qsizetype chunkSize)
{
    fetch::PullReader reader;
    QList<double> seen;
    for (qsizetype i = 0; i < output.size(); i += chunkSize) {
        // Within one chunk only the newest reading comes out; one line at a time shows all.
        if (const std::optional<progress::Reading> reading = reader.feed(QStringView(output).mid(i, chunkSize)))
            seen.append(reading->percent.value_or(-1));
    }
    return seen;
}

struct Fixture
{
    FakeDocker fake;
    TestServices env{[this] { return fake.searchPath() + QStringLiteral(":/usr/bin:/bin"); }};
};

} // namespace

class ImageFetchTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void imageOfARun_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<std::optional<QString>>("image");
        const std::optional<QString> none;
        const auto ffmpeg = std::optional<QString>(QStringLiteral("kessaro/my-ffmpeg"));
        QTest::newRow("plain") << QStringList{"run", "--rm", "-v", "/a:/data", "kessaro/my-ffmpeg", "ffmpeg", "-i"}
                               << ffmpeg;
        QTest::newRow("named, user, working folder") << QStringList{"run",
                                                                    "--name",
                                                                    "corvalo-1",
                                                                    "--user",
                                                                    "1000:1000",
                                                                    "-e",
                                                                    "HOME=/tmp",
                                                                    "--rm",
                                                                    "--mount",
                                                                    "type=bind,source=/a:b,target=/data",
                                                                    "-w",
                                                                    "/data",
                                                                    "kessaro/my-ffmpeg",
                                                                    "-x"}
                                                     << ffmpeg;
        QTest::newRow("option=value") << QStringList{"run", "--name=x", "--rm", "kessaro/my-ffmpeg"} << ffmpeg;
        QTest::newRow("after --") << QStringList{"run", "--rm", "--", "kessaro/my-ffmpeg", "-v"} << ffmpeg;
        QTest::newRow("a folder named like an image is a value")
            << QStringList{"run", "-v", "kessaro/x:/data", "kessaro/my-ytdlp"}
            << std::optional<QString>(QStringLiteral("kessaro/my-ytdlp"));
        QTest::newRow("no image") << QStringList{"run", "--rm", "-v", "/a:/data"} << none;
        QTest::newRow("not a run") << QStringList{"pull", "kessaro/my-ffmpeg"} << none;
        QTest::newRow("engine info") << QStringList{"info"} << none;
        QTest::newRow("empty") << QStringList{} << none;
    }
    void imageOfARun()
    {
        QFETCH(QStringList, arguments);
        QFETCH(std::optional<QString>, image);
        QCOMPARE(fetch::imageOfRun(arguments), image);
    }

    void fullReferences_data()
    {
        QTest::addColumn<QString>("image");
        QTest::addColumn<QString>("reference");
        QTest::newRow("public") << "kessaro/my-ffmpeg"
                                << "docker.io/kessaro/my-ffmpeg:latest";
        QTest::newRow("tagged") << "kessaro/my-ffmpeg:6"
                                << "docker.io/kessaro/my-ffmpeg:6";
        QTest::newRow("one part") << "debian"
                                  << "docker.io/library/debian:latest";
        QTest::newRow("digest") << "kessaro/x@sha256:ab"
                                << "docker.io/kessaro/x@sha256:ab";
        QTest::newRow("registry with port") << "127.0.0.1:5000/kessaro/x"
                                            << "127.0.0.1:5000/kessaro/x:latest";
        QTest::newRow("localhost") << "localhost/x:1"
                                   << "localhost/x:1";
        QTest::newRow("already full") << "docker.io/kessaro/x:latest"
                                      << "docker.io/kessaro/x:latest";
    }
    void fullReferences()
    {
        QFETCH(QString, image);
        QFETCH(QString, reference);
        QCOMPARE(fetch::reference(image), reference);
    }

    void presence()
    {
        using fetch::Presence;
        QCOMPARE(fetch::presenceOf(0, {}), Presence::Present);
        // Both clients, as recorded for an image that is not there.
        QCOMPARE(fetch::presenceOf(1, QStringLiteral("Error: No such image: 127.0.0.1:5917/kessaro/x:latest\n")),
                 Presence::Absent);
        QCOMPARE(fetch::presenceOf(125, QStringLiteral("Error: inspecting object: kessaro/x: image not known\n")),
                 Presence::Absent);
        // An engine that is not answering says nothing of the image.
        QCOMPARE(fetch::presenceOf(1, QStringLiteral("Cannot connect to the Docker daemon at unix:///x.sock. Is the "
                                                     "docker daemon running?\n")),
                 Presence::Unknown);
    }

    void pullProgressFromRecordings_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QList<double>>("lineByLine");
        // Docker: three layers named, then downloaded, then complete one by one.
        QTest::newRow("docker") << "docker_pull_stdout.txt"
                                << QList<double>{0, 0, 0, 0, 0, 0, 0, 0, 0, 100.0 / 3, 200.0 / 3, 100};
        // Docker, nothing to fetch: no layer lines, no reading.
        QTest::newRow("docker, current") << "docker_pull_current_stdout.txt" << QList<double>{};
        // Podman: busy while the layers are copied, complete at the config.
        QTest::newRow("podman") << "podman_pull_stderr.txt" << QList<double>{-1, -1, -1, 100};
    }
    void pullProgressFromRecordings()
    {
        QFETCH(QString, file);
        QFETCH(QList<double>, lineByLine);
        const QString output = QString::fromUtf8(recorded(file));
        // One line at a time: every reading (a character at a time gives the same).
        QList<double> seen;
        fetch::PullReader reader;
        for (const QString &line : output.split(u'\n'))
            if (const std::optional<progress::Reading> reading = reader.feed(line + u'\n'))
                seen.append(reading->percent.value_or(-1));
        QCOMPARE(seen.size(), lineByLine.size());
        for (qsizetype i = 0; i < seen.size(); ++i)
            QVERIFY2(qAbs(seen.at(i) - lineByLine.at(i)) < 1e-9, qPrintable(QString::number(i)));
        QCOMPARE(percents(output, 1), lineByLine);
        // However the output is cut, the newest reading is the same.
        for (const qsizetype size : {2, 7, 64, 100000}) {
            const QList<double> cut = percents(output, size);
            QCOMPARE(cut.isEmpty(), lineByLine.isEmpty());
            if (!cut.isEmpty())
                QCOMPARE(cut.last(), lineByLine.last());
        }
    }

    void pullLinesOfOtherForms()
    {
        fetch::PullReader docker;
        QCOMPARE(docker.feed(u"aaaaaaaaaaaa: Already exists\nbbbbbbbbbbbb: Pulling fs layer\n"),
                 std::optional(progress::Reading{50.0, std::nullopt}));
        QCOMPARE(docker.feed(u"Digest: sha256:0123\nStatus: Downloaded newer image for x\n"), std::nullopt);
        // Not a layer: the ID is no twelve hex digits.
        QCOMPARE(docker.feed(u"Error: something: else\nlatest: Pulling from x\n"), std::nullopt);

        fetch::PullReader podman;
        QCOMPARE(podman.feed(u"Copying blob 0a1b skipped: already exists\nCopying blob 2c3d\n"),
                 std::optional(progress::Reading{50.0, std::nullopt}));
        QCOMPARE(podman.feed(u"Copying blob 2c3d done\n"), std::optional(progress::Reading{100.0, std::nullopt}));
        // A line too long to be a pull's is dropped whole, across chunks.
        fetch::PullReader longLine;
        QCOMPARE(longLine.feed(QString(5000, u'x')), std::nullopt);
        QCOMPARE(longLine.feed(u" 0123456789ab: Pull complete\n"), std::nullopt);
    }

    void failures_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<Problem>("problem");
        QTest::addColumn<QString>("lastLine");
        const auto file = [](const char *name) { return QString::fromUtf8(recorded(QString::fromLatin1(name))); };
        QTest::newRow("docker, registry down")
            << file("docker_pull_unreachable_stderr.txt") << Problem::NoConnection
            << "Error response from daemon: Get \"http://127.0.0.1:5918/v2/\": dial tcp 127.0.0.1:5918: connect: "
               "connection refused";
        QTest::newRow("podman, registry down (after its retries)")
            << file("podman_pull_unreachable_stderr.txt") << Problem::NoConnection
            << "Error: initializing source docker://127.0.0.1:5918/kessaro/nothere:latest: pinging container "
               "registry 127.0.0.1:5918: Get \"http://127.0.0.1:5918/v2/\": dial tcp 127.0.0.1:5918: connect: "
               "connection refused";
        QTest::newRow("docker, not there")
            << file("docker_pull_not_found_stderr.txt") << Problem::NotFound
            << "Error response from daemon: manifest for 127.0.0.1:5917/kessaro/nothere:latest not found: manifest "
               "unknown: manifest unknown";
        QTest::newRow("podman, not there")
            << file("podman_pull_not_found_stderr.txt") << Problem::NotFound
            << "Error: initializing source docker://127.0.0.1:5917/kessaro/nothere:latest: reading manifest latest "
               "in 127.0.0.1:5917/kessaro/nothere: manifest unknown: manifest unknown";
        QTest::newRow("docker, refused")
            << file("docker_pull_denied_stderr.txt") << Problem::Denied
            << "Error response from daemon: Head \"http://127.0.0.1:5919/v2/kessaro/fetchrec-multi/manifests/"
               "latest\": no basic auth credentials";
        QTest::newRow("podman, refused")
            << file("podman_pull_denied_stderr.txt") << Problem::Denied
            << "Error: initializing source docker://127.0.0.1:5919/kessaro/fetchrec-multi:latest: reading manifest "
               "latest in 127.0.0.1:5919/kessaro/fetchrec-multi: unauthorized: authentication required";
        QTest::newRow("public registry, no such name")
            << "Error response from daemon: pull access denied for kessaro/x, repository does not exist or may "
               "require 'docker login'\n"
            << Problem::NotFound
            << "Error response from daemon: pull access denied for kessaro/x, repository does not exist or may "
               "require 'docker login'";
        QTest::newRow("no name service")
            << "Error response from daemon: Get \"https://registry-1.docker.io/v2/\": dial tcp: lookup "
               "registry-1.docker.io: no such host\n"
            << Problem::NoConnection
            << "Error response from daemon: Get \"https://registry-1.docker.io/v2/\": dial tcp: lookup "
               "registry-1.docker.io: no such host";
        QTest::newRow("disk full") << "Copying blob 0a\r\nError: writing blob: no space left on device\r\n\r\n"
                                   << Problem::Other << "Error: writing blob: no space left on device";
        QTest::newRow("only warnings") << "time=\"x\" level=warning msg=\"a\"\n"
                                       << Problem::Other << "time=\"x\" level=warning msg=\"a\"";
        QTest::newRow("nothing") << "" << Problem::Other << "";
    }
    void failures()
    {
        QFETCH(QString, output);
        QFETCH(Problem, problem);
        QFETCH(QString, lastLine);
        QCOMPARE(fetch::lastLineOf(output), lastLine);
        QCOMPARE(fetch::problemOf(lastLine), problem);
    }

    void failureTexts()
    {
        const QString image = QStringLiteral("kessaro/my-ffmpeg");
        QCOMPARE(fetch::failureText(image, Problem::NoConnection, QStringLiteral("Error: x")),
                 QStringLiteral("ดาวน์โหลดเครื่องมือ kessaro/my-ffmpeg ไม่ได้: "
                                "เชื่อมต่อรีจิสทรีไม่ได้ (ไม่มีการเชื่อมต่อ) — Error: x"));
        QCOMPARE(fetch::failureText(image, Problem::NotFound, QStringLiteral("e")),
                 QStringLiteral("ดาวน์โหลดเครื่องมือ kessaro/my-ffmpeg ไม่ได้: ไม่พบเครื่องมือนี้ในรีจิสทรี — e"));
        QCOMPARE(fetch::failureText(image, Problem::Denied, QStringLiteral("e")),
                 QStringLiteral("ดาวน์โหลดเครื่องมือ kessaro/my-ffmpeg ไม่ได้: รีจิสทรีไม่อนุญาตให้เข้าถึง — e"));
        QCOMPARE(fetch::failureText(image, Problem::Other, QString()),
                 QStringLiteral("ดาวน์โหลดเครื่องมือ kessaro/my-ffmpeg ไม่ได้"));
    }

    void inspectAnswers()
    {
        const fetch::ImageFacts labelled{QStringLiteral(
                                             "0eff5d0f7feb5c27294f90f474b24a6badd5b11928446f933e779fe563798882"),
                                         QString(), QStringLiteral("1.0 (2026-12-16)")};
        for (const char *name : {"docker_image_inspect.json", "podman_image_inspect.json"}) {
            const std::optional<fetch::ImageFacts> facts = fetch::parseInspect(recorded(QString::fromLatin1(name)));
            QVERIFY2(facts, name);
            QCOMPARE(facts->id.right(64), labelled.id);
            QCOMPARE(facts->version, labelled.version);
            QVERIFY(facts->created.startsWith(QStringLiteral("2026-12-16T")));
        }
        QCOMPARE(fetch::parseInspect("[]"), std::nullopt);
        QCOMPARE(fetch::parseInspect("not json"), std::nullopt);
        QCOMPARE(fetch::parseInspect(R"([{"Id":"sha256:1","Config":{"Labels":null}}])"),
                 std::optional(fetch::ImageFacts{QStringLiteral("sha256:1"), QString(), QString()}));
        QCOMPARE(fetch::createdText(QStringLiteral("2026-12-16T18:32:43.942725358Z")),
                 QStringLiteral("2026-12-16 18:32"));
        QCOMPARE(fetch::createdText(QStringLiteral("2026-12-16T20:32:43+02:00")), QStringLiteral("2026-12-16 18:32"));
        QCOMPARE(fetch::createdText(QStringLiteral("yesterday")), QStringLiteral("yesterday"));
    }

    // A converter job on an image the engine does not have: the fetch's line, its
    // progress, then the run; the next job checks nothing.
    void aJobFetchesAMissingImageOnce()
    {
        Fixture f;
        f.fake.setAbsent({QStringLiteral("kessaro/my-ffmpeg")});
        f.fake.setScript(QStringLiteral("exit 0\n"));
        // Docker's lines, each layer's end apart from the others.
        f.fake.setPullScript(QStringLiteral("out 0123456789ab: Pulling fs layer\\n123456789abc: Pulling fs layer\\n\n"
                                            "wait-file one\nout 0123456789ab: Pull complete\\n\n"
                                            "wait-file two\nout 123456789abc: Pull complete\\n\nexit 0\n"));
        ConverterScreenState state(f.env.services);
        state._selectedFilePath = QStringLiteral("/media/clip.mkv");
        QList<JobProgress> bars;
        connect(&state, &ScreenState::changed, &state, [&] {
            if (bars.isEmpty() || bars.last() != state._progress)
                bars.append(state._progress);
        });
        auto job = state._startConversion();
        QVERIFY(waitUntil([&] { return state._progress.percent == 0.0; }));
        f.fake.release(QStringLiteral("one"));
        QVERIFY(waitUntil([&] { return state._progress.percent == 50.0; }));
        f.fake.release(QStringLiteral("two"));
        QCoro::waitFor(std::move(job));
        const QStringList log = state._logs->lines();
        const QString line = QStringLiteral(
            "⬇️ กำลังดาวน์โหลดเครื่องมือ kessaro/my-ffmpeg (ครั้งแรกเท่านั้น)…");
        QCOMPARE(log.count(line), 1);
        QVERIFY(log.indexOf(line) < log.indexOf(ConverterScreenState::successLine));
        QCOMPARE(f.fake.imageCalls(), (QStringList{"image inspect --format {{.Id}} kessaro/my-ffmpeg",
                                                   "pull docker.io/kessaro/my-ffmpeg:latest"}));
        QCOMPARE(f.fake.callCount(), 1);
        // The bar followed the layers: none done, one of two, both.
        QVERIFY(bars.contains(JobProgress{0.0, std::nullopt, {}}));
        QVERIFY(bars.contains(JobProgress{50.0, std::nullopt, {}}));
        QVERIFY(bars.contains(JobProgress{100.0, std::nullopt, {}}));

        QCoro::waitFor(state._startConversion());
        QCOMPARE(f.fake.imageCalls().size(), 2);
        QVERIFY(!state._logs->lines().contains(line));
        QCOMPARE(f.fake.callCount(), 2);
    }

    void aFailedFetchEndsTheJobWithItsReason()
    {
        Fixture f;
        f.fake.setAbsent({QStringLiteral("kessaro/my-ffmpeg")});
        f.fake.setPullScript(QString::fromUtf8(
            "out Using default tag: latest\\n\nerr Error response from daemon: Get \"http://127.0.0.1:1/v2/\": dial "
            "tcp 127.0.0.1:1: connect: connection refused\\n\nexit 1\n"));
        ConverterScreenState state(f.env.services);
        state._selectedFilePath = QStringLiteral("/media/clip.mkv");
        QCoro::waitFor(state._startConversion());
        QCOMPARE(f.fake.callCount(), 0);
        const QString last = state._logs->last();
        QVERIFY2(last.endsWith(QStringLiteral("ดาวน์โหลดเครื่องมือ kessaro/my-ffmpeg ไม่ได้: "
                                              "เชื่อมต่อรีจิสทรีไม่ได้ (ไม่มีการเชื่อมต่อ) — Error response from "
                                              "daemon: Get \"http://127.0.0.1:1/v2/\": dial tcp 127.0.0.1:1: "
                                              "connect: connection refused")),
                 qPrintable(last));
        QVERIFY(!last.contains(QStringLiteral("Exit Code")));
        QVERIFY(!state._isConverting);
        // Not there still: the next job tries again.
        QCoro::waitFor(state._startConversion());
        QCOMPARE(f.fake.imageCalls().size(), 4);
    }

    // The contact-sheet screen shows the fetch as its status text, then goes on.
    void aStatusScreenShowsTheFetch()
    {
        Fixture f;
        f.fake.setAbsent({QStringLiteral("kessaro/my-vcsi")});
        f.fake.setPullScript(QStringLiteral("wait-file go\nexit 0\n"));
        ThumbnailScreenState state(f.env.services);
        state._selectedFilePath = QStringLiteral("/media/clip.mkv");
        auto job = state._generateThumbnail();
        const QString line = QStringLiteral(
            "⬇️ กำลังดาวน์โหลดเครื่องมือ kessaro/my-vcsi (ครั้งแรกเท่านั้น)…");
        QVERIFY(waitUntil([&] { return state._statusMessage == line; }));
        QCOMPARE(state._progress, JobProgress{});
        f.fake.release(QStringLiteral("go"));
        QCoro::waitFor(std::move(job));
        QVERIFY(state._statusMessage.startsWith(QStringLiteral("สร้างเสร็จสมบูรณ์!")));
        QCOMPARE(f.fake.callCount(), 1);
    }

    void aStopDuringTheFetchEndsItAndRunsNothing()
    {
        Fixture f;
        f.fake.setAbsent({QStringLiteral("kessaro/my-ffmpeg")});
        f.fake.setPullScript(QStringLiteral("out 0123456789ab: Pulling fs layer\\n\nwait-file never\nexit 0\n"));
        ConverterScreenState state(f.env.services);
        state._selectedFilePath = QStringLiteral("/media/clip.mkv");
        auto job = state._startConversion();
        QVERIFY(waitUntil([&] { return state._progress.percent == 0.0; }));
        state._stop();
        QCoro::waitFor(std::move(job));
        QCOMPARE(state._logs->last(), JobScreenState::stoppedLine);
        QCOMPARE(f.fake.callCount(), 0);
        QCOMPARE(f.env.runner.runningCount(), 0);
        QVERIFY(f.env.jobs.running().isEmpty());
    }

    // While the tools are updated the runner refuses new jobs: a notice, nothing started.
    void aRunnerThatRefusesJobsStartsNone()
    {
        Fixture f;
        ConverterScreenState state(f.env.services);
        state._selectedFilePath = QStringLiteral("/media/clip.mkv");
        f.env.jobs.refuse(SessionJobs::Refusal::ToolsUpdating, QStringLiteral("busy"));
        QCoro::waitFor(state._startConversion());
        QCOMPARE(f.env.notices.texts(), QStringList{QStringLiteral("busy")});
        QVERIFY(state._logs->lines().isEmpty());
        QVERIFY(!state._isConverting);
        QVERIFY(f.fake.imageCalls().isEmpty());
        QCOMPARE(f.fake.callCount(), 0);
    }
};

QTEST_GUILESS_MAIN(ImageFetchTest)
#include "image_fetch_test.moc"
