// The Auto Batch against the real engine: three videos, one of which no tool can read,
// leave two complete title folders and one failure line; nothing is ever overwritten.
#include "release/announce_url_field.h"
#include "screens/batch_screen.h"
#include "support/bencode.h"
#include "support/real_engine.h"
#include "support/test_services.h"
#include "tools/live_log.h"
#include "tools/tool_arguments.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <qcorotask.h>

using namespace corvalo;
using namespace corvalo::testing;

namespace {
const QString announce = QStringLiteral("https://tracker.example.org/announce.php?passkey=fedcba9876543210fedcba9876543210/");

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
bool isJpeg(const QString &path)
{
    return readFile(path).startsWith("\xFF\xD8\xFF");
}
} // namespace

class BatchE2eTest : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir{QDir::tempPath() + QStringLiteral("/งาน ทดสอบ batch-XXXXXX")};
    QByteArray m_clip;

    QString place(const QString &name, const QByteArray &content)
    {
        QFile file(m_dir.filePath(name));
        if (file.open(QIODevice::WriteOnly))
            file.write(content);
        return file.fileName();
    }

private Q_SLOTS:
    void initTestCase()
    {
        CORVALO_REQUIRE_ENGINE((QStringList{tools::ffmpegImage, tools::vcsiImage, tools::mktorrentImage}));
        QVERIFY(m_dir.isValid());
        // A small clip longer than two minutes: the poster is taken at 00:02:00.
        QTemporaryDir source;
        QStringList arguments{QStringLiteral("run"), QStringLiteral("--rm")};
        arguments += tools::mountArguments(source.path(), QStringLiteral("/data"));
        arguments += QStringLiteral("kessaro/my-ffmpeg ffmpeg -v error -f lavfi -i testsrc=size=128x72:rate=5 -t 130 "
                                    "-c:v libx264 -preset ultrafast clip.mkv")
                         .split(u' ');
        QByteArray output;
        QVERIFY2(runDocker(arguments, &output) == 0, output.constData());
        m_clip = readFile(source.filePath(QStringLiteral("clip.mkv")));
        QVERIFY(!m_clip.isEmpty());
    }

    void threeVideosOneUnreadable()
    {
        // A folder of the first title is there already, with a file of the user's in it.
        QVERIFY(QDir(m_dir.path()).mkdir(QStringLiteral("Movie A (2024)")));
        const QString notes = place(QStringLiteral("Movie A (2024)/notes.txt"), "mine");
        const QStringList videos{place(QStringLiteral("Movie A (2024).mkv"), m_clip),
                                 place(QStringLiteral("Broken.mkv"), QByteArray(64 * 1024, 'x')),
                                 place(QStringLiteral("Show: Part 1.mkv"), m_clip)};

        TestServices env;
        BatchScreenState state(env.services);
        state.announce()->setText(announce);
        state._selectedFiles = videos;
        QCoro::waitFor(state._startBatchProcess());

        const QStringList log = state._logs->lines();
        const QString all = log.join(u'\n');
        QCOMPARE(log.last(), QStringLiteral("🎉 ประมวลผล Auto Batch เสร็จสมบูรณ์ทุกเรื่องแล้ว!"));
        QVERIFY2(log.filter(QStringLiteral("❌")).size() == 1, qPrintable(log.filter(QStringLiteral("❌")).join(u'\n').right(900)));
        QVERIFY2(log.filter(QStringLiteral("❌")).first().startsWith(QStringLiteral("❌ เกิดข้อผิดพลาดกับเรื่อง Broken: Exception: ")),
                 qPrintable(all));
        QVERIFY2(log.contains(QStringLiteral("✅ เสร็จสิ้นเรื่อง: Movie A (2024)")), qPrintable(all));
        QVERIFY2(log.contains(QStringLiteral("✅ เสร็จสิ้นเรื่อง: Show: Part 1")), qPrintable(all));
        QVERIFY(!log.contains(QStringLiteral("📁 สร้างโฟลเดอร์: Movie A (2024) สำเร็จ")));
        QVERIFY(log.contains(QStringLiteral("📁 สร้างโฟลเดอร์: Show: Part 1 สำเร็จ")));

        for (const QString &title : {QStringLiteral("Movie A (2024)"), QStringLiteral("Show: Part 1")}) {
            const QString folder = m_dir.filePath(title) + u'/';
            QCOMPARE(readFile(folder + title + QStringLiteral(".mkv")), m_clip);
            QVERIFY2(isJpeg(folder + title + QStringLiteral("_thumb.jpg")), qPrintable(title));
            QVERIFY2(isJpeg(folder + title + QStringLiteral("_poster.jpg")), qPrintable(title));
            QString error;
            const std::optional<Bencode> torrent = decodeBencode(readFile(folder + title + QStringLiteral(".torrent")), &error);
            QVERIFY2(torrent, qPrintable(title + u' ' + error));
            QCOMPARE(QString::fromUtf8(torrent->find("announce")->bytes), announce);
            const Bencode *info = torrent->find("info");
            QVERIFY(info);
            QCOMPARE(info->find("private")->integer, 1);
            QCOMPARE(info->find("piece length")->integer, qint64(1) << 18);
            QCOMPARE(QString::fromUtf8(info->find("name")->bytes), title + QStringLiteral(".mkv"));
        }
        QCOMPARE(readFile(notes), QByteArray("mine"));
        QVERIFY(QFile::exists(m_dir.filePath(QStringLiteral("Broken/Broken.mkv"))));
        QVERIFY(state._selectedFiles.isEmpty());

        // The same title again: the file in the title folder is not replaced, the new
        // video stays where it was, and nothing of the first run is made anew.
        const QString sheet = m_dir.filePath(QStringLiteral("Movie A (2024)/Movie A (2024)_thumb.jpg"));
        const QByteArray sheetBefore = readFile(sheet);
        const QString again = place(QStringLiteral("Movie A (2024).mkv"), "a different video");
        state._selectedFiles = {again};
        QCoro::waitFor(state._startBatchProcess());
        QVERIFY2(state._logs->lines().at(state._logs->size() - 3).startsWith(
                     QStringLiteral("❌ เกิดข้อผิดพลาดกับเรื่อง Movie A (2024): ")),
                 qPrintable(state._logs->lines().join(u'\n')));
        QCOMPARE(readFile(again), QByteArray("a different video"));
        QCOMPARE(readFile(m_dir.filePath(QStringLiteral("Movie A (2024)/Movie A (2024).mkv"))), m_clip);
        QCOMPARE(readFile(sheet), sheetBefore);
    }
};

QTEST_GUILESS_MAIN(BatchE2eTest)
#include "batch_e2e_test.moc"
