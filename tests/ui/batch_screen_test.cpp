// The Auto Batch against the stand-in docker: the log of a run, the title folders and
// moves, the three failure forms, a failure never stopping the run, files that are never
// replaced, the video in flight when the screen is left, and the view.
#include "support/files.h"
#include "ui/release/announce_url_field.h"
#include "ui/screens/batch_screen.h"
#include "support/fake_docker.h"
#include "support/test_services.h"
#include "core/log/live_log.h"
#include "core/jobs/job.h"
#include "core/jobs/session_jobs.h"
#include "core/screens/main_layout_state.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <qcorotask.h>

using namespace corvalo;
using namespace corvalo::testing;

namespace {
const QString announce = QStringLiteral("https://t.example/announce.php?passkey=0123456789abcdef0123456789abcdef/");
const QString hyphens = QString(41, u'-');

QStringList turn(int i, int n, const QString &title, bool madeFolder)
{
    QStringList lines{hyphens, QStringLiteral("⏳ [%1/%2] กำลังจัดการเรื่อง: ").arg(i).arg(n) + title};
    if (madeFolder)
        lines << QStringLiteral("📁 สร้างโฟลเดอร์: ") + title + QStringLiteral(" สำเร็จ");
    lines
        << QStringLiteral("🚚 ย้ายไฟล์วิดีโอเข้าโฟลเดอร์เรียบร้อย")
        << QStringLiteral(
               "🖼️ กำลังดึงระบบและสร้าง Thumbnail (อาจใช้เวลา 1-2 นาทีในครั้งแรก)...");
    return lines;
}
QStringList tools(const QString &title)
{
    return {QStringLiteral("📦 กำลังสร้างไฟล์ .torrent..."), QStringLiteral("🎬 กำลังสุ่มดึงภาพ Poster..."),
            QStringLiteral("✅ เสร็จสิ้นเรื่อง: ") + title};
}
// The same with the media report step after the poster.
QStringList toolsWithReport(const QString &title)
{
    QStringList lines = tools(title);
    lines.insert(2, QStringLiteral("📄 กำลังสร้างรายงาน MediaInfo..."));
    return lines;
}
const QString started = QStringLiteral("🚀 เริ่มกระบวนการ Auto Batch Processing...");
const QStringList closing{hyphens, QStringLiteral("🎉 ประมวลผล Auto Batch เสร็จสมบูรณ์ทุกเรื่องแล้ว!")};

struct Fixture
{
    Fixture()
        : t([this] { return docker.searchPath() + QStringLiteral(":/usr/bin:/bin"); })
    {
        state = new BatchScreenState(t.services);
        state->announce()->setText(QStringLiteral(" ") + announce + QStringLiteral("\n"));
    }
    ~Fixture() { delete state; }
    QString video(const QString &name)
    {
        const QString path = t.folder.filePath(name);
        writeFile(path, name.toUtf8());
        return path;
    }
    QString at(const QString &relative) const { return t.folder.filePath(relative); }
    FakeDocker docker;
    TestServices t;
    QPointer<BatchScreenState> state;
};
} // namespace

class BatchScreenTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void twoVideosInFull()
    {
        Fixture f;
        f.state->_selectedFiles = {f.video(QStringLiteral("Movie A (2024).mkv")),
                                   f.video(QStringLiteral("หนัง ใหม่.mp4"))};
        QCoro::waitFor(f.state->_startBatchProcess());

        const QStringList expected = QStringList{started} + turn(1, 2, QStringLiteral("Movie A (2024)"), true)
                                     + tools(QStringLiteral("Movie A (2024)"))
                                     + turn(2, 2, QStringLiteral("หนัง ใหม่"), true) + tools(QStringLiteral("หนัง ใหม่"))
                                     + closing;
        QCOMPARE(f.state->_logs->lines(), expected);
        QCOMPARE(readFile(f.at(QStringLiteral("Movie A (2024)/Movie A (2024).mkv"))), QByteArray("Movie A (2024).mkv"));
        QCOMPARE(readFile(f.at(QStringLiteral("หนัง ใหม่/หนัง ใหม่.mp4"))), QByteArray("หนัง ใหม่.mp4"));
        QVERIFY(f.state->_selectedFiles.isEmpty());
        QVERIFY(!f.state->_isProcessing);
        QCOMPARE(f.t.preferences->textValue(PreferencesStore::savedAnnounceUrlKey), announce);

        QCOMPARE(f.docker.callCount(), 6);
        // The media report is off at first: its tool is not even looked for.
        QVERIFY(!f.state->_withMediaInfo);
        QCOMPARE(f.docker.imageCalls().filter(QStringLiteral("my-mediainfo")), QStringList());
        const QString mount = f.at(QStringLiteral("Movie A (2024)")) + QStringLiteral(":/data");
        QCOMPARE(f.docker.arguments(1),
                 (QStringList{"run", "--rm", "-v", mount, "kessaro/my-vcsi", "Movie A (2024).mkv", "-g", "4x4", "-w",
                              "1024", "-o", "Movie A (2024)_thumb.jpg"}));
        QCOMPARE(f.docker.arguments(2),
                 (QStringList{"run", "--rm", "-v", mount, "kessaro/my-mktorrent", "-p", "-l", "18", "-a", announce,
                              "-o", "Movie A (2024).torrent", "Movie A (2024).mkv"}));
        QCOMPARE(f.docker.arguments(3),
                 (QStringList{"run", "--rm", "-v", mount, "kessaro/my-ffmpeg", "ffmpeg", "-ss", "00:02:00", "-i",
                              "Movie A (2024).mkv", "-vframes", "1", "-q:v", "2", "Movie A (2024)_poster.jpg"}));
        QCOMPARE(f.docker.arguments(4).at(3), (f.at(QStringLiteral("หนัง ใหม่")) + QStringLiteral(":/data")));

        // A second run of the same visit keeps the earlier lines above its own.
        f.state->_selectedFiles = {f.video(QStringLiteral("Third.mkv"))};
        QCoro::waitFor(f.state->_startBatchProcess());
        QCOMPARE(f.state->_logs->lines().mid(0, expected.size()), expected);
        QCOMPARE(f.state->_logs->lines().mid(expected.size()),
                 (QStringList{started} + turn(1, 1, QStringLiteral("Third"), true) + tools(QStringLiteral("Third"))
                  + closing));
    }

    // With the automatic piece length on, each torrent's length follows its video's size
    // and the log says which it chose; a source string reaches every torrent trimmed.
    void theTorrentOptions()
    {
        Fixture f;
        f.state->_setAutoPieceSize(true);
        f.state->_setSource(QStringLiteral("  -ทดสอบ Source "));
        const QString small = f.video(QStringLiteral("Small.mkv"));
        const QString large = f.video(QStringLiteral("Large.mkv"));
        QFile sparse(large);
        QVERIFY(sparse.resize(64 * 1024 * 1024 + 1)); // a byte past 64 MiB: 64 KiB pieces
        f.state->_selectedFiles = {small, large};
        QCoro::waitFor(f.state->_startBatchProcess());

        QStringList smallTools = tools(QStringLiteral("Small"));
        smallTools.insert(1, QStringLiteral("📦 ขนาดชิ้น: 32 KiB (อัตโนมัติ ตามขนาดไฟล์ 9 B)"));
        QStringList largeTools = tools(QStringLiteral("Large"));
        largeTools.insert(1, QStringLiteral("📦 ขนาดชิ้น: 64 KiB (อัตโนมัติ ตามขนาดไฟล์ 64 MiB)"));
        QCOMPARE(f.state->_logs->lines(), QStringList{started} + turn(1, 2, QStringLiteral("Small"), true) + smallTools
                                              + turn(2, 2, QStringLiteral("Large"), true) + largeTools + closing);
        QCOMPARE(f.docker.arguments(2).mid(5), (QStringList{"-p", "-l", "15", "-a", announce, "-s", "-ทดสอบ Source",
                                                            "-o", "Small.torrent", "Small.mkv"}));
        QCOMPARE(f.docker.arguments(5).mid(5, 7),
                 (QStringList{"-p", "-l", "16", "-a", announce, "-s", "-ทดสอบ Source"}));
    }

    void toolFailuresCarryTheirStandardError_data()
    {
        // clang-format off
        QTest::addColumn<int>("failingCall");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<int>("toolLinesBefore");
        QTest::newRow("vcsi") << 1 << "Exception: VCSI Error: " << 0;
        QTest::newRow("mktorrent") << 2 << "Exception: MkTorrent Error: " << 1;
        QTest::newRow("ffmpeg") << 3 << "Exception: FFmpeg Error: " << 2;
        // clang-format on
    }
    void toolFailuresCarryTheirStandardError()
    {
        QFETCH(int, failingCall);
        QFETCH(QString, prefix);
        QFETCH(int, toolLinesBefore);
        Fixture f;
        f.state->_selectedFiles = {f.video(QStringLiteral("A.mkv")), f.video(QStringLiteral("B.mkv"))};
        f.docker.setScript(failingCall, QStringLiteral("out ignored output\\n\nerr line one\\nline two\\n\nexit 2\n"));
        QCoro::waitFor(f.state->_startBatchProcess());

        const QStringList expected = QStringList{started} + turn(1, 2, QStringLiteral("A"), true)
                                     + tools(QStringLiteral("A")).mid(0, toolLinesBefore)
                                     + QStringList{QStringLiteral("❌ เกิดข้อผิดพลาดกับเรื่อง A: ") + prefix
                                                   + QStringLiteral("line one\nline two\n")}
                                     + turn(2, 2, QStringLiteral("B"), true) + tools(QStringLiteral("B")) + closing;
        QCOMPARE(f.state->_logs->lines(), expected);
        QCOMPARE(f.docker.callCount(), failingCall + 3);
        QVERIFY(QFile::exists(f.at(QStringLiteral("A/A.mkv"))));
        QVERIFY(f.state->_selectedFiles.isEmpty());
    }

    void foldersAlreadyThereAndSharedTitles()
    {
        Fixture f;
        f.docker.setScript(QStringLiteral("make-output\n")); // each tool writes its output file
        QVERIFY(QDir(f.t.folder.path()).mkdir(QStringLiteral("Kept")));
        QVERIFY(QDir(f.t.folder.path()).mkpath(QStringLiteral("Own")));
        f.state->_selectedFiles = {f.video(QStringLiteral("Kept.mkv")), f.video(QStringLiteral("Movie.mkv")),
                                   f.video(QStringLiteral("Movie.mp4")), f.video(QStringLiteral("Own/Own.webm"))};
        QCoro::waitFor(f.state->_startBatchProcess());

        // Movie.mp4 joins Movie.mkv in the folder Movie, whose contact sheet it would replace:
        // its turn ends before any tool runs.
        const QStringList expected = QStringList{started} + turn(1, 4, QStringLiteral("Kept"), false)
                                     + tools(QStringLiteral("Kept")) + turn(2, 4, QStringLiteral("Movie"), true)
                                     + tools(QStringLiteral("Movie")) + turn(3, 4, QStringLiteral("Movie"), false)
                                     + QStringList{QStringLiteral(
                                         "❌ เกิดข้อผิดพลาดกับเรื่อง Movie: Cannot make \"Movie_thumb.jpg\": the folder "
                                         "already holds a file named \"Movie_thumb.jpg\"")}
                                     + turn(4, 4, QStringLiteral("Own"), true) + tools(QStringLiteral("Own")) + closing;
        QCOMPARE(f.state->_logs->lines(), expected);
        QCOMPARE(f.docker.callCount(), 9);
        QVERIFY(QFile::exists(f.at(QStringLiteral("Kept/Kept.mkv"))));
        QCOMPARE(readFile(f.at(QStringLiteral("Movie/Movie.mkv"))), QByteArray("Movie.mkv"));
        QCOMPARE(readFile(f.at(QStringLiteral("Movie/Movie.mp4"))), QByteArray("Movie.mp4"));
        QCOMPARE(readFile(f.at(QStringLiteral("Movie/Movie_thumb.jpg"))), QByteArray("output of call 4\n"));
        QCOMPARE(readFile(f.at(QStringLiteral("Movie/Movie.torrent"))), QByteArray("output of call 5\n"));
        QCOMPARE(readFile(f.at(QStringLiteral("Movie/Movie_poster.jpg"))), QByteArray("output of call 6\n"));
        QVERIFY(QFile::exists(f.at(QStringLiteral("Own/Own/Own.webm"))));
        QCOMPARE(readFile(f.at(QStringLiteral("Own/Own/Own_poster.jpg"))), QByteArray("output of call 9\n"));
    }

    // A file of a tool's output name already in the title folder ends the turn at that
    // tool's step, before its container runs; the file is kept as it was.
    void existingOutputsAreNeverReplaced_data()
    {
        // clang-format off
        QTest::addColumn<QString>("existing");
        QTest::addColumn<int>("toolLinesBefore");
        QTest::newRow("contact sheet") << "Kept_thumb.jpg" << 0;
        QTest::newRow("torrent") << "Kept.torrent" << 1;
        QTest::newRow("poster") << "Kept_poster.jpg" << 2;
        QTest::newRow("poster as a dangling link") << "Kept_poster.jpg -> gone.jpg" << 2;
        // clang-format on
    }
    void existingOutputsAreNeverReplaced()
    {
        QFETCH(QString, existing);
        QFETCH(int, toolLinesBefore);
        Fixture f;
        f.docker.setScript(QStringLiteral("make-output\n"));
        QVERIFY(QDir(f.t.folder.path()).mkdir(QStringLiteral("Kept")));
        const QStringList link = existing.split(QStringLiteral(" -> "));
        const QString name = link.first();
        const QString path = f.at(QStringLiteral("Kept/") + name);
        if (link.size() == 2)
            QVERIFY(QFile::link(link.last(), path));
        else
            writeFile(path, "mine");
        f.state->_selectedFiles = {f.video(QStringLiteral("Kept.mkv")), f.video(QStringLiteral("Next.mkv"))};
        QCoro::waitFor(f.state->_startBatchProcess());

        const QStringList expected =
            QStringList{started} + turn(1, 2, QStringLiteral("Kept"), false)
            + tools(QStringLiteral("Kept")).mid(0, toolLinesBefore)
            + QStringList{QStringLiteral("❌ เกิดข้อผิดพลาดกับเรื่อง Kept: Cannot make \"%1\": the folder already "
                                         "holds a file named \"%1\"")
                              .arg(name)}
            + turn(2, 2, QStringLiteral("Next"), true) + tools(QStringLiteral("Next")) + closing;
        QCOMPARE(f.state->_logs->lines(), expected);
        QCOMPARE(f.docker.callCount(), toolLinesBefore + 3);
        QCOMPARE(f.docker.arguments(toolLinesBefore + 1).at(4), QStringLiteral("kessaro/my-vcsi"));
        if (link.size() == 2) {
            QCOMPARE(QFileInfo(path).symLinkTarget(), f.at(QStringLiteral("Kept/gone.jpg")));
            QVERIFY(!QFile::exists(f.at(QStringLiteral("Kept/gone.jpg"))));
        } else {
            QCOMPARE(readFile(path), QByteArray("mine"));
        }
        QVERIFY(QFile::exists(f.at(QStringLiteral("Kept/Kept.mkv"))));
    }

    void videosThatCannotBePlaced()
    {
        Fixture f;
        // No extension: the video itself holds its title folder's path.
        const QString bare = f.video(QStringLiteral("movie"));
        // A file of the same name already waits in the title folder: it must survive.
        QVERIFY(QDir(f.t.folder.path()).mkdir(QStringLiteral("Clash")));
        writeFile(f.at(QStringLiteral("Clash/Clash.mkv")), "earlier");
        const QString clash = f.video(QStringLiteral("Clash.mkv"));
        const QString fine = f.video(QStringLiteral("Fine.mkv"));
        f.state->_selectedFiles = {bare, clash, fine};
        QCoro::waitFor(f.state->_startBatchProcess());

        const QStringList lines = f.state->_logs->lines();
        QCOMPARE(lines.size(), 1 + 3 + 3 + 8 + 2);
        QCOMPARE(lines.mid(1, 2), turn(1, 3, QStringLiteral("movie"), true).mid(0, 2));
        QVERIFY2(lines.at(3).startsWith(QStringLiteral("❌ เกิดข้อผิดพลาดกับเรื่อง movie: ")), qPrintable(lines.at(3)));
        QCOMPARE(lines.mid(4, 2), turn(2, 3, QStringLiteral("Clash"), false).mid(0, 2));
        QVERIFY2(lines.at(6).startsWith(QStringLiteral("❌ เกิดข้อผิดพลาดกับเรื่อง Clash: "))
                     && lines.at(6).contains(QStringLiteral("Clash.mkv")),
                 qPrintable(lines.at(6)));
        QCOMPARE(lines.mid(7), turn(3, 3, QStringLiteral("Fine"), true) + tools(QStringLiteral("Fine")) + closing);

        QCOMPARE(readFile(bare), QByteArray("movie"));
        QCOMPARE(readFile(clash), QByteArray("Clash.mkv"));
        QCOMPARE(readFile(f.at(QStringLiteral("Clash/Clash.mkv"))), QByteArray("earlier"));
        QCOMPARE(f.docker.callCount(), 3);
    }

    void dockerMissingForEveryVideo()
    {
        TestServices t([] { return QStringLiteral("/nonexistent-folder"); });
        BatchScreenState state(t.services);
        state.announce()->setText(announce);
        writeFile(t.folder.filePath(QStringLiteral("A.mkv")), "a");
        writeFile(t.folder.filePath(QStringLiteral("B.mkv")), "b");
        state._selectedFiles = {t.folder.filePath(QStringLiteral("A.mkv")), t.folder.filePath(QStringLiteral("B.mkv"))};
        QCoro::waitFor(state._startBatchProcess());
        const QStringList lines = state._logs->lines();
        // Each video: its six lines, the last the failure, then its explanation.
        QCOMPARE(lines.size(), 1 + 7 + 7 + 2);
        QVERIFY2(lines.at(6).startsWith(QStringLiteral("❌ เกิดข้อผิดพลาดกับเรื่อง A: ")) && lines.at(6).size() > 40,
                 qPrintable(lines.at(6)));
        QVERIFY(lines.at(7).startsWith(QStringLiteral("💡 ไม่พบคำสั่ง docker")));
        QVERIFY2(lines.at(13).startsWith(QStringLiteral("❌ เกิดข้อผิดพลาดกับเรื่อง B: ")), qPrintable(lines.at(13)));
        QVERIFY(lines.at(14).startsWith(QStringLiteral("💡 ไม่พบคำสั่ง docker")));
        QVERIFY(QFile::exists(t.folder.filePath(QStringLiteral("A/A.mkv"))));
        QVERIFY(QFile::exists(t.folder.filePath(QStringLiteral("B/B.mkv"))));
        QCOMPARE(lines.mid(15), closing);
    }

    // With the media report on, every video gets a fourth step after the poster, with a
    // line of its own: the report, written from the tool's output, names the video alone.
    // A report that fails ends the turn like a failed tool, with its explanation, and the
    // run goes on; a report that is already there is never replaced.
    void theMediaInfoStep()
    {
        Fixture f;
        f.state->_setWithMediaInfo(true);
        QVERIFY(QDir(f.t.folder.path()).mkdir(QStringLiteral("Kept")));
        writeFile(f.at(QStringLiteral("Kept/Kept_mediainfo.txt")), "mine");
        f.state->_selectedFiles = {f.video(QStringLiteral("-A: ก.mkv")), f.video(QStringLiteral("B.mkv")),
                                   f.video(QStringLiteral("Kept.mkv"))};
        f.docker.setScript(4, QStringLiteral(
                                  "out General\\nComplete name      : ./-A: ก.mkv\\nFormat     : Matroska\\n\n"));
        const QString unreadable = QStringLiteral(
            "mediainfo: B.mkv: MediaInfo recognises no media format in this file\n");
        f.docker.setScript(8, QStringLiteral("out General\\n\nerr %1\\n\nexit 1\n").arg(unreadable.trimmed()));
        QCoro::waitFor(f.state->_startBatchProcess());

        const QString a = QStringLiteral("-A: ก");
        const QString failedB = QStringLiteral("❌ เกิดข้อผิดพลาดกับเรื่อง B: Exception: MediaInfo Error: ") + unreadable;
        const QStringList expected = QStringList{started} + turn(1, 3, a, true) + toolsWithReport(a)
                                     + turn(2, 3, QStringLiteral("B"), true)
                                     + toolsWithReport(QStringLiteral("B")).mid(0, 3) + QStringList{failedB}
                                     + turn(3, 3, QStringLiteral("Kept"), false)
                                     + toolsWithReport(QStringLiteral("Kept")).mid(0, 3)
                                     + QStringList{QStringLiteral(
                                         "❌ เกิดข้อผิดพลาดกับเรื่อง Kept: Cannot make \"Kept_mediainfo.txt\": the folder "
                                         "already holds a file named \"Kept_mediainfo.txt\"")}
                                     + closing;
        // B's failure is explained on the line after it.
        QStringList lines = f.state->_logs->lines();
        const qsizetype explained = lines.indexOf(failedB) + 1;
        QVERIFY2(lines.value(explained).startsWith(QStringLiteral("💡 MediaInfo")), qPrintable(lines.join(u'\n')));
        lines.removeAt(explained);
        QCOMPARE(lines, expected);

        QCOMPARE(f.docker.callCount(), 11);
        QCOMPARE(f.docker.arguments(4),
                 (QStringList{"run", "--rm", "--mount", "type=bind,source=" + f.at(a) + ",target=/data",
                              "kessaro/my-mediainfo", "./-A: ก.mkv"}));
        QCOMPARE(readFile(f.at(QStringLiteral("-A: ก/-A: ก_mediainfo.txt"))),
                 QStringLiteral("General\nComplete name      : -A: ก.mkv\nFormat     : Matroska\n").toUtf8());
        QVERIFY(!QFileInfo::exists(f.at(QStringLiteral("B/B_mediainfo.txt"))));
        QCOMPARE(readFile(f.at(QStringLiteral("Kept/Kept_mediainfo.txt"))), QByteArray("mine"));
        QVERIFY(!f.docker.imageCalls().filter(QStringLiteral("my-mediainfo")).isEmpty());
    }

    // The bar counts the report as a step: after the first of two videos, half is done.
    void theMediaInfoStepCountsInTheProgress()
    {
        Fixture f;
        f.state->_setWithMediaInfo(true);
        f.docker.setScript(QStringLiteral("out Format : AVC\\n\n"));
        f.docker.setScript(5, QStringLiteral("wait-file go\n"));
        f.state->_selectedFiles = {f.video(QStringLiteral("A.mkv")), f.video(QStringLiteral("B.mkv"))};
        auto run = f.state->_startBatchProcess();
        QVERIFY(waitUntil([&] { return f.docker.callCount() == 5; }));
        QCOMPARE(f.t.jobs.running().size(), 1);
        QCOMPARE(f.t.jobs.running().first()->progress().percent, std::optional<double>(50.0));
        f.docker.release(QStringLiteral("go"));
        QCoro::waitFor(run);
        QCOMPARE(f.docker.callCount(), 8);
    }

    // The options are kept across restarts (a state made afresh reads them) and go with
    // the rest of the preferences at sign-out; the controls show them and set them. Both
    // checkboxes start off: 256 KB pieces unless asked for otherwise.
    void theOptionsAreRememberedUntilSignOut()
    {
        FakeDocker docker;
        TestServices t([&docker] { return docker.searchPath() + QStringLiteral(":/usr/bin:/bin"); });
        {
            BatchScreen screen(t.services);
            auto *mediaInfo = screen.findChild<QCheckBox *>(QStringLiteral("mediaInfoStepCheck"));
            auto *autoPieces = screen.findChild<QCheckBox *>(QStringLiteral("autoPieceSizeCheck"));
            auto *source = screen.findChild<QLineEdit *>(QStringLiteral("sourceEdit"));
            QVERIFY(mediaInfo && autoPieces && source);
            QVERIFY(!mediaInfo->isChecked() && !autoPieces->isChecked());
            QCOMPARE(autoPieces->text(), QStringLiteral("เลือกขนาดชิ้นตามขนาดไฟล์"));
            QVERIFY(source->text().isEmpty());
            for (QCheckBox *check : {mediaInfo, autoPieces}) {
                check->setFocus();
                QTest::keyClick(check, Qt::Key_Space);
            }
            QTest::keyClicks(source, QStringLiteral(" Tracker "));
            // Thai arrives as an input method's text.
            QInputMethodEvent thai;
            thai.setCommitString(QStringLiteral("ไทย "));
            QApplication::sendEvent(source, &thai);
            QVERIFY(screen.state()->_withMediaInfo && screen.state()->_autoPieceSize);
            QCOMPARE(screen.state()->_source, QStringLiteral(" Tracker ไทย "));
            QVERIFY(waitUntil([&] { return t.preferences->boolValue(PreferencesStore::batchMediaInfoKey) == true; }));
            QCOMPARE(t.preferences->boolValue(PreferencesStore::batchAutoPieceSizeKey), true);
            QCOMPARE(t.preferences->textValue(PreferencesStore::torrentSourceKey), QStringLiteral("Tracker ไทย"));
        }
        {
            BatchScreen screen(t.services);
            QVERIFY(screen.state()->_withMediaInfo && screen.state()->_autoPieceSize);
            QVERIFY(screen.findChild<QCheckBox *>(QStringLiteral("mediaInfoStepCheck"))->isChecked());
            QVERIFY(screen.findChild<QCheckBox *>(QStringLiteral("autoPieceSizeCheck"))->isChecked());
            QCOMPARE(screen.findChild<QLineEdit *>(QStringLiteral("sourceEdit"))->text(),
                     QStringLiteral("Tracker ไทย"));
        }
        MainLayoutState main(t.services, {});
        QCoro::waitFor(main._logout());
        BatchScreenState afterSignOut(t.services);
        QVERIFY(!afterSignOut._withMediaInfo);
        QVERIFY(!afterSignOut._autoPieceSize);
        QVERIFY(afterSignOut._source.isEmpty());
    }

    void blankAddressOrNothingChosen()
    {
        Fixture f;
        QCoro::waitFor(f.state->_startBatchProcess()); // nothing chosen: nothing at all
        QVERIFY(f.t.notices.shown.isEmpty());
        const QString video = f.video(QStringLiteral("A.mkv"));
        f.state->_selectedFiles = {video};
        f.state->announce()->setText(QStringLiteral("\u3000\n"));
        QCoro::waitFor(f.state->_startBatchProcess());
        QCOMPARE(f.t.notices.texts(), QStringList{BatchScreenState::noAnnounceText});
        QVERIFY(QFile::exists(video));
        QVERIFY(f.state->_logs->isEmpty());
        QCOMPARE(f.state->_selectedFiles, QStringList{video});
        QCOMPARE(f.t.preferences->textValue(PreferencesStore::savedAnnounceUrlKey), std::nullopt);
    }

    void viewFollowsTheRun()
    {
        FakeDocker docker;
        TestServices t([&docker] { return docker.searchPath() + QStringLiteral(":/usr/bin:/bin"); });
        BatchScreen screen(t.services);
        screen.resize(900, 700);
        screen.show();
        auto *start = screen.findChild<QPushButton *>(QStringLiteral("startBatchButton"));
        auto *pick = screen.findChild<QPushButton *>(QStringLiteral("pickFilesButton"));
        auto *count = screen.findChild<QLabel *>(QStringLiteral("countLabel"));
        auto *edit = screen.findChild<QLineEdit *>(QStringLiteral("announceUrlEdit"));
        auto *autoPieces = screen.findChild<QCheckBox *>(QStringLiteral("autoPieceSizeCheck"));
        auto *source = screen.findChild<QLineEdit *>(QStringLiteral("sourceEdit"));
        QVERIFY(start && pick && count && edit && autoPieces && source);
        QCOMPARE(edit->text(), t.services.settings.defaultAnnounceUrl);
        QCOMPARE(count->text(), QStringLiteral("ยังไม่ได้เลือกไฟล์"));
        QVERIFY(!start->isEnabled());

        QStringList videos;
        for (const QString &name : {QStringLiteral("A.mkv"), QStringLiteral("B.mkv"), QStringLiteral("C.mkv")}) {
            videos << t.folder.filePath(name);
            writeFile(videos.last(), "v");
        }
        t.panels.filesAnswers.enqueue(videos);
        pick->click();
        QVERIFY(waitUntil([&] { return start->isEnabled(); }));
        QCOMPARE(count->text(), QStringLiteral("เลือกไว้ 3 ไฟล์ เตรียมพร้อมลุย!"));
        QCOMPARE(screen.state()->_logs->lines(), QStringList{QStringLiteral("📂 เลือกไฟล์เตรียมประมวลผลทั้งหมด 3 เรื่อง")});
        QCOMPARE(t.panels.groupsAsked.last()->label, QStringLiteral("Video Files"));
        QCOMPARE(t.panels.groupsAsked.last()->extensions, (QStringList{"mkv", "mp4", "avi", "webm"}));

        // A cancelled panel keeps the choice.
        pick->click();
        QVERIFY(waitUntil([&] { return t.panels.groupsAsked.size() == 2; }));
        QCOMPARE(screen.state()->_selectedFiles, videos);

        docker.setScript(QStringLiteral("wait-file go\nexit 0\n"));
        start->click();
        QVERIFY(waitUntil([&] { return screen.state()->_isProcessing; }));
        QCOMPARE(start->text(), QStringLiteral("กำลังประมวลผล (กรุณารอสักครู่)..."));
        QVERIFY(!start->isEnabled());
        QVERIFY(!pick->isEnabled());
        QVERIFY(edit->isEnabled());
        // A run takes its options as they were when it began: only the source field, like
        // the address, may change meanwhile for the next run.
        QVERIFY(!autoPieces->isEnabled());
        QVERIFY(source->isEnabled());
        docker.release(QStringLiteral("go"));
        QVERIFY(waitUntil([&] { return !screen.state()->_isProcessing; }, 30000));
        QCOMPARE(count->text(), QStringLiteral("ยังไม่ได้เลือกไฟล์"));
        QVERIFY(!start->isEnabled());
        QVERIFY(pick->isEnabled());
        QVERIFY(autoPieces->isEnabled());
        QCOMPARE(start->text(), QStringLiteral("เริ่มการประมวลผล Auto Batch 🚀"));
    }

    // Leaving the screen (its state discarded) during a video's step: the video's remaining
    // steps still run, and no further video is touched. A failing step still ends the turn.
    // "ทำพร้อมกัน" at 2: the second video's sheet starts while the first's still runs; every
    // line of a video begins with its place; all end in their folders and the choice is
    // remembered. A stop then ends both videos in flight and starts no third.
    void twoVideosAtOnce()
    {
        Fixture f;
        f.state->_setConcurrency(2);
        QCOMPARE(f.t.preferences->textValue(PreferencesStore::batchConcurrencyKey), QStringLiteral("2"));
        f.state->_setConcurrency(9);
        QCOMPARE(f.state->_concurrency, BatchScreenState::maxConcurrency);
        f.state->_setConcurrency(2);
        f.state->_selectedFiles = {f.video(QStringLiteral("A.mkv")), f.video(QStringLiteral("B.mkv")),
                                   f.video(QStringLiteral("C.mkv"))};
        f.docker.setScript(1, QStringLiteral("wait-file go\nexit 0\n"));
        auto run = f.state->_startBatchProcess();
        QVERIFY(waitUntil([&] { return f.docker.arguments(2).size() > 5; }));
        // The second sheet starts while the first still runs (either may come first).
        QStringList sheets{f.docker.arguments(1).value(5), f.docker.arguments(2).value(5)};
        sheets.sort();
        QCOMPARE(sheets, (QStringList{QStringLiteral("A.mkv"), QStringLiteral("B.mkv")}));
        f.docker.release(QStringLiteral("go"));
        QVERIFY(waitUntil([&] { return run.isReady(); }));
        QCOMPARE(f.docker.callCount(), 9);
        for (const QString &title : {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")})
            QVERIFY(QFileInfo::exists(f.at(title + u'/' + title + QStringLiteral(".mkv"))));
        const QStringList lines = f.state->_logs->lines();
        QCOMPARE(lines.first(), started);
        QCOMPARE(lines.mid(lines.size() - 2), closing);
        const QStringList itemLines = lines.mid(1, lines.size() - 3);
        QCOMPARE(itemLines.size(), 3 * 7); // the start, the folder, the move, three tools, the end
        for (const QString &line : itemLines)
            QVERIFY2(QRegularExpression(QStringLiteral("^\\[[123]/3\\] ")).match(line).hasMatch(), qPrintable(line));
        QVERIFY(itemLines.contains(QStringLiteral("[3/3] ✅ เสร็จสิ้นเรื่อง: C")));

        // A stop with two in flight.
        Fixture g;
        g.state->_setConcurrency(2);
        g.state->_selectedFiles = {g.video(QStringLiteral("A.mkv")), g.video(QStringLiteral("B.mkv")),
                                   g.video(QStringLiteral("C.mkv"))};
        g.docker.setScript(QStringLiteral("wait-file never\nexit 0\n"));
        auto stopped = g.state->_startBatchProcess();
        QVERIFY(waitUntil([&] { return g.docker.callCount() == 2; }));
        g.t.jobs.running().first()->stop();
        QVERIFY(waitUntil([&] { return stopped.isReady(); }, 30000));
        for (int call = 1; call <= g.docker.callCount(); ++call)
            QVERIFY(!g.docker.rawArguments(call).contains(QStringLiteral("C.mkv")));
        QCOMPARE(g.state->_selectedFiles, QStringList{g.at(QStringLiteral("C.mkv"))});
        QCOMPARE(g.t.jobs.ended().first()->ending()->outcome, JobOutcome::Stopped);
    }

    void leavingFinishesTheVideoInFlight_data()
    {
        // clang-format off
        QTest::addColumn<int>("leftDuringCall");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<int>("calls");
        QTest::newRow("contact sheet") << 1 << 0 << 3;
        QTest::newRow("torrent") << 2 << 0 << 3;
        QTest::newRow("poster") << 3 << 0 << 3;
        QTest::newRow("failing contact sheet") << 1 << 1 << 1;
        // clang-format on
    }
    void leavingFinishesTheVideoInFlight()
    {
        QFETCH(int, leftDuringCall);
        QFETCH(int, exitCode);
        QFETCH(int, calls);
        Fixture f;
        const QString a = f.video(QStringLiteral("A.mkv"));
        const QString b = f.video(QStringLiteral("B.mkv"));
        f.state->_selectedFiles = {a, b};
        f.docker.setScript(leftDuringCall, QStringLiteral("wait-file go\nexit %1\n").arg(exitCode));
        auto job = f.state->_startBatchProcess();
        QVERIFY(waitUntil([&] { return f.docker.callCount() == leftDuringCall; }));
        delete f.state;
        f.docker.release(QStringLiteral("go"));
        QCoro::waitFor(job);
        QVERIFY(waitUntil([&] { return f.t.runner.runningCount() == 0; }));

        QCOMPARE(f.docker.callCount(), calls);
        const QString mount = f.at(QStringLiteral("A")) + QStringLiteral(":/data");
        const QStringList images{QStringLiteral("kessaro/my-vcsi"), QStringLiteral("kessaro/my-mktorrent"),
                                 QStringLiteral("kessaro/my-ffmpeg")};
        for (int call = 1; call <= calls; ++call) {
            QCOMPARE(f.docker.arguments(call).at(3), mount);
            QCOMPARE(f.docker.arguments(call).at(4), images.at(call - 1));
        }
        QVERIFY(QFile::exists(f.at(QStringLiteral("A/A.mkv"))));
        QCOMPARE(readFile(b), QByteArray("B.mkv"));
        QVERIFY(!QFileInfo::exists(f.at(QStringLiteral("B"))));
        // B was never reached: the job says so.
        QCOMPARE(f.t.jobs.ended().size(), 1);
        QCOMPARE(f.t.jobs.ended().first()->notRun(), 1);
    }
};

QTEST_MAIN(BatchScreenTest)
#include "batch_screen_test.moc"
