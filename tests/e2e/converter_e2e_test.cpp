// The converter against the real engine: a stream copy that ffprobe reads, awkward
// names and folders, a failing source, and a conversion that outlives its screen.

#include "core/commands/docker.h"
#include "ui/screens/converter_screen.h"
#include "support/real_engine.h"
#include "support/test_services.h"
#include "core/log/live_log.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace corvalo;
using namespace corvalo::testing;

namespace {
// What ffprobe says of a file: "format|codec,codec".
QString probe(const QString &folder, const QString &name)
{
    QStringList arguments = commands::runIn(folder, commands::dataFolder, commands::ffmpegImage);
    arguments += {QStringLiteral("ffprobe"),
                  QStringLiteral("-v"),
                  QStringLiteral("error"),
                  QStringLiteral("-show_entries"),
                  QStringLiteral("format=format_name:stream=codec_name"),
                  QStringLiteral("-of"),
                  QStringLiteral("csv=p=0"),
                  commands::bareName(name)};
    QByteArray output;
    if (runDocker(arguments, &output) != 0)
        return QStringLiteral("ffprobe failed: ") + QString::fromUtf8(output);
    QStringList lines = QString::fromUtf8(output).split(u'\n', Qt::SkipEmptyParts);
    const QString format = lines.takeLast();
    return format + u'|' + lines.join(u',');
}
} // namespace

class ConverterE2eTest : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_clip;

    // A copy of the test clip under `name` in a new folder `folder` of the temporary folder.
    QString placeClip(const QString &folder, const QString &name)
    {
        const QString path = m_dir.filePath(folder);
        QDir().mkpath(path);
        QFile::copy(m_clip, path + u'/' + name);
        return path + u'/' + name;
    }

private Q_SLOTS:
    void initTestCase()
    {
        CORVALO_REQUIRE_ENGINE(QStringList{commands::ffmpegImage});
        QVERIFY(m_dir.isValid());
        const QString source = m_dir.filePath(QStringLiteral("source"));
        QDir().mkpath(source);
        QStringList arguments = commands::runIn(source, commands::dataFolder, commands::ffmpegImage);
        arguments += QStringLiteral("ffmpeg -v error -f lavfi -i testsrc=size=160x120:rate=10 -f lavfi -i sine "
                                    "-t 3 -c:v libx264 -c:a aac clip.mkv")
                         .split(u' ');
        QByteArray output;
        QVERIFY2(runDocker(arguments, &output) == 0, output.constData());
        m_clip = source + QStringLiteral("/clip.mkv");
        QVERIFY(QFile::exists(m_clip));
    }

    void remuxesMkvIntoMp4()
    {
        const QString source = placeClip(QStringLiteral("plain"), QStringLiteral("clip.mkv"));
        TestServices env;
        ConverterScreenState state(env.services);
        state._selectedFilePath = source;
        QCoro::waitFor(state._startConversion());

        const QStringList log = state._logs->lines();
        QCOMPARE(log.last(), ConverterScreenState::successLine);
        QCOMPARE(log.at(log.size() - 2), ConverterScreenState::separatorLine);
        QCOMPARE(log.filter(QStringLiteral("frame=")).size(), 1);
        const QString probed = probe(m_dir.filePath(QStringLiteral("plain")), QStringLiteral("clip_converted.mp4"));
        QCOMPARE(probed, QStringLiteral("\"mov,mp4,m4a,3gp,3g2,mj2\"|h264,aac"));
        QVERIFY(QFile::exists(source));
    }

    void awkwardNamesAndFolders_data()
    {
        // clang-format off
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("output");
        QTest::newRow("spaces and Thai") << "งาน ใหม่" << "คลิป 1.mkv" << "MKV" << "คลิป 1_converted.mkv";
        QTest::newRow("a name beginning with -") << "dash" << "-i.mkv" << "MP4" << "-i_converted.mp4";
        QTest::newRow("a folder holding : and ,") << "a:b,c" << "clip.mkv" << "WEBM" << "clip_converted.webm";
        // clang-format on
    }
    void awkwardNamesAndFolders()
    {
        QFETCH(QString, folder);
        QFETCH(QString, name);
        QFETCH(QString, format);
        QFETCH(QString, output);
        TestServices env;
        ConverterScreenState state(env.services);
        state._selectedFilePath = placeClip(folder, name);
        state._selectFormat(format);
        QCoro::waitFor(state._startConversion());
        if (format == QLatin1String("WEBM")) {
            // WEBM holds neither H.264 nor AAC: ffmpeg refuses the stream copy, and the
            // explanation after the failure line says so.
            const QStringList log = state._logs->lines();
            QVERIFY(log.at(log.size() - 2)
                        .startsWith(QStringLiteral("⚠️ เกิดข้อผิดพลาด (Exit Code: ")));
            QVERIFY2(log.last().startsWith(QStringLiteral("💡 ไฟล์ WEBM")), qPrintable(log.last()));
            QVERIFY(!state._logs->lines().filter(QStringLiteral("clip.mkv")).isEmpty());
            return;
        }
        QCOMPARE(state._logs->lines().last(), ConverterScreenState::successLine);
        QVERIFY(probe(m_dir.filePath(folder), output).endsWith(QStringLiteral("|h264,aac")));
    }

    void aSourceThatIsNoVideoEndsWithItsExitCode()
    {
        const QString folder = m_dir.filePath(QStringLiteral("bad"));
        QDir().mkpath(folder);
        QFile bad(folder + QStringLiteral("/bad.mkv"));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write("not a video");
        bad.close();
        TestServices env;
        ConverterScreenState state(env.services);
        state._selectedFilePath = bad.fileName();
        QCoro::waitFor(state._startConversion());
        const QStringList log = state._logs->lines();
        QVERIFY2(log.at(log.size() - 2)
                     .startsWith(QStringLiteral("⚠️ เกิดข้อผิดพลาด (Exit Code: ")),
                 qPrintable(log.join(u'\n')));
        QVERIFY2(log.last().startsWith(QStringLiteral("💡 อ่านไฟล์นี้เป็นวิดีโอไม่ได้")), qPrintable(log.last()));
        QVERIFY(log.size() > 5); // ffmpeg's own messages stand before them
        QVERIFY(!state._isConverting);
    }

    void aConversionOutlivesItsScreen()
    {
        const QString source = placeClip(QStringLiteral("left"), QStringLiteral("clip.mkv"));
        TestServices env;
        auto *state = new ConverterScreenState(env.services);
        state->_selectedFilePath = source;
        state->_selectFormat(QStringLiteral("MKV"));
        auto running = state->_startConversion();
        QVERIFY(waitUntil([&] { return env.runner.runningCount() == 1; }));
        delete state;
        QVERIFY(waitUntil([&] { return running.isReady(); }, 120000));
        QCOMPARE(env.runner.runningCount(), 0);
        QVERIFY(QFile::exists(m_dir.filePath(QStringLiteral("left/clip_converted.mkv"))));
    }
};

QTEST_MAIN(ConverterE2eTest)
#include "converter_e2e_test.moc"
