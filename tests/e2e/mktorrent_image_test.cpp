// The torrent image through the program's runner and the real engine, with the torrent
// screen's command line: the .torrent it writes is decoded and checked against the file,
// piece by piece.

#include "core/commands/docker.h"
#include "ui/screens/torrent_screen.h"
#include "support/bencode.h"
#include "support/real_engine.h"
#include "support/tool_runs.h"
#include "core/jobs/container_runner.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTest>

using namespace corvalo;
using namespace corvalo::testing;

namespace {

const QString announce = QStringLiteral("http://tracker.invalid:2710/announce?passkey=ab12cd34");
constexpr qint64 pieceLength = 262144; // "-l 18"

QByteArray pieceHashes(const QByteArray &content)
{
    QByteArray hashes;
    for (qint64 at = 0; at < content.size(); at += pieceLength)
        hashes += QCryptographicHash::hash(content.mid(at, pieceLength), QCryptographicHash::Sha1);
    return hashes;
}

} // namespace

class MktorrentImageTest : public QObject
{
    Q_OBJECT
    ContainerRunner m_runner;
    ThaiWorkspace m_workspace;

private Q_SLOTS:
    void initTestCase()
    {
        CORVALO_REQUIRE_ENGINE(QStringList{commands::mktorrentImage});
        QVERIFY(m_workspace.isValid());
    }

    void torrentDescribesTheFile_data()
    {
        // clang-format off
        QTest::addColumn<bool>("isPrivate");
        QTest::addColumn<int>("size");
        QTest::newRow("private, two whole pieces and a part") << true << int(2 * pieceLength + 75813);
        QTest::newRow("public, less than a piece") << false << 1000;
        // clang-format on
    }
    void torrentDescribesTheFile()
    {
        QFETCH(bool, isPrivate);
        QFETCH(int, size);
        const QString name = QStringLiteral("release_%1.mp4").arg(isPrivate ? "private" : "public");
        const torrent::Plan plan = torrent::plan(m_workspace.filePath(name), 0);
        QCOMPARE(plan.newName, name);

        QByteArray content(size, Qt::Uninitialized);
        QRandomGenerator generator{quint32(size)};
        for (char &byte : content)
            byte = char(generator.bounded(256));
        QFile file(m_workspace.filePath(plan.newName));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(content), qint64(size));
        file.close();

        const RunResult result = runTool(m_runner, torrent::arguments(plan, announce, QStringLiteral("18"), isPrivate));
        QVERIFY2(result.exitCode == 0, describe(result));

        QFile torrentFile(m_workspace.filePath(plan.torrentName));
        QVERIFY2(torrentFile.open(QIODevice::ReadOnly), qPrintable(plan.torrentName));
        QString error;
        const std::optional<Bencode> torrent = decodeBencode(torrentFile.readAll(), &error);
        QVERIFY2(torrent, qPrintable(error));

        const Bencode *announceValue = torrent->find("announce");
        QVERIFY(announceValue);
        QCOMPARE(QString::fromUtf8(announceValue->bytes), announce);

        const Bencode *info = torrent->find("info");
        QVERIFY(info && info->kind == Bencode::Kind::Dictionary);
        QCOMPARE(QString::fromUtf8(info->find("name")->bytes), plan.newName);
        QCOMPARE(info->find("length")->integer, qint64(size));
        QCOMPARE(info->find("piece length")->integer, pieceLength);
        QCOMPARE(info->find("pieces")->bytes, pieceHashes(content));
        const Bencode *privateFlag = info->find("private");
        if (isPrivate) {
            QVERIFY(privateFlag);
            QCOMPARE(privateFlag->integer, qint64(1));
        } else {
            QVERIFY(!privateFlag || privateFlag->integer == 0);
        }
    }

    void missingFileFailsWithAMessage()
    {
        const torrent::Plan plan = torrent::plan(m_workspace.filePath(QStringLiteral("absent.mkv")), 0);
        const RunResult result = runTool(m_runner, torrent::arguments(plan, announce, QStringLiteral("18"), true));
        QVERIFY2(result.exitCode != 0, describe(result));
        QVERIFY2(result.standardError.contains(QStringLiteral("absent.mkv")), describe(result));
        QVERIFY(!QFileInfo::exists(m_workspace.filePath(plan.torrentName)));
    }
};

QTEST_GUILESS_MAIN(MktorrentImageTest)
#include "mktorrent_image_test.moc"
