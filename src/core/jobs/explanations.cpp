#include "core/jobs/explanations.h"

#include "core/commands/ytdlp.h"

#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QStringList>

#include <algorithm>

namespace corvalo::explain {

namespace {

// Which tools' output a rule reads, as a set of bits.
using Tools = unsigned;
constexpr Tools bit(Tool tool)
{
    return 1u << unsigned(tool);
}
constexpr Tools downloader = bit(Tool::Downloader);
constexpr Tools ffmpeg = bit(Tool::Ffmpeg);
constexpr Tools contactSheet = bit(Tool::ContactSheet);
constexpr Tools torrent = bit(Tool::Torrent);
constexpr Tools mediaInfo = bit(Tool::MediaInfo);
constexpr Tools fileTools = ffmpeg | contactSheet | torrent | mediaInfo;
constexpr Tools everyTool = downloader | fileTools;

// One rule: a failed run of one of `tools` whose error output holds any of `pieces`
// (letter case aside) in a line it reads is explained by `text`. Within a line the first
// rule that matches wins, so a narrow message stands before a wide one that it also holds.
struct Rule
{
    QString id;
    Tools tools;
    QStringList pieces;
    QString text;
    // Only for a download through a proxy: then a connection that fails is the proxy's.
    bool throughProxyOnly = false;
};

// Every failure that Corvalo explains, in three tables. docs/ARCHITECTURE.md lists where
// each message comes from; tests/data/failures/ holds the recorded ones.
//
// An engine on another machine, reached over SSH (a context whose host is
// ssh://USER@HOST:PORT): the client runs `ssh ... -- HOST docker system dial-stdio` and,
// when that fails, reports it with what ssh and the remote shell wrote after "stderr="
// (sshReport()). These rules read that report as one text, before any other rule, and
// within it the first rule of the table that matches wins: the narrow causes first, the
// bare exit of ssh last.
const QList<Rule> &sshRules()
{
    static const QList<Rule> table = {
        // The client was waiting on a running container when ssh ended: the connection
        // was cut mid-job, whatever ssh said of it.
        {QStringLiteral("remote-lost"),
         everyTool,
         {QStringLiteral("waiting for container")},
         QStringLiteral("การเชื่อมต่อกับเครื่องที่รันเครื่องมือขาดไประหว่างที่งานกำลังทำอยู่ งานนี้จึงไม่เสร็จ: "
                        "ตรวจว่าเครื่องนั้นยังเปิดอยู่และเครือข่ายใช้ได้ แล้วเริ่มงานนี้ใหม่")},
        // ssh ends this warning, too, with "Host key verification failed.".
        {QStringLiteral("remote-host-changed"),
         everyTool,
         {QStringLiteral("REMOTE HOST IDENTIFICATION HAS CHANGED")},
         QStringLiteral("กุญแจ SSH ของเครื่องที่รันเครื่องมือไม่ตรงกับที่เครื่องนี้บันทึกไว้ จึงไม่เชื่อมต่อ: "
                        "ถ้าแน่ใจว่าเครื่องนั้นเปลี่ยนกุญแจจริง (เช่น เพิ่งติดตั้งระบบใหม่) ลบกุญแจเดิมด้วยคำสั่ง "
                        "ssh-keygen -R ที่แสดงในข้อความด้านบน แล้วสั่ง ssh ผู้ใช้@เครื่อง ใน Terminal เพื่อยอมรับกุญแจใหม่; "
                        "ถ้าไม่แน่ใจ อย่าเพิ่งเชื่อมต่อ เพราะอาจมีผู้ดักการเชื่อมต่ออยู่")},
        // Strict checking in batch mode says which key it lacks; without a terminal to ask
        // on, ssh says only the last line.
        {QStringLiteral("remote-host-unknown"),
         everyTool,
         {QStringLiteral("Host key verification failed"), QStringLiteral("host key is known for")},
         QStringLiteral("เครื่องนี้ยังไม่รู้จักกุญแจ SSH ของเครื่องที่รันเครื่องมือ จึงยังไม่เชื่อมต่อ: เปิด Terminal "
                        "แล้วสั่ง ssh ผู้ใช้@เครื่อง หนึ่งครั้ง (ใส่ -p พอร์ต ถ้าที่อยู่มีพอร์ต) ตรวจว่าเป็นเครื่องที่ถูกต้อง "
                        "แล้วตอบ yes เพื่อยอมรับกุญแจ จากนั้นลองใหม่")},
        // "Permission denied (publickey)." and its kin ("(publickey,password)."): the
        // server took none of the keys, and a password cannot be typed here.
        {QStringLiteral("remote-key-refused"),
         everyTool,
         {QStringLiteral("Permission denied ("), QStringLiteral("Too many authentication failures")},
         QStringLiteral("เครื่องที่รันเครื่องมือไม่ยอมรับกุญแจ SSH ของเครื่องนี้: เพิ่มกุญแจให้บัญชีบนเครื่องนั้น "
                        "(เช่น สั่ง ssh-copy-id ผู้ใช้@เครื่อง ใน Terminal) หรือตรวจชื่อผู้ใช้ในที่อยู่ของเครื่อง แล้วลองใหม่")},
        // "ssh: connect to host HOST port PORT: Connection refused" (or "Connection timed
        // out", "No route to host", "Network is unreachable"), a name that does not
        // resolve, a server that sends nothing.
        {QStringLiteral("remote-unreachable"),
         everyTool,
         {QStringLiteral("ssh: connect to host"), QStringLiteral("Could not resolve hostname"),
          QStringLiteral("banner exchange")},
         QStringLiteral("ติดต่อเครื่องที่รันเครื่องมือไม่ได้ (หาชื่อเครื่องไม่พบ ถูกปฏิเสธ หรือไม่ตอบ): "
                        "ตรวจว่าเครื่องนั้นเปิดอยู่ เปิดบริการ SSH ไว้ และชื่อเครื่องกับพอร์ตในที่อยู่ของเครื่องถูกต้อง "
                        "หรือเลือก \"เครื่องนี้\" ที่ \"เครื่องที่รันเครื่องมือ\" เพื่อรันบนเครื่องนี้แทน")},
        // The remote shell's exit for a command it cannot find (127, "sh: 1: docker: not
        // found", "bash: line 1: docker: command not found") or cannot run (126).
        {QStringLiteral("remote-no-docker"),
         everyTool,
         {QStringLiteral("exit status 127"), QStringLiteral("exit status 126")},
         QStringLiteral("เชื่อมต่อเครื่องที่รันเครื่องมือได้ แต่เครื่องนั้นรันคำสั่ง docker ไม่ได้: ติดตั้ง Docker "
                        "บนเครื่องนั้น หรือถ้าติดตั้งแล้ว ให้คำสั่ง docker อยู่ใน PATH ของการเชื่อมต่อ SSH "
                        "(ลองสั่ง ssh ผู้ใช้@เครื่อง docker version ใน Terminal)")},
        // The remote engine that does not answer its client there (stopped, or its
        // socket closed to the account): the client here says so of the helper's
        // stand-in address, http://docker.example.com.
        {QStringLiteral("remote-engine-not-running"),
         everyTool,
         {QStringLiteral("Cannot connect to the Docker daemon"), QStringLiteral("Is the docker daemon running"),
          QStringLiteral("permission denied while trying to connect to the Docker daemon")},
         QStringLiteral("เชื่อมต่อเครื่องที่รันเครื่องมือได้ แต่ Docker บนเครื่องนั้นไม่ตอบ: ตรวจว่า Docker "
                        "บนเครื่องนั้นทำงานอยู่ และบัญชีในที่อยู่ของเครื่องมีสิทธิ์ใช้ Docker (เช่น อยู่ในกลุ่ม docker) "
                        "แล้วลองใหม่")},
        // ssh's own failure (its exit status 255) for a cause the rules above do not know.
        {QStringLiteral("remote-ssh"),
         everyTool,
         {QStringLiteral("exit status 255")},
         QStringLiteral("เชื่อมต่อ SSH ไปยังเครื่องที่รันเครื่องมือไม่สำเร็จ: สั่ง ssh ผู้ใช้@เครื่อง ใน Terminal "
                        "เพื่อดูสาเหตุ ตรวจที่อยู่ของเครื่อง หรือเลือก \"เครื่องนี้\" ที่ \"เครื่องที่รันเครื่องมือ\" "
                        "เพื่อรันบนเครื่องนี้แทน")},
    };
    return table;
}

// The container engine and its client: the tool never ran, or was cut off. Their rules
// read every line before any of the tools' rules, since the client's word is the cause
// of whatever the tool said last.
const QList<Rule> &engineRules()
{
    static const QList<Rule> table = {
        {QStringLiteral("engine-not-running"),
         everyTool,
         {QStringLiteral("Is the docker daemon running"), QStringLiteral("Cannot connect to the Docker daemon"),
          QStringLiteral("Cannot connect to Podman")},
         QStringLiteral("Docker ไม่ได้ทำงานอยู่ งานจึงเริ่มไม่ได้: เปิด OrbStack หรือ Docker Desktop ให้ทำงานก่อน "
                        "แล้วลองใหม่อีกครั้ง")},
        {QStringLiteral("engine-access"),
         everyTool,
         {QStringLiteral("permission denied while trying to connect to the Docker daemon")},
         QStringLiteral("บัญชีผู้ใช้นี้ไม่มีสิทธิ์สั่งงาน Docker: ให้ผู้ดูแลเครื่องเพิ่มสิทธิ์ใช้ Docker ให้บัญชีนี้ "
                        "แล้วลองใหม่")},
        {QStringLiteral("engine-lost"),
         everyTool,
         // The client lost the engine, or the engine stopped the container as it shut
         // down (ffmpeg ends on the terminate signal it then gets; a stop from this
         // program kills the tool instead, and a stop is never explained).
         {QStringLiteral("waiting for container"), QStringLiteral("received signal 15")},
         QStringLiteral("Docker หยุดทำงานหรือขาดการติดต่อระหว่างที่งานกำลังทำอยู่ งานนี้จึงไม่เสร็จ: "
                        "เปิด Docker ให้ทำงานอีกครั้ง แล้วเริ่มงานนี้ใหม่")},
        {QStringLiteral("engine-mount-denied"),
         everyTool,
         {QStringLiteral("Mounts denied"), QStringLiteral("is not shared from the host"),
          QStringLiteral("are not shared from"), QStringLiteral("is not shared from OS X")},
         QStringLiteral("Docker ไม่ได้รับอนุญาตให้เปิดโฟลเดอร์ของไฟล์นี้: เพิ่มโฟลเดอร์นี้ใน Docker Desktop ที่ "
                        "Settings → Resources → File sharing หรือย้ายไฟล์ไปไว้ในโฟลเดอร์ผู้ใช้ของคุณ แล้วลองใหม่")},
        {QStringLiteral("engine-mount-missing"),
         everyTool,
         {QStringLiteral("bind source path does not exist"), QStringLiteral("Error: statfs "),
          QStringLiteral("invalid mount config")},
         QStringLiteral("Docker หาโฟลเดอร์ของไฟล์นี้ไม่พบ (อาจถูกย้าย เปลี่ยนชื่อ หรืออยู่ในไดรฟ์ที่ถอดออกไปแล้ว): "
                        "เลือกไฟล์หรือโฟลเดอร์ใหม่อีกครั้ง")},
        {QStringLiteral("engine-image"),
         everyTool,
         {QStringLiteral("pull access denied"), QStringLiteral("manifest unknown"),
          QStringLiteral("Error response from daemon: Get "), QStringLiteral("Error response from daemon: Head "),
          QStringLiteral("failed to resolve reference"), QStringLiteral("initializing source docker://"),
          QStringLiteral("Error: unable to copy from source"), QStringLiteral("reached your pull rate limit"),
          QStringLiteral("repository does not exist")},
         QStringLiteral("Docker ดึงอิมเมจของเครื่องมือมาไม่ได้ (ครั้งแรกที่ใช้เครื่องมือแต่ละตัว Docker "
                        "ต้องดาวน์โหลดอิมเมจก่อน): ตรวจการเชื่อมต่ออินเทอร์เน็ต แล้วลองใหม่อีกครั้ง")},
    };
    return table;
}

// The tools' own failures and what they meet on the user's disk.
const QList<Rule> &toolRules()
{
    static const QList<Rule> table = {
        // What every tool meets on the user's disk.
        {QStringLiteral("disk-full"),
         everyTool,
         {QStringLiteral("No space left on device"), QStringLiteral("Disk quota exceeded")},
         QStringLiteral("พื้นที่ดิสก์เต็ม เครื่องมือจึงเขียนไฟล์ต่อไม่ได้: ลบไฟล์ที่ไม่ใช้แล้ว "
                        "หรือย้ายงานไปไว้ในดิสก์ที่มีที่ว่างพอ แล้วลองใหม่")},
        {QStringLiteral("no-permission"),
         everyTool,
         {QStringLiteral("Read-only file system"), QStringLiteral("Permission denied")},
         QStringLiteral("เครื่องมือไม่มีสิทธิ์เขียนหรืออ่านไฟล์ในโฟลเดอร์นี้: ตรวจสิทธิ์ของโฟลเดอร์ "
                        "หรือย้ายไฟล์ไปไว้ในโฟลเดอร์ที่เขียนได้ แล้วลองใหม่")},

        // ffmpeg (and ffprobe, and the ffmpeg that vcsi drives).
        {QStringLiteral("webm-codecs"),
         ffmpeg,
         {QStringLiteral("are supported for WebM")},
         QStringLiteral("ไฟล์ WEBM เก็บได้เฉพาะวิดีโอ VP8/VP9/AV1 กับเสียง Vorbis/Opus แต่ไฟล์นี้ใช้รหัสอื่น "
                        "การเปลี่ยนนามสกุลโดยไม่เข้ารหัสใหม่จึงทำไม่ได้: เลือก MKV หรือ MP4 แทน")},
        {QStringLiteral("container-codecs"),
         ffmpeg,
         {QStringLiteral("codec not currently supported in container"), QStringLiteral("Could not find tag for codec")},
         QStringLiteral("ไฟล์ปลายทางแบบที่เลือกเก็บสตรีมบางส่วนของไฟล์นี้ไม่ได้ (เช่น คำบรรยายหรือเสียงบางรหัสใน MP4): "
                        "เลือก MKV ซึ่งเก็บได้แทบทุกแบบ")},
        {QStringLiteral("not-a-video"),
         ffmpeg | contactSheet,
         {QStringLiteral("Invalid data found when processing input"), QStringLiteral("moov atom not found")},
         QStringLiteral("อ่านไฟล์นี้เป็นวิดีโอไม่ได้ ไฟล์อาจเสียหาย ดาวน์โหลดมาไม่ครบ หรือไม่ใช่ไฟล์วิดีโอ: "
                        "ลองเปิดด้วยโปรแกรมเล่นวิดีโอ หรือดาวน์โหลดไฟล์ใหม่")},
        {QStringLiteral("missing-input"),
         fileTools,
         {QStringLiteral("No such file")},
         QStringLiteral("หาไฟล์ต้นฉบับไม่พบ อาจถูกย้าย เปลี่ยนชื่อ หรือลบไปแล้ว: เลือกไฟล์ใหม่อีกครั้ง")},

        // mediainfo: the image says so when it gets no report of the file, or one
        // without any media format (mediainfo itself exits with 0 then).
        {QStringLiteral("media-unreadable"),
         mediaInfo,
         {QStringLiteral("recognises no media format"), QStringLiteral("MediaInfo cannot open")},
         QStringLiteral("MediaInfo อ่านข้อมูลของไฟล์นี้ไม่ได้ ไฟล์อาจเสียหาย ดาวน์โหลดมาไม่ครบ หรือไม่ใช่ไฟล์วิดีโอ: "
                        "ลองเปิดด้วยโปรแกรมเล่นวิดีโอ หรือดาวน์โหลดไฟล์ใหม่")},

        // mktorrent.
        {QStringLiteral("piece-length"),
         torrent,
         {QStringLiteral("piece length must be")},
         QStringLiteral("ขนาดชิ้น (Piece size) ที่เลือกใช้กับ mktorrent ไม่ได้ ต้องอยู่ระหว่าง 15 ถึง 28: "
                        "เลือกขนาดชิ้นใหม่ แล้วลองอีกครั้ง")},
        {QStringLiteral("torrent-exists"),
         torrent,
         {QStringLiteral("File exists")},
         QStringLiteral("มีไฟล์ชื่อเดียวกับไฟล์ .torrent ที่จะสร้างอยู่แล้ว และ mktorrent ไม่เขียนทับ: "
                        "ย้ายหรือเปลี่ยนชื่อไฟล์เดิม แล้วลองใหม่")},

        // yt-dlp: what the site says of the video, narrow messages first.
        {QStringLiteral("age-restricted"),
         downloader,
         {QStringLiteral("confirm your age"), QStringLiteral("age-restricted")},
         QStringLiteral("วิดีโอนี้จำกัดอายุผู้ชม ต้องลงชื่อเข้าใช้เว็บไซต์จึงจะดูได้: "
                        "กด \"เลือกไฟล์คุกกี้\" แล้วเลือกไฟล์ cookies.txt จากเบราว์เซอร์ที่ลงชื่อเข้าใช้เว็บไซต์นี้ไว้ "
                        "ด้วยบัญชีที่ยืนยันอายุแล้ว จากนั้นลองใหม่")},
        {QStringLiteral("bot-check"),
         downloader,
         {QStringLiteral("not a bot")},
         QStringLiteral("YouTube ขอให้ยืนยันว่าไม่ใช่บอท จึงไม่ยอมให้ดาวน์โหลด: ไฟล์คุกกี้จากเบราว์เซอร์"
                        "ที่ลงชื่อเข้าใช้ YouTube ไว้อาจช่วยได้ (กด \"เลือกไฟล์คุกกี้\"); เครื่องมือดาวน์โหลดรุ่นใหม่"
                        "ก็อาจผ่านได้ (กด \"อัปเดตเครื่องมือ\"); หรือรอสักพัก เปลี่ยนเครือข่ายหรือ Proxy แล้วลองใหม่")},
        {QStringLiteral("private-video"),
         downloader,
         {QStringLiteral("Private video"), QStringLiteral("This video is private")},
         QStringLiteral("วิดีโอนี้เป็นแบบส่วนตัว ดูได้เฉพาะผู้ที่เจ้าของให้สิทธิ์: ถ้าบัญชีของคุณได้รับสิทธิ์ "
                        "กด \"เลือกไฟล์คุกกี้\" แล้วเลือกไฟล์ cookies.txt จากเบราว์เซอร์ที่ลงชื่อเข้าใช้บัญชีนั้นไว้; "
                        "ถ้าไม่ ตรวจลิงก์กับเจ้าของวิดีโอ")},
        {QStringLiteral("region-blocked"),
         downloader,
         {QStringLiteral("available in your country"), QStringLiteral("not available from your location"),
          QStringLiteral("geo restriction"), QStringLiteral("geo-restricted")},
         QStringLiteral("วิดีโอนี้เปิดให้ดูได้เฉพาะบางประเทศ: ใส่ Proxy ของประเทศที่ดูวิดีโอนี้ได้ แล้วลองใหม่")},
        {QStringLiteral("members-only"),
         downloader,
         {QStringLiteral("members-only"), QStringLiteral("Join this channel to get access")},
         QStringLiteral("วิดีโอนี้ดูได้เฉพาะสมาชิกของช่อง: ถ้าคุณเป็นสมาชิก กด \"เลือกไฟล์คุกกี้\" "
                        "แล้วเลือกไฟล์ cookies.txt จากเบราว์เซอร์ที่ลงชื่อเข้าใช้บัญชีสมาชิกไว้ จากนั้นลองใหม่")},
        {QStringLiteral("not-started"),
         downloader,
         {QStringLiteral("This live event will begin"), QStringLiteral("Premieres in")},
         QStringLiteral("ไลฟ์หรือรอบฉายนี้ยังไม่เริ่ม: รอให้เริ่มหรือจบก่อน แล้วลองใหม่")},
        {QStringLiteral("drm"),
         downloader,
         {QStringLiteral("DRM protected")},
         QStringLiteral("วิดีโอนี้มีการป้องกันลิขสิทธิ์ (DRM): เครื่องมือดาวน์โหลดจึงดาวน์โหลดไม่ได้")},
        {QStringLiteral("video-removed"),
         downloader,
         {QStringLiteral("Video unavailable"), QStringLiteral("has been removed"),
          QStringLiteral("no longer available"), QStringLiteral("has been terminated")},
         QStringLiteral("วิดีโอนี้ถูกลบหรือไม่เปิดให้ดูแล้ว: ตรวจลิงก์อีกครั้ง")},

        // yt-dlp: the proxy and the network, before the site's HTTP answers. Through a
        // proxy every connection goes to the proxy, so one that fails is the proxy's, and
        // a refusal may be the proxy's as well as the site's.
        {QStringLiteral("proxy"),
         downloader,
         {QStringLiteral("Unable to connect to proxy"), QStringLiteral("ProxyError"),
          QStringLiteral("Tunnel connection failed"), QStringLiteral("Proxy Authentication Required"),
          QStringLiteral("HTTP Error 407")},
         QStringLiteral("เชื่อมต่อผ่าน Proxy ไม่ได้: ตรวจที่อยู่ พอร์ต ชนิดของ Proxy (http:// หรือ socks5://) "
                        "และชื่อผู้ใช้กับรหัสผ่านของ Proxy ถ้ามี หรือเว้นช่อง Proxy ว่างไว้เพื่อดาวน์โหลดโดยตรง")},
        {QStringLiteral("proxy-connection"),
         downloader,
         {QStringLiteral("Connection refused"), QStringLiteral("timed out"), QStringLiteral("Network is unreachable"),
          QStringLiteral("Name or service not known"), QStringLiteral("Temporary failure in name resolution"),
          QStringLiteral("nodename nor servname"), QStringLiteral("Failed to resolve")},
         QStringLiteral("เชื่อมต่อ Proxy ไม่ได้ (Proxy ไม่ตอบหรือปฏิเสธการเชื่อมต่อ): ตรวจที่อยู่และพอร์ตของ Proxy "
                        "ว่าถูกต้องและ Proxy เปิดอยู่ หรือเว้นช่อง Proxy ว่างไว้เพื่อดาวน์โหลดโดยตรง"),
         true},
        {QStringLiteral("proxy-403"),
         downloader,
         {QStringLiteral("HTTP Error 403")},
         QStringLiteral("Proxy หรือเว็บไซต์ปฏิเสธการดาวน์โหลด (HTTP 403): ลองเว้นช่อง Proxy ว่างไว้เพื่อดูว่าใครปฏิเสธ; "
                        "ถ้าเป็นเว็บไซต์ ไฟล์คุกกี้จากเบราว์เซอร์ที่ลงชื่อเข้าใช้เว็บไซต์นี้ไว้อาจช่วยได้ "
                        "(กด \"เลือกไฟล์คุกกี้\" หรือส่งออกไฟล์ใหม่ถ้าไฟล์เดิมเก่าแล้ว) "
                        "หรือเครื่องมือดาวน์โหลดอาจเก่าเกินไป (กด \"อัปเดตเครื่องมือ\")"),
         true},
        // A proxy that asks for a password answers a wrong one with 407, or (tinyproxy)
        // with 401 to a plain web address; a tunnel it refuses is the "proxy" rule's.
        {QStringLiteral("proxy-401"),
         downloader,
         {QStringLiteral("HTTP Error 401")},
         QStringLiteral("Proxy หรือเว็บไซต์ขอชื่อผู้ใช้และรหัสผ่าน (HTTP 401): ถ้า Proxy มีรหัสผ่าน ตรวจชื่อผู้ใช้"
                        "กับรหัสผ่านในช่อง Proxy (http://ชื่อผู้ใช้:รหัสผ่าน@ที่อยู่:พอร์ต); ลองเว้นช่อง Proxy ว่างไว้"
                        "เพื่อดูว่าใครขอ; ถ้าเป็นเว็บไซต์ กด \"เลือกไฟล์คุกกี้\" แล้วเลือกไฟล์ cookies.txt "
                        "จากเบราว์เซอร์ที่ลงชื่อเข้าใช้เว็บไซต์นี้ไว้"),
         true},
        {QStringLiteral("http-401"),
         downloader,
         {QStringLiteral("HTTP Error 401")},
         QStringLiteral("เว็บไซต์ขอให้ลงชื่อเข้าใช้ก่อนดาวน์โหลด (HTTP 401): กด \"เลือกไฟล์คุกกี้\" แล้วเลือกไฟล์ "
                        "cookies.txt จากเบราว์เซอร์ที่ลงชื่อเข้าใช้เว็บไซต์นี้ไว้ (หรือส่งออกไฟล์ใหม่ถ้าไฟล์เดิมเก่าแล้ว) "
                        "จากนั้นลองใหม่")},
        {QStringLiteral("http-403"),
         downloader,
         {QStringLiteral("HTTP Error 403")},
         QStringLiteral("เว็บไซต์ปฏิเสธการดาวน์โหลด (HTTP 403): ถ้าเว็บไซต์ให้ดูเฉพาะผู้ที่ลงชื่อเข้าใช้ "
                        "ไฟล์คุกกี้จากเบราว์เซอร์ที่ลงชื่อเข้าใช้เว็บไซต์นี้ไว้อาจช่วยได้ (กด \"เลือกไฟล์คุกกี้\" "
                        "หรือส่งออกไฟล์ใหม่ถ้าไฟล์เดิมเก่าแล้ว); เครื่องมือดาวน์โหลดอาจเก่าเกินไป "
                        "(กด \"อัปเดตเครื่องมือ\"); หรือวิดีโออาจเป็นแบบส่วนตัว ถูกลบ หรือจำกัดให้ดูได้บางประเทศ")},
        {QStringLiteral("http-404"),
         downloader,
         {QStringLiteral("HTTP Error 404")},
         QStringLiteral("ไม่พบหน้าหรือไฟล์ตามลิงก์นี้ (HTTP 404): ตรวจว่าลิงก์ถูกต้อง วิดีโออาจถูกลบไปแล้ว")},
        {QStringLiteral("http-429"),
         downloader,
         {QStringLiteral("HTTP Error 429"), QStringLiteral("Too Many Requests")},
         QStringLiteral("เว็บไซต์จำกัดจำนวนการดาวน์โหลดเพราะมีคำขอมากเกินไป (HTTP 429): รอสักพัก "
                        "แล้วลองใหม่โดยใส่ลิงก์ทีละน้อยลง")},
        {QStringLiteral("format-unavailable"),
         downloader,
         {QStringLiteral("Requested format is not available")},
         QStringLiteral("วิดีโอนี้ไม่มีความละเอียดหรือรูปแบบที่เลือก: เลือกความละเอียด \"Best (ดีที่สุดเท่าที่มี)\" "
                        "แล้วลองใหม่")},
        {QStringLiteral("unsupported-url"),
         downloader,
         {QStringLiteral("Unsupported URL")},
         QStringLiteral("เครื่องมือดาวน์โหลดไม่รู้จักลิงก์นี้ว่าเป็นหน้าวิดีโอ: ตรวจว่าลิงก์เปิดวิดีโอได้ในเบราว์เซอร์ "
                        "และเป็นลิงก์ของหน้าวิดีโอเอง; หากเว็บไซต์เพิ่งเปลี่ยน เครื่องมือดาวน์โหลดรุ่นใหม่อาจรู้จัก "
                        "(กด \"อัปเดตเครื่องมือ\")")},
        {QStringLiteral("not-a-url"),
         downloader,
         {QStringLiteral("is not a valid URL")},
         QStringLiteral("ข้อความในบรรทัดนี้ไม่ใช่ลิงก์: ใส่ลิงก์เต็มที่ขึ้นต้นด้วย https:// บรรทัดละ 1 ลิงก์")},
        {QStringLiteral("unknown-host"),
         downloader,
         {QStringLiteral("Failed to resolve"), QStringLiteral("Name or service not known"),
          QStringLiteral("Temporary failure in name resolution"), QStringLiteral("nodename nor servname"),
          QStringLiteral("getaddrinfo failed")},
         QStringLiteral("หาเว็บไซต์ในลิงก์นี้ไม่พบ: ตรวจการเชื่อมต่ออินเทอร์เน็ตและการสะกดลิงก์ แล้วลองใหม่")},
        {QStringLiteral("no-connection"),
         downloader,
         {QStringLiteral("Connection refused"), QStringLiteral("timed out"), QStringLiteral("Network is unreachable")},
         QStringLiteral("เชื่อมต่อเว็บไซต์ไม่ได้ (ถูกปฏิเสธหรือหมดเวลา): ตรวจการเชื่อมต่ออินเทอร์เน็ต "
                        "แล้วลองใหม่อีกครั้ง")},
    };
    return table;
}

// A job step that could not run: the runner's own description of a missing client.
const QString clientMissing = QStringLiteral("docker: command not found");

QString line(const QString &text)
{
    return QStringLiteral("💡 ") + text;
}

// yt-dlp's partial download: the destination's name with this added.
const QString partSuffix = QStringLiteral(".part");

// The name of a file without its folder (a container's "/downloads/NAME", "./NAME").
QString fileNameOf(const QString &path)
{
    return path.mid(path.lastIndexOf(u'/') + 1);
}

// The lines of a run's output, without their line ends. A carriage return inside a line
// (ffmpeg's reports, yt-dlp's "ERROR: \r[download] ...") stays in it.
QStringList linesOf(const QString &output)
{
    QStringList lines = output.split(u'\n');
    for (QString &line : lines) {
        if (line.endsWith(u'\r'))
            line.chop(1);
    }
    return lines;
}

// A line in which the tool repeats names and metadata rather than saying what happened:
// ffmpeg names its inputs and outputs, and below them, indented, dumps their metadata
// (titles and tags hold anything), durations, streams and chapters, as it indents its
// build configuration; yt-dlp names the file it writes, and the formats it picked.
bool echoesNames(const QString &line)
{
    static const QStringList starts = {
        QStringLiteral("Input #"),
        QStringLiteral("Output #"),
        QStringLiteral("[download] Destination:"),
        QStringLiteral("[info] "),
        QStringLiteral("[Merger] Merging formats into"),
    };
    if (line.startsWith(u' ') || line.startsWith(u'\t'))
        return true;
    return std::any_of(starts.cbegin(), starts.cend(), [&](const QString &start) { return line.startsWith(start); });
}

// One line of a run's error output as the rules read it.
struct Line
{
    // What the engine's rules read: the whole line, the client's messages as they stand.
    QString whole;
    // What the tools' rules read. ffmpeg, mktorrent and vcsi write "NAME: what happened"
    // ("Permission denied.mkv: Invalid data found when processing input"): only what
    // follows the last ": ". yt-dlp's lines are read whole (its messages hold ": " of
    // their own, and --restrict-filenames leaves no space in the names it quotes).
    QString message;
    // yt-dlp's final error, which its warnings of retries it recovered from come before.
    bool finalError = false;
};

QList<Line> readLines(const ToolFailure &failure)
{
    QList<Line> read;
    for (const QString &line : linesOf(failure.errorOutput)) {
        if (line.isEmpty() || echoesNames(line))
            continue;
        const bool ytdlp = failure.tool == Tool::Downloader;
        const qsizetype colon = line.lastIndexOf(QStringLiteral(": "));
        read.append({line, ytdlp || colon < 0 ? line : line.mid(colon + 2),
                     ytdlp && line.startsWith(QStringLiteral("ERROR:"))});
    }
    return read;
}

// The first rule of `rules` for the failed run that `text` holds a piece of.
const Rule *ruleIn(const QList<Rule> &rules, const ToolFailure &failure, const QString &text)
{
    for (const Rule &rule : rules) {
        if (!(rule.tools & bit(failure.tool)) || (rule.throughProxyOnly && !failure.throughProxy))
            continue;
        for (const QString &piece : rule.pieces) {
            if (text.contains(piece, Qt::CaseInsensitive))
                return &rule;
        }
    }
    return nullptr;
}

// What the client says of a failed connection to an engine it reaches over SSH, from the
// line where it begins to the end of the output; empty when it says none. Two forms: the
// helper's "command [ssh ...] has exited with exit status N, ... installed on the remote
// host: stderr=WHAT SSH WROTE" (Docker 20.10 writes "please make sure ...", newer clients
// "make sure ..."), which the rest of ssh's lines follow; and "Cannot connect to the
// Docker daemon at http://docker.example.com", the helper's stand-in address, when the
// remote engine does not answer.
QString sshReport(const QString &output)
{
    static const QStringList marks = {
        QStringLiteral("installed on the remote host: stderr="),
        QStringLiteral("Cannot connect to the Docker daemon at http://docker.example.com"),
    };
    qsizetype at = -1;
    for (const QString &mark : marks) {
        const qsizetype found = output.indexOf(mark, 0, Qt::CaseInsensitive);
        if (found >= 0 && (at < 0 || found < at))
            at = found;
    }
    if (at < 0)
        return {};
    return output.mid(output.lastIndexOf(u'\n', at) + 1);
}

const Rule *ruleOf(const ToolFailure &failure)
{
    if (failure.exitCode == 0)
        return nullptr;
    // A connection over SSH that failed: the tool never ran, or its engine was lost, so
    // what ssh said decides, and a report that no rule knows gets no line rather than one
    // guessed from other rules (the tools' "Permission denied" is not ssh's).
    const QString report = sshReport(failure.errorOutput);
    if (!report.isEmpty())
        return ruleIn(sshRules(), failure, report);
    const QList<Line> lines = readLines(failure);
    // The engine's word first, then the tool's final error, then what the tool said
    // before it: in each, the last line that a rule knows.
    for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
        if (const Rule *rule = ruleIn(engineRules(), failure, line->whole))
            return rule;
    }
    for (const bool finalError : {true, false}) {
        for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
            if (line->finalError != finalError)
                continue;
            if (const Rule *rule = ruleIn(toolRules(), failure, line->message))
                return rule;
        }
    }
    return nullptr;
}

