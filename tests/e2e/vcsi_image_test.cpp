// The contact-sheet image through the program's runner and the real engine, with the
// thumbnail screen's command line: the sheet has the width asked for, and a command line
// the tool cannot serve fails with its message and leaves no sheet.

#include "core/commands/docker.h"
#include "ui/screens/thumbnail/thumbnail_screen.h"
#include "support/real_engine.h"
#include "support/tool_runs.h"
#include "core/jobs/container_runner.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QTest>

using namespace corvalo;
using namespace corvalo::testing;

class VcsiImageTest : public QObject
{
    Q_OBJECT
    ContainerRunner m_runner;
    ThaiWorkspace m_workspace;
    QString m_clip;

private Q_SLOTS:
    void initTestCase()
    {
        CORVALO_REQUIRE_ENGINE((QStringList{commands::ffmpegImage, commands::vcsiImage}));
        QVERIFY(m_workspace.isValid());
        const QString name = QStringLiteral("วันหยุด ริมทะเล.mp4");
        const RunResult made = makeTestClip(m_runner, m_workspace.path(), name, 4);
        QVERIFY2(made.exitCode == 0, describe(made));
        m_clip = m_workspace.filePath(name);
    }

    void sheetHasTheRequestedWidth_data()
    {
        // clang-format off
        QTest::addColumn<QString>("grid");
        QTest::addColumn<int>("width");
        QTest::newRow("3x2, odd width") << QStringLiteral("3x2") << 641;
        QTest::newRow("1x1") << QStringLiteral("1x1") << 1024;
        // clang-format on
    }
    void sheetHasTheRequestedWidth()
    {
        QFETCH(QString, grid);
        QFETCH(int, width);
        const QString sheet = m_workspace.filePath(thumbnail::sheetName(m_clip));
        QFile::remove(sheet);

        const RunResult result = runTool(m_runner, thumbnail::sheetArguments(m_clip, grid, width));
        QVERIFY2(result.exitCode == 0, describe(result));

        QImageReader reader(sheet);
        QCOMPARE(reader.format(), QByteArray("jpeg"));
        const QImage image = reader.read();
        QVERIFY2(!image.isNull(), qPrintable(reader.errorString()));
        QCOMPARE(image.width(), width);
        QVERIFY(image.height() > 0);
    }

    void unservableRequestsFailWithAMessage_data()
    {
        // clang-format off
        QTest::addColumn<QString>("video");
        QTest::addColumn<QString>("grid");
        QTest::addColumn<int>("width");
        QTest::newRow("no columns") << QString() << QStringLiteral("0x5") << 1024;
        QTest::newRow("negative width") << QString() << QStringLiteral("4x4") << -100;
        QTest::newRow("missing video") << QStringLiteral("ไม่มีไฟล์นี้.mp4") << QStringLiteral("2x2") << 640;
        // clang-format on
    }
    void unservableRequestsFailWithAMessage()
    {
        QFETCH(QString, video);
        QFETCH(QString, grid);
        QFETCH(int, width);
        const QString path = video.isEmpty() ? m_clip : m_workspace.filePath(video);
        const QString sheet = m_workspace.filePath(thumbnail::sheetName(path));
        QFile::remove(sheet);

        const RunResult result = runTool(m_runner, thumbnail::sheetArguments(path, grid, width));
        QVERIFY2(result.exitCode != 0, describe(result));
        QVERIFY2(!result.standardError.trimmed().isEmpty(), describe(result));
        QVERIFY(!QFileInfo::exists(sheet));
    }
};

QTEST_GUILESS_MAIN(VcsiImageTest)
#include "vcsi_image_test.moc"
