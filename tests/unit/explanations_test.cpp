// The explanation line of a failed tool run: the recorded failures of the project's own
// images and engines (and the tools' own messages where a failure cannot be made here)
// each give their rule's line; successes and failures no rule knows give none.

#include "core/jobs/explanations.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

using namespace corvalo::explain;
using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(corvalo::explain::Tool)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

QString dataFile(const QString &name)
{
    QFile file(QStringLiteral(CORVALO_SOURCE_DIR "/tests/data/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing recording %s", qPrintable(name));
    return QString::fromUtf8(file.readAll());
}

QString recording(const QString &name)
{
    return dataFile(QStringLiteral("failures/") + name + QStringLiteral(".txt"));
}

const std::optional<QString> none;

std::optional<QString> rule(const char *id)
{
    return QString::fromLatin1(id);
}

} // namespace

class ExplanationsTest : public QObject
{
    Q_OBJECT

    // The rules that some case of the table reached.
    QSet<QString> m_reached;

    static void recordedCases()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<Tool>("tool");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<bool>("throughProxy");
        QTest::addColumn<std::optional<QString>>("expected");

        const auto row = [](const char *file, Tool tool, int exitCode, std::optional<QString> expected,
                            bool proxy = false) {
            QTest::newRow(file) << recording(QString::fromLatin1(file)) << tool << exitCode << proxy << expected;
        };
        using enum Tool;
        // The engines (podman here, and Debian's Docker Engine client).
        row("engine_stopped_podman", Ffmpeg, 1, rule("engine-not-running"));
        row("engine_not_running_docker", Ffmpeg, 125, rule("engine-not-running"));
        row("engine_killed_midjob_podman", Ffmpeg, 127, rule("engine-lost"));
        row("engine_killed_midjob_docker", Ffmpeg, 125, rule("engine-lost"));
        row("engine_stopped_midjob_docker", Ffmpeg, 255, rule("engine-lost"));
        row("engine_image_absent", Ffmpeg, 125, rule("engine-image"));
        row("engine_image_absent_docker", Downloader, 125, rule("engine-image"));
        row("source_docker_pull_rate_limit", ContactSheet, 125, rule("engine-image"));
        row("engine_mount_missing", Torrent, 125, rule("engine-mount-missing"));
        row("source_docker_mounts_denied", Ffmpeg, 125, rule("engine-mount-denied"));
        row("source_docker_socket_permission", Ffmpeg, 126, rule("engine-access"));
        // Another machine's engine over SSH (Debian's Docker client, the last one newer):
        // what ssh relays decides, before the words this computer's engine or the tools
        // share with it ("Permission denied", "Connection refused", "Cannot connect to
        // the Docker daemon", "waiting for container").
        row("remote_key_refused_docker", Ffmpeg, 125, rule("remote-key-refused"));
        row("remote_key_refused_version_docker", Ffmpeg, 1, rule("remote-key-refused"));
        row("remote_key_refused_docker28", Ffmpeg, 125, rule("remote-key-refused"));
        row("remote_host_unknown_docker", Ffmpeg, 125, rule("remote-host-unknown"));
        row("remote_host_unknown_ask_docker", Ffmpeg, 125, rule("remote-host-unknown"));
        // Its last line is the unknown host's "Host key verification failed.".
        row("remote_host_changed_docker", Ffmpeg, 125, rule("remote-host-changed"));
        row("remote_refused_docker", Downloader, 125, rule("remote-unreachable"));
        row("remote_refused_docker", Downloader, 125, rule("remote-unreachable"), true);
        row("remote_unknown_name_docker", Ffmpeg, 125, rule("remote-unreachable"));
        row("remote_no_route_docker", Ffmpeg, 125, rule("remote-unreachable"));
        row("remote_net_unreachable_docker", Ffmpeg, 125, rule("remote-unreachable"));
        row("remote_timed_out_docker", Torrent, 125, rule("remote-unreachable"));
        row("remote_no_docker_sh_docker", Ffmpeg, 125, rule("remote-no-docker"));
        row("remote_no_docker_bash_docker", MediaInfo, 125, rule("remote-no-docker"));
        row("remote_docker_not_executable_docker", Ffmpeg, 125, rule("remote-no-docker"));
        row("remote_engine_down_docker", Ffmpeg, 125, rule("remote-engine-not-running"));
        row("remote_lost_midjob_docker", Ffmpeg, 1, rule("remote-lost"));
        row("remote_not_ssh_docker", ContactSheet, 125, rule("remote-ssh"));
        // The user's disk.
        row("ffmpeg_disk_full", Ffmpeg, 1, rule("disk-full"));
        row("ytdlp_disk_full", Downloader, 1, rule("disk-full"));
        row("vcsi_disk_full", ContactSheet, 1, rule("disk-full"));
        row("source_ffmpeg_permission_denied", Ffmpeg, 1, rule("no-permission"));
        row("source_ffmpeg_read_only", Ffmpeg, 1, rule("no-permission"));
        // ffmpeg, ffprobe, vcsi, mktorrent.
        row("ffmpeg_webm_h264", Ffmpeg, 1, rule("webm-codecs"));
        // Names and metadata that ffmpeg repeats are not what happened: a file called
        // "Permission Denied.mkv" (its title the same), one called "No space left on
        // device.mp4" that is no video.
        row("ffmpeg_webm_h264_named_permission_denied", Ffmpeg, 1, rule("webm-codecs"));
        row("ffmpeg_not_a_video_named_disk_full", Ffmpeg, 1, rule("not-a-video"));
        row("ffmpeg_mp4_pcm_audio", Ffmpeg, 1, rule("container-codecs"));
        row("ffmpeg_not_a_video", Ffmpeg, 1, rule("not-a-video"));
        row("ffprobe_not_a_video", Ffmpeg, 1, rule("not-a-video"));
        row("ffmpeg_missing_input", Ffmpeg, 1, rule("missing-input"));
        row("vcsi_missing_input", ContactSheet, 1, rule("missing-input"));
        row("mktorrent_missing_source", Torrent, 1, rule("missing-input"));
        row("mktorrent_bad_piece_length", Torrent, 1, rule("piece-length"));
        row("mktorrent_output_exists", Torrent, 1, rule("torrent-exists"));
        // The stand-in vcsi's own wording for a file that is no video is no rule's.
        row("vcsi_not_a_video", ContactSheet, 1, none);
        // The mediainfo image, where mediainfo itself printed no report, or one without a
        // media format, and exited with 0.
        row("mediainfo_not_media", MediaInfo, 1, rule("media-unreadable"));
        row("mediainfo_missing_input", MediaInfo, 1, rule("missing-input"));
        row("mediainfo_unreadable", MediaInfo, 1, rule("no-permission"));
        // yt-dlp against the local web server, and the site's messages from its sources.
        row("ytdlp_http_401", Downloader, 1, rule("http-401"));
        row("ytdlp_http_403", Downloader, 1, rule("http-403"));
        row("ytdlp_http_404", Downloader, 1, rule("http-404"));
        row("ytdlp_http_429", Downloader, 1, rule("http-429"));
        // A download cut off, retried (on the standard output), then refused; a new one,
        // and one resuming an earlier ".part". A retry of the site's page it recovered
        // from, then a refusal.
        row("ytdlp_cut_off_then_403", Downloader, 1, rule("http-403"));
        row("ytdlp_resumed_then_403", Downloader, 1, rule("http-403"));
        row("source_ytdlp_retried_then_403", Downloader, 1, rule("http-403"));
        row("ytdlp_unsupported_url", Downloader, 1, rule("unsupported-url"));
        row("ytdlp_not_a_url", Downloader, 1, rule("not-a-url"));
        row("ytdlp_unknown_host", Downloader, 1, rule("unknown-host"));
        row("ytdlp_connection_refused", Downloader, 1, rule("no-connection"));
        row("ytdlp_proxy_closed", Downloader, 1, rule("proxy-connection"), true);
        row("ytdlp_proxy_denies", Downloader, 1, rule("proxy-403"), true);
        // A wrong proxy password: a plain web address gets the proxy's 401, and an https
        // one a refused tunnel.
        row("ytdlp_proxy_wrong_password", Downloader, 1, rule("proxy-401"), true);
        row("ytdlp_proxy_wrong_password_tunnel", Downloader, 1, rule("proxy"), true);
        row("source_ytdlp_proxy_tunnel", Downloader, 1, rule("proxy"), true);
        row("source_ytdlp_bot_check", Downloader, 1, rule("bot-check"));
        row("source_ytdlp_private", Downloader, 1, rule("private-video"));
        row("source_ytdlp_removed", Downloader, 1, rule("video-removed"));
        row("source_ytdlp_region", Downloader, 1, rule("region-blocked"));
        row("source_ytdlp_age", Downloader, 1, rule("age-restricted"));
        row("source_ytdlp_format", Downloader, 1, rule("format-unavailable"));
        row("source_ytdlp_live", Downloader, 1, rule("not-started"));
        row("source_ytdlp_members", Downloader, 1, rule("members-only"));
        row("source_ytdlp_drm", Downloader, 1, rule("drm"));
        // Successes give none, whatever their output holds.
        row("ok_ffmpeg_remux_with_subtitles", Ffmpeg, 0, none);
        row("ok_ffmpeg_still_past_end", Ffmpeg, 0, none);
        row("ytdlp_http_403", Downloader, 0, none);
        QTest::newRow("ffmpeg remux, ended well")
            << dataFile(QStringLiteral("ffmpeg_remux_stderr.txt")) << Ffmpeg << 0 << false << none;
        // A failure whose output no rule knows gives none, never a guess.
        QTest::newRow("ffmpeg progress only, exit 1")
            << dataFile(QStringLiteral("ffmpeg_remux_stderr.txt")) << Ffmpeg << 1 << false << none;
        QTest::newRow("killed without a word") << QString() << Ffmpeg << 137 << false << none;
        QTest::newRow("a message of another tool")
            << recording(QStringLiteral("ffmpeg_webm_h264")) << Downloader << 1 << false << none;
    }

