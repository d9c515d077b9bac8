// The contact sheet and the poster stills against the real container engine, on a clip
// the ffmpeg image generates. Skipped when no engine answers, unless CI is set.
#include "ui/screens/poster/poster_screen.h"
#include "ui/screens/thumbnail/sheet_view.h"
#include "ui/screens/thumbnail/thumbnail_screen.h"
#include "support/real_engine.h"
#include "support/test_services.h"

#include <QCoroTask>
#include <QDir>
#include <QImageReader>
#include <QRegularExpression>
#include <QtTest>

using namespace corvalo;
using namespace corvalo::testing;
using namespace Qt::StringLiterals;

// Drives the thumbnail screen and the poster state against a live container engine and checks the
// pictures they leave on disk. initTestCase runs first: it makes one clip that the sheet and
// stills tests share through m_clip, and ends the run early when the engine is unreachable. Both
// of those tests write beside that clip, inside m_folder, which is deleted with the object. The
// last test uses a text file instead, and routes docker through a logging wrapper to count the
// tool runs.
class PictureToolsTest : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_folder;
    QString m_clip;
    QString m_dockerLog;

    // A docker that records each call's arguments, one line each, then hands the call on
    // to the engine's own client.
    QString recordingSearchPath()
    {
        const QString bin = m_folder.filePath(u"recording-bin"_s);
        QDir().mkpath(bin);
        // Resolved from the plain search path, without the wrapper's folder; otherwise the script
        // could exec itself for ever.
        const QString real = ContainerRunner::resolveDocker(toolSearchPath());
        QFile script(bin + u"/docker"_s);
        // The search path may be asked for repeatedly, so the script is written once and then
        // reused.
        if (!script.exists()) {
            script.open(QIODevice::WriteOnly);
            // "$*" joins a call's arguments with spaces into one log line, while "$@" passes them
            // on unchanged. exec replaces the shell, so the caller gets the real client's exit
            // code.
            script.write(
                u"#!/bin/sh\nprintf '%s\\n' \"$*\" >> '%1'\nexec '%2' \"$@\"\n"_s.arg(m_dockerLog, real).toUtf8());
            script.close();
            script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
        }
        // The wrapper's folder comes first, so a lookup finds it before the real docker.
        return bin + u':' + toolSearchPath();
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_dockerLog = m_folder.filePath(u"docker.log"_s);
        ContainerRunner runner;
        bool ready = false;
        // A Failure leaves ready false, so a client that cannot be run counts the same as one that
        // exits with an error.
        try {
            const QStringList arguments{u"info"_s};
            ready = QCoro::waitFor(runner.runToCompletion(arguments)).exitCode == 0;
        } catch (const Failure &) {
        }
        if (!ready) {
            if (corvalo::testing::underCi())
                QFAIL("the container engine does not answer");
            QSKIP("the container engine does not answer");
        }
        const QString clips = m_folder.filePath(u"clips"_s);
        QDir().mkpath(clips);
        // 100 frames a second for 30 s puts the last frame at 29.99 s, leaving only 0.01 s at the
        // end where a drawn time finds no picture. The 160x120 size is what the stills are
        // compared with later.
        QStringList generate{u"run"_s,
                             u"--rm"_s,
                             u"-v"_s,
                             clips + u":/data"_s,
                             u"-w"_s,
                             u"/data"_s,
                             u"kessaro/my-ffmpeg"_s,
                             u"ffmpeg"_s,
                             u"-v"_s,
                             u"error"_s,
                             u"-f"_s,
                             u"lavfi"_s,
                             u"-i"_s,
                             u"testsrc=size=160x120:rate=100"_s,
                             u"-t"_s,
                             u"30"_s,
                             u"clip.mp4"_s};
        const RunResult made = QCoro::waitFor(runner.runToCompletion(generate));
        QVERIFY2(made.exitCode == 0, qPrintable(made.standardError));
        m_clip = clips + u"/clip.mp4"_s;
        QVERIFY(QFileInfo(m_clip).size() > 0);
    }

    void contactSheetIsMadeAndShown()
    {
        TestServices services;
        ThumbnailScreen screen(services.services);
        screen.resize(900, 700);
        screen.show();
        ThumbnailScreenState &state = *screen.state();
        // The answer has to be queued before _pickFile() runs, since the test has no user to
        // choose a file.
        services.panels.fileAnswers.enqueue(m_clip);
        QCoro::waitFor(state._pickFile());
        state.update([&] { state._selectedWidth = u"1920"_s; });
        QCoro::waitFor(state._generateThumbnail());

        QCOMPARE(state._statusMessage, u"สร้างเสร็จสมบูรณ์! (รูปกว้างรวม 1920 px)"_s);
        const QString sheetPath = QFileInfo(m_clip).path() + u"/clip_thumb.jpg"_s;
        QCOMPARE(state._thumbnailPath, std::optional<QString>(sheetPath));
        auto *sheet = screen.findChild<SheetView *>(u"thumbnailSheet"_s);
        // grab() paints the widget at once, so the checks below don't depend on when the window
        // system sends a paint event.
        sheet->grab();
        QVERIFY(sheet->showsPicture());
        QCOMPARE(sheet->picture().width(), 1920);
    }

    void sixteenStillsAreExtracted()
    {
        TestServices services;
        PosterScreenState state(services.services);
        state._selectedVideoPath = m_clip;
        QCoro::waitFor(state._generateFrames());

        QCOMPARE(state._statusMessage, u"ดึงภาพสุ่ม 16 ภาพเสร็จเรียบร้อยแล้ว! คลิกที่ภาพเพื่อเลือกเป็นโปสเตอร์"_s);
        QCOMPARE(state._framePaths.size(), 16);
        // ffmpeg exits with 0 and writes nothing when a drawn time falls between the
        // last frame (29.99 s) and the end (30 s); that is rare, and the still still
        // counts, so a single missing file is tolerated.
        const QString frames = QFileInfo(m_clip).path() + u"/.corvalo_frames"_s;
        int written = 0;
        for (int i = 1; i <= 16; ++i) {
            const QString path = frames + u"/frame_%1.jpg"_s.arg(i);
            // Checked before the file's existence: a still that was not written keeps its place in
            // the list, so frame_1.jpg is at index 0 and frame_16.jpg at 15.
            QCOMPARE(state._framePaths.at(i - 1), path);
            if (!QFileInfo::exists(path))
                continue;
            ++written;
            QImageReader reader(path);
            QCOMPARE(reader.format(), QByteArray("jpeg"));
            QCOMPARE(reader.size(), QSize(160, 120));
        }
        QVERIFY2(written >= 15, qPrintable(QString::number(written)));

        // A second extraction beside the same video writes over the first one's stills: the
        // image runs ffmpeg as given, and the program asks for that with "-y".
        QHash<QString, QDateTime> written1;
        for (const QString &path : std::as_const(state._framePaths))
            written1.insert(path, QFileInfo(path).lastModified());
        QCoro::waitFor(state._generateFrames());
        QCOMPARE(state._statusMessage, u"ดึงภาพสุ่ม 16 ภาพเสร็จเรียบร้อยแล้ว! คลิกที่ภาพเพื่อเลือกเป็นโปสเตอร์"_s);
        QCOMPARE(state._framePaths.size(), 16);
        int rewritten = 0;
        // A still the second run failed to write keeps its old time and isn't counted. One missing
        // only after the first run has an invalid time, which sorts before a valid one, so it
        // counts once it appears.
        for (const QString &path : std::as_const(state._framePaths))
            rewritten += QFileInfo::exists(path) && QFileInfo(path).lastModified() > written1.value(path);
        QVERIFY2(rewritten >= 15, qPrintable(QString::number(rewritten)));
    }

    void aFileThatIsNoVideoStopsAtTheProbe()
    {
        const QString folder = m_folder.filePath(u"notes"_s);
        QDir().mkpath(folder);
        const QString notes = folder + u"/notes.mp4"_s;
        QFile file(notes);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("these are notes, not a video\n");
        // Closing flushes the text to disk before the container reads it.
        file.close();

        TestServices services([this] { return recordingSearchPath(); });
        PosterScreenState state(services.services);
        state._selectedVideoPath = notes;
        QCoro::waitFor(state._generateFrames());

        const QString prefix = u"❌ เกิดข้อผิดพลาดในการดึงภาพ: ffprobe error: "_s;
        QVERIFY2(state._statusMessage.startsWith(prefix), qPrintable(state._statusMessage));
        // Something must follow the prefix, so an empty error text from the probe would fail here.
        QVERIFY(state._statusMessage.size() > prefix.size());
        QVERIFY(state._framePaths.isEmpty());
        QFile log(m_dockerLog);
        QVERIFY(log.open(QIODevice::ReadOnly));
        // The tool runs, without the check of the image before the first one.
        const QStringList calls = QString::fromUtf8(log.readAll())
                                      .split(u'\n', Qt::SkipEmptyParts)
                                      .filter(QRegularExpression(u"^(?!image inspect )"_s));
        // One remaining call means that no frame extraction was started after the failed probe.
        QCOMPARE(calls.size(), 1);
        // The spaces match ffprobe as a separate argument, not as part of an image name or a path.
        QVERIFY(calls[0].contains(u" ffprobe "_s));
    }
};

// The thumbnail test shows a real widget, so the main function has to create a full QApplication.
QTEST_MAIN(PictureToolsTest)
#include "picture_tools_test.moc"