// True when the run's output vouches for the incomplete file the caller names: it names
// that file, or, for a tool whose output the program names on its command line, it
// names no other. yt-dlp's names are its destinations, whose ".part" is what it leaves.
bool namedByRun(const ToolFailure &failure)
{
    const QString name = fileNameOf(failure.incompleteFile);
    const QStringList named = namedOutputs(failure.tool, failure.standardOutput + u'\n' + failure.errorOutput);
    if (failure.tool == Tool::Downloader)
        return named.contains(name.endsWith(partSuffix) ? name.chopped(partSuffix.size()) : name);
    return named.isEmpty() || named.contains(name);
}

} // namespace

QString incompleteSentence(const QString &fileName)
{
    // One line whatever the name holds: a line break in it is shown as a space.
    QString name = fileName;
    name.replace(u'\n', u' ').replace(u'\r', u' ');
    return QStringLiteral(" ไฟล์ \"%1\" ที่งานนี้ทิ้งไว้ไม่สมบูรณ์ ใช้งานไม่ได้ (โปรแกรมไม่ลบให้)").arg(name);
}

std::optional<QString> ruleFor(const ToolFailure &failure)
{
    if (const Rule *rule = ruleOf(failure))
        return rule->id;
    return std::nullopt;
}

QStringList ruleIds()
{
    QStringList ids;
    for (const QList<Rule> *rules : {&sshRules(), &engineRules(), &toolRules()}) {
        for (const Rule &rule : *rules)
            ids.append(rule.id);
    }
    return ids;
}