private Q_SLOTS:
    void eachRecordedFailureGetsItsRule_data() { recordedCases(); }
    void eachRecordedFailureGetsItsRule()
    {
        QFETCH(QString, output);
        QFETCH(Tool, tool);
        QFETCH(int, exitCode);
        QFETCH(bool, throughProxy);
        QFETCH(std::optional<QString>, expected);
        const ToolFailure failure{tool, exitCode, output, {}, throughProxy};
        QCOMPARE(ruleFor(failure), expected);
        const std::optional<QString> line = forRun(failure);
        QCOMPARE(line.has_value(), expected.has_value());
        if (line) {
            QVERIFY(line->startsWith(QStringLiteral("💡 ")));
            QVERIFY(!line->contains(u'\n'));
            m_reached.insert(*expected);
        }
    }

    // Every rule is shown by a recorded or quoted message, and listed in the architecture
    // page's table of failures.
    void everyRuleHasACaseAndIsListed()
    {
        const QString architecture = dataFile(QStringLiteral("../../docs/ARCHITECTURE.md"));
        const QStringList ids = ruleIds();
        for (const QString &id : ids) {
            QVERIFY2(m_reached.contains(id), qPrintable(id + QStringLiteral(": no case reaches this rule")));
            QVERIFY2(architecture.contains(u'`' + id + u'`'), qPrintable(id + QStringLiteral(": not listed")));
        }
        QCOMPARE(QSet<QString>(ids.begin(), ids.end()).size(), ids.size());
    }

    void aProxyChangesWhoseFailureItIs_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("direct");
        QTest::addColumn<QString>("throughProxy");
        QTest::newRow("refused") << "ytdlp_connection_refused"
                                 << "no-connection"
                                 << "proxy-connection";
        QTest::newRow("unknown host") << "ytdlp_unknown_host"
                                      << "unknown-host"
                                      << "proxy-connection";
        QTest::newRow("401") << "ytdlp_http_401"
                             << "http-401"
                             << "proxy-401";
        QTest::newRow("403") << "ytdlp_http_403"
                             << "http-403"
                             << "proxy-403";
        // A try that timed out, then a refusal: the refusal, not the proxy's silence.
        QTest::newRow("403 after a retry") << "source_ytdlp_retried_then_403"
                                           << "http-403"
                                           << "proxy-403";
        // What the site says of the video stays the site's.
        QTest::newRow("404") << "ytdlp_http_404"
                             << "http-404"
                             << "http-404";
        QTest::newRow("region") << "source_ytdlp_region"
                                << "region-blocked"
                                << "region-blocked";
    }
    void aProxyChangesWhoseFailureItIs()
    {
        QFETCH(QString, file);
        QFETCH(QString, direct);
        QFETCH(QString, throughProxy);
        ToolFailure failure{Tool::Downloader, 1, recording(file), {}, false};
        QCOMPARE(ruleFor(failure), direct);
        failure.throughProxy = true;
        QCOMPARE(ruleFor(failure), throughProxy);
    }

    // What ssh relays of another machine is that machine's, whatever this computer's
    // engine or the tools would make of the same words; a report no rule knows gets none.
    void anSshReportDecidesAlone_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<std::optional<QString>>("expected");
        // A recorded report, its remote command ended with 1 after writing `relayed`.
        const QString recorded = recording(u"remote_no_docker_sh_docker"_s);
        const auto relaying = [&](const QString &relayed) {
            QString output = recorded;
            return output.replace(u"exit status 127"_s, u"exit status 1"_s)
                .replace(u"sh: 1: docker: not found"_s, relayed);
        };
        // The words of this computer's engine's rules, as a client there would write them.
        const QString notRunning =
            u"Cannot connect to the Docker daemon at unix:///var/run/docker.sock. Is the docker daemon running?"_s;
        const QString noAccess = u"Got permission denied while trying to connect to the Docker daemon socket at "
                                 u"unix:///var/run/docker.sock: connect: permission denied"_s;
        QTest::newRow("the engine there not running") << relaying(notRunning) << rule("remote-engine-not-running");
        QTest::newRow("the engine there refusing the account")
            << relaying(noAccess) << rule("remote-engine-not-running");
        // The tools' "no-permission" would say the folder here may not be written.
        QTest::newRow("a cause no rule knows") << relaying(u"mkdir /home/nas/.docker: permission denied"_s) << none;
    }
    void anSshReportDecidesAlone()
    {
        QFETCH(QString, output);
        QFETCH(std::optional<QString>, expected);
        QCOMPARE(ruleFor({Tool::Ffmpeg, 125, output}), expected);
    }

    // The rule comes from what the tool said last: yt-dlp's final error before the
    // warnings of its retries, the last line of ffmpeg that a rule knows.
    void theFinalErrorOutweighsWhatCameBefore_data()
    {
        QTest::addColumn<Tool>("tool");
        QTest::addColumn<QString>("output");
        QTest::addColumn<std::optional<QString>>("expected");
        const QString retried404 = u"WARNING: [youtube] HTTP Error 404: Not Found. Retrying (1/3)...\n"_s;
        QTest::newRow("a retried 404, then 429")
            << Tool::Downloader
            << retried404
                   + u"ERROR: [youtube] aaaaaaaaaaa: Unable to download API page: HTTP Error 429: Too Many "
                     u"Requests (caused by <HTTPError 429: 'Too Many Requests'>)\n"_s
            << rule("http-429");
        // With no final error that a rule knows, the warnings are what there is to go by.
        QTest::newRow("a retried 404, then an error no rule knows")
            << Tool::Downloader << retried404 + u"ERROR: [youtube] aaaaaaaaaaa: something new\n"_s << rule("http-404");
        QTest::newRow("a retried 404, the run cut off") << Tool::Downloader << retried404 << rule("http-404");
        // A newer ffmpeg names the input after the error, then says what happened.
        QTest::newRow("missing input named after a message")
            << Tool::Ffmpeg
            << u"Error opening input file Permission Denied.mkv.\nError opening input files: No such file or directory\n"_s
            << rule("missing-input");
        QTest::newRow("mktorrent's missing source named after a message")
            << Tool::Torrent << u"Error stat'ing 'Permission denied.mkv': No such file or directory\n"_s
            << rule("missing-input");
    }
    void theFinalErrorOutweighsWhatCameBefore()
    {
        QFETCH(Tool, tool);
        QFETCH(QString, output);
        QFETCH(std::optional<QString>, expected);
        QCOMPARE(ruleFor({tool, 1, output}), expected);
    }

    void theWebmCaseSaysWhatToDoAndNamesTheIncompleteFile()
    {
        const ToolFailure failure{Tool::Ffmpeg, 1, recording(QStringLiteral("ffmpeg_webm_h264")),
                                  QStringLiteral("clip_converted.webm")};
        QCOMPARE(*forRun(failure),
                 QStringLiteral("💡 ไฟล์ WEBM เก็บได้เฉพาะวิดีโอ VP8/VP9/AV1 กับเสียง Vorbis/Opus แต่ไฟล์นี้ใช้รหัสอื่น "
                                "การเปลี่ยนนามสกุลโดยไม่เข้ารหัสใหม่จึงทำไม่ได้: เลือก MKV หรือ MP4 แทน "
                                "ไฟล์ \"clip_converted.webm\" ที่งานนี้ทิ้งไว้ไม่สมบูรณ์ ใช้งานไม่ได้ (โปรแกรมไม่ลบให้)"));
        // A name with a line break still gives one line; an unknown failure names nothing.
        QVERIFY(!forRun({Tool::Ffmpeg, 1, QStringLiteral("No space left on device"), QStringLiteral("a\nb.mp4")})
                     ->contains(u'\n'));
        QCOMPARE(forRun({Tool::Ffmpeg, 1, QStringLiteral("something new"), QStringLiteral("clip_converted.webm")}),
                 none);
    }

    void theFilesARunNamesAreItsOutputs()
    {
        QCOMPARE(namedOutputs(Tool::Downloader, recording(u"ytdlp_cut_off_then_403_stdout"_s)),
                 QStringList{u"cut_[cut].mp4"_s});
        QCOMPARE(namedOutputs(Tool::Downloader, recording(u"ytdlp_resumed_then_403_stdout"_s)),
                 QStringList{u"resume_[resume].mp4"_s});
        // A video and its sound, each a download of its own.
        QCOMPARE(namedOutputs(Tool::Downloader, u"[download] Destination: /downloads/a_[x].f137.mp4\n\r[download] 100%"
                                                u"\n[download] Destination: /downloads/a_[x].f140.m4a\n"_s),
                 (QStringList{u"a_[x].f137.mp4"_s, u"a_[x].f140.m4a"_s}));
        QCOMPARE(namedOutputs(Tool::Ffmpeg, recording(u"ffmpeg_disk_full"_s)), QStringList{u"clip_converted.mp4"_s});
        // A name handed over as "./NAME", and one holding a quote.
        QCOMPARE(namedOutputs(Tool::Ffmpeg, u"Output #0, mp4, to './-it's: here.mp4':\n"_s),
                 QStringList{u"-it's: here.mp4"_s});
        // ffmpeg names no output when it cannot write the header; the input is no output.
        QCOMPARE(namedOutputs(Tool::Ffmpeg, recording(u"ffmpeg_webm_h264"_s)), QStringList());
        QCOMPARE(namedOutputs(Tool::Torrent, recording(u"mktorrent_output_exists"_s)), QStringList());
    }

    void anIncompleteFileIsNamedOnlyWhenTheRunNamedIt_data()
    {
        QTest::addColumn<Tool>("tool");
        QTest::addColumn<QString>("errorOutput");
        QTest::addColumn<QString>("standardOutput");
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("named");
        const QString cutOff = recording(u"ytdlp_cut_off_then_403"_s);
        const QString destination = recording(u"ytdlp_cut_off_then_403_stdout"_s);
        QTest::newRow("the download's own .part")
            << Tool::Downloader << cutOff << destination << u"cut_[cut].mp4.part"_s << true;
        QTest::newRow("resumed") << Tool::Downloader << recording(u"ytdlp_resumed_then_403"_s)
                                 << recording(u"ytdlp_resumed_then_403_stdout"_s) << u"resume_[resume].mp4.part"_s
                                 << true;
        QTest::newRow("another .part in the folder")
            << Tool::Downloader << cutOff << destination << u"browser_download.mp4.part"_s << false;
        QTest::newRow("a download that named nothing")
            << Tool::Downloader << cutOff << QString() << u"cut_[cut].mp4.part"_s << false;
        QTest::newRow("ffmpeg's output") << Tool::Ffmpeg << recording(u"ffmpeg_disk_full"_s) << QString()
                                         << u"clip_converted.mp4"_s << true;
        QTest::newRow("not ffmpeg's output")
            << Tool::Ffmpeg << recording(u"ffmpeg_disk_full"_s) << QString() << u"clip.mkv"_s << false;
        // ffmpeg stopped before it named its output: the program's name for it stands.
        QTest::newRow("ffmpeg named none") << Tool::Ffmpeg << recording(u"ffmpeg_webm_h264_named_permission_denied"_s)
                                           << QString() << u"Permission Denied_converted.webm"_s << true;
        QTest::newRow("vcsi names none") << Tool::ContactSheet << recording(u"vcsi_disk_full"_s) << QString()
                                         << u"clip_thumb.jpg"_s << true;
    }
    void anIncompleteFileIsNamedOnlyWhenTheRunNamedIt()
    {
        QFETCH(Tool, tool);
        QFETCH(QString, errorOutput);
        QFETCH(QString, standardOutput);
        QFETCH(QString, file);
        QFETCH(bool, named);
        ToolFailure failure{tool, 1, errorOutput, file};
        failure.standardOutput = standardOutput;
        const std::optional<QString> line = forRun(failure);
        QVERIFY(line);
        QCOMPARE(line->contains(incompleteSentence(file)), named);
    }

    void aClientThatCannotStartIsExplained()
    {
        QVERIFY(forStartFailure(QStringLiteral("docker: command not found in PATH (/usr/bin)"))
                    ->startsWith(QStringLiteral("💡 ไม่พบคำสั่ง docker")));
        QCOMPARE(forStartFailure(QStringLiteral("Cannot move \"a.mkv\": Permission denied")), none);
        QCOMPARE(forStartFailure(QString()), none);
    }

    void aRunLeavesAFileBehindOnlyWhenItWroteIt()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("clip_converted.webm"));
        // Nothing written: nothing left.
        const FileMark absent = markOf(path);
        QVERIFY(!leftBehind(absent, path));
        // A new file, even an empty one, is the run's.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QVERIFY(leftBehind(absent, path));
        // A file from before that the run did not touch is not.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(264, 'x'));
        file.close();
        const FileMark before = markOf(path);
        QVERIFY(!leftBehind(before, path));
        // One the run rewrote is.
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray(100, 'y'));
        file.close();
        QVERIFY(leftBehind(before, path));
    }

    // The downloader's ".part": only the one of the destination the run's output named,
    // and only when the run wrote it.
    void aDownloadLeavesThePartOfTheFileItNamed()
    {
        QTemporaryDir dir;
        const auto write = [&](const QString &name, const QByteArray &data) {
            QFile part(dir.filePath(name));
            QVERIFY(part.open(QIODevice::WriteOnly | QIODevice::Append));
            part.write(data);
        };
        const QString output = recording(u"ytdlp_resumed_then_403_stdout"_s);
        write(u"resume_[resume].mp4.part"_s, "from an earlier run");
        const QHash<QString, FileMark> before = marksIn(dir.path(), u".part"_s);
        // Another download writes beside it (sorted first); this run wrote nothing yet.
        write(u"a_browser_download.mp4.part"_s, "someone else's");
        QCOMPARE(partLeftBehind(before, dir.path(), output), QString());
        // The run resumes its own.
        write(u"resume_[resume].mp4.part"_s, "and more");
        QCOMPARE(partLeftBehind(before, dir.path(), output), u"resume_[resume].mp4.part"_s);
        // Output that names no destination names no file; nor does an unknown folder.
        QCOMPARE(partLeftBehind(before, dir.path(), recording(u"ytdlp_http_403"_s)), QString());
        QCOMPARE(partLeftBehind(before, QString(), output), QString());

        // A video and its sound, both written: the sound's, the one being written last.
        write(u"a_[x].f137.mp4.part"_s, "video");
        write(u"a_[x].f140.m4a.part"_s, "sound");
        QCOMPARE(partLeftBehind(before, dir.path(),
                                u"[download] Destination: /downloads/a_[x].f137.mp4\n"
                                u"[download] Destination: /downloads/a_[x].f140.m4a\n"_s),
                 u"a_[x].f140.m4a.part"_s);
    }
};

QTEST_GUILESS_MAIN(ExplanationsTest)
#include "explanations_test.moc"
