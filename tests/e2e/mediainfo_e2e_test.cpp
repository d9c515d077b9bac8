// The MediaInfo screen against the real engine: the report of a test clip says what
// ffprobe says of it (container, duration, the video and audio streams), names the clip
// alone, a saved report is byte for byte what the screen shows, and a file that is no
// video gets its explanation. The clip's name begins with "-" and holds ":" and Thai, in
// a folder whose path holds spaces and Thai.
#include "core/commands/docker.h"
#include "ui/screens/mediainfo_screen.h"
#include "support/files.h"
#include "support/real_engine.h"
#include "support/test_services.h"
#include "support/tool_runs.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QtTest>

using namespace corvalo;
using namespace corvalo::testing;
using namespace Qt::StringLiterals;

namespace {

// A text report's sections ("General", "Video", "Audio", ...), each its fields by name.
using Section = QHash<QString, QString>;
QHash<QString, Section> sectionsOf(const QString &report)
{
    QHash<QString, Section> sections;
    QString current;
    for (const QString &line : report.split(u'\n')) {
        const qsizetype colon = line.indexOf(u" : "_s);
        if (line.trimmed().isEmpty())
            current.clear();
        else if (current.isEmpty())
            current = line.trimmed();
        else if (colon > 0)
            sections[current].insert(line.left(colon).trimmed(), line.mid(colon + 3));
    }
    return sections;
}

// "1 min 4 s", "3 s 23 ms" in seconds.
double secondsOf(const QString &duration)
{
    double seconds = 0;
    const QHash<QString, double> units{{u"h"_s, 3600}, {u"min"_s, 60}, {u"s"_s, 1}, {u"ms"_s, 0.001}};
    QRegularExpressionMatchIterator parts = QRegularExpression(u"(\\d+)\\s*(h|min|ms|s)\\b"_s).globalMatch(duration);
    while (parts.hasNext()) {
        const QRegularExpressionMatch part = parts.next();
        seconds += part.captured(1).toDouble() * units.value(part.captured(2));
    }
    return seconds;
}

// The leading number of a field such as "160 pixels" or "44.1 kHz".
double numberOf(const QString &value)
{
    return QRegularExpression(u"^[\\d.]+"_s).match(value.trimmed().remove(u' ')).captured().toDouble();
}

QJsonObject streamOf(const QJsonObject &probe, const QString &type)
{
    for (const QJsonValue &stream : probe.value(u"streams"_s).toArray())
        if (stream.toObject().value(u"codec_type"_s).toString() == type)
            return stream.toObject();
    return {};
}

} // namespace

class MediaInfoE2eTest : public QObject
{
    Q_OBJECT
    ThaiWorkspace m_workspace;
    const QString m_name = u"-ตัวอย่าง: คลิป 1.mkv"_s;

private Q_SLOTS:
    void initTestCase()
    {
        CORVALO_REQUIRE_ENGINE((QStringList{commands::ffmpegImage, commands::mediainfoImage}));
        QVERIFY(m_workspace.isValid());
        ContainerRunner runner;
        TestClip clip;
        clip.seconds = 3;
        const RunResult made = makeTestClip(runner, m_workspace.path(), m_name, clip);
        QVERIFY2(made.exitCode == 0, describe(made).constData());
    }

    void theReportSaysWhatFfprobeSaysAndNamesTheClipAlone()
    {
        TestServices env;
        MediaInfoScreen screen(env.services);
        MediaInfoScreenState &state = *screen.state();
        env.panels.fileAnswers.enqueue(m_workspace.filePath(m_name));
        QCoro::waitFor(state._pickFile());
        QCoro::waitFor(state._readMediaInfo());
        QVERIFY2(state._report, qPrintable(state._statusMessage));
        QCOMPARE(state._statusMessage, MediaInfoScreenState::doneText);
        const QString shown = screen.findChild<QPlainTextEdit *>(u"mediaInfoReport"_s)->toPlainText();
        QCOMPARE(shown, *state._report);

        // The name alone: no folder of the user's, none of the container's.
        const QHash<QString, Section> report = sectionsOf(shown);
        QCOMPARE(report.value(u"General"_s).value(u"Complete name"_s), m_name);
        for (const QString &folder : {m_workspace.path(), u"/data"_s, u"./"_s})
            QVERIFY2(!shown.contains(folder), qPrintable(folder));

        ContainerRunner runner;
        const QJsonObject probe = probeMedia(runner, m_workspace.path(), m_name);
        QVERIFY(!probe.isEmpty());
        QVERIFY(probe.value(u"format"_s).toObject().value(u"format_name"_s).toString().contains(u"matroska"_s));
        QCOMPARE(report.value(u"General"_s).value(u"Format"_s), u"Matroska"_s);
        QVERIFY2(qAbs(secondsOf(report.value(u"General"_s).value(u"Duration"_s)) - probedDuration(probe)) < 0.05,
                 qPrintable(report.value(u"General"_s).value(u"Duration"_s)));

        const QJsonObject video = streamOf(probe, u"video"_s);
        QCOMPARE(video.value(u"codec_name"_s).toString(), u"h264"_s);
        QCOMPARE(report.value(u"Video"_s).value(u"Format"_s), u"AVC"_s);
        QCOMPARE(numberOf(report.value(u"Video"_s).value(u"Width"_s)), video.value(u"width"_s).toDouble());
        QCOMPARE(numberOf(report.value(u"Video"_s).value(u"Height"_s)), video.value(u"height"_s).toDouble());
        QCOMPARE(numberOf(report.value(u"Video"_s).value(u"Frame rate"_s)), 25.0);
        QCOMPARE(video.value(u"r_frame_rate"_s).toString(), u"25/1"_s);

        const QJsonObject audio = streamOf(probe, u"audio"_s);
        QCOMPARE(audio.value(u"codec_name"_s).toString(), u"aac"_s);
        QVERIFY(report.value(u"Audio"_s).value(u"Format"_s).startsWith(u"AAC"_s));
        QCOMPARE(numberOf(report.value(u"Audio"_s).value(u"Sampling rate"_s)) * 1000,
                 audio.value(u"sample_rate"_s).toString().toDouble());
        QCOMPARE(numberOf(report.value(u"Audio"_s).value(u"Channel(s)"_s)), audio.value(u"channels"_s).toDouble());

        // Saved, it is byte for byte what the screen shows.
        const QString target = m_workspace.filePath(u"รายงาน.txt"_s);
        env.panels.fileAnswers.enqueue(target);
        QCoro::waitFor(state._saveReport());
        QCOMPARE(env.panels.suggestedNames.last(), u"-ตัวอย่าง: คลิป 1_mediainfo.txt"_s);
        QCOMPARE(readFile(target), shown.toUtf8());
    }

    void aFileThatIsNoVideoIsExplained()
    {
        const QString notes = m_workspace.filePath(u"notes.mp4"_s);
        writeFile(notes, "these are notes, not a video\n");
        TestServices env;
        MediaInfoScreenState state(env.services);
        state._selectedFilePath = notes;
        QCoro::waitFor(state._readMediaInfo());
        QVERIFY(!state._report);
        QVERIFY2(state._statusMessage.startsWith(u"❌ เกิดข้อผิดพลาดจาก Docker:\n"_s), qPrintable(state._statusMessage));
        QVERIFY2(state._statusMessage.split(u'\n').last().startsWith(u"💡 MediaInfo อ่านข้อมูลของไฟล์นี้ไม่ได้"_s),
                 qPrintable(state._statusMessage));
    }
};

QTEST_MAIN(MediaInfoE2eTest)
#include "mediainfo_e2e_test.moc"