std::optional<QString> forRun(const ToolFailure &failure)
{
    const Rule *rule = ruleOf(failure);
    if (!rule)
        return std::nullopt;
    QString text = line(rule->text);
    if (!failure.incompleteFile.isEmpty() && namedByRun(failure))
        text += incompleteSentence(failure.incompleteFile);
    return text;
}

std::optional<QString> forStartFailure(const QString &description)
{
    if (description.startsWith(clientMissing))
        return line(QStringLiteral("ไม่พบคำสั่ง docker ในเครื่องนี้: ติดตั้งและเปิด OrbStack หรือ Docker Desktop "
                                   "แล้วลองใหม่"));
    return std::nullopt;
}

FileMark markOf(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return {};
    return {true, info.size(), info.lastModified()};
}

bool leftBehind(const FileMark &before, const QString &path)
{
    const FileMark now = markOf(path);
    return now.exists && now != before;
}

QStringList namedOutputs(Tool tool, const QString &output)
{
    static const QString ffmpegOutput = QStringLiteral("Output #");
    static const QString ffmpegTo = QStringLiteral(", to '");
    QStringList names;
    for (const QString &line : linesOf(output)) {
        QString name;
        if (tool == Tool::Downloader) {
            name = commands::downloadDestination(line).value_or(QString());
        } else if (tool == Tool::Ffmpeg && line.startsWith(ffmpegOutput) && line.endsWith(QStringLiteral("':"))) {
            // "Output #0, mp4, to 'NAME':", a quote in NAME left as it is.
            const qsizetype at = line.indexOf(ffmpegTo);
            if (at >= 0)
                name = line.mid(at + ffmpegTo.size(), line.size() - at - ffmpegTo.size() - 2);
        }
        name = fileNameOf(name);
        if (!name.isEmpty())
            names.append(name);
    }
    return names;
}

QHash<QString, FileMark> marksIn(const QString &folder, const QString &suffix)
{
    QHash<QString, FileMark> marks;
    if (folder.isEmpty())
        return marks;
    const QStringList names = QDir(folder).entryList({QStringLiteral("*") + suffix}, QDir::Files | QDir::Hidden);
    for (const QString &name : names)
        marks.insert(name, markOf(QDir(folder).filePath(name)));
    return marks;
}

QString partLeftBehind(const QHash<QString, FileMark> &before, const QString &folder, const QString &output)
{
    if (folder.isEmpty())
        return {};
    // The last destination first: the one yt-dlp was writing when it failed (a video
    // and its sound are two destinations, the first complete when the second begins).
    const QStringList named = namedOutputs(Tool::Downloader, output);
    for (auto name = named.crbegin(); name != named.crend(); ++name) {
        const QString part = *name + partSuffix;
        if (leftBehind(before.value(part), QDir(folder).filePath(part)))
            return part;
    }
    return {};
}

} // namespace corvalo::explain
