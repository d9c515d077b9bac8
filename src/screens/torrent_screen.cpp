/*
 * Creates a .torrent file from a chosen file by running mktorrent in a container. The helpers in
 * the torrent namespace derive clean names and the command line from plain values. _startHashing()
 * checks the input, stores the announce address and fixes a plan; hash() then renames the source
 * if needed, runs the tool and logs the outcome. The widgets hold no settings of their own: user
 * actions go to the state, and its changed signal makes redraw() show the fields again. Coroutines
 * test a QPointer after a suspension before they use the state's members.
 */
#include "screens/torrent_screen.h"
#include "screens/elided_text_label.h"
#include "screens/screen_title.h"

#include "app/icons.h"
#include "app/spinner.h"
#include "app/theme.h"
#include "common/paths.h"
#include "core/commands/mktorrent.h"
#include "core/files/files.h"
#include "core/jobs/tool_job.h"
#include "platform/file_panels.h"
#include "platform/notices.h"
#include "release/announce_url_field.h"
#include "session/preferences_store.h"
#include "tools/container_runner.h"
#include "tools/live_log.h"
#include "tools/log_panel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace corvalo {

namespace torrent {

QList<QPair<QString, QString>> pieceSizeChoices()
{
    // The first text is the exponent that mktorrent expects, the second the label shown: 18 stands
    // for 2^18 = 262144 bytes, or 256 KB.
    return {
        {QStringLiteral("18"), QStringLiteral("18 (256 KB)")}, {QStringLiteral("19"), QStringLiteral("19 (512 KB)")},
        {QStringLiteral("20"), QStringLiteral("20 (1 MB)")},   {QStringLiteral("21"), QStringLiteral("21 (2 MB)")},
        {QStringLiteral("22"), QStringLiteral("22 (4 MB)")},
    };
}

QString cleanStem(const QString &stem, qint64 nowMs)
{
    QString result;
    // Only ASCII letters, digits, "_" and "-" survive and a space becomes "_"; dots, brackets and
    // letters of other scripts are dropped. "My Show  [01].v2" becomes "My_Show__01v2" here and
    // "My_Show_01v2" after the next loop.
    for (const QChar c : stem) {
        const char16_t u = c.unicode();
        const bool kept = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'_'
                          || u == u'-';
        if (u == u' ')
            result.append(u'_');
        else if (kept)
            result.append(c);
    }
    QString squeezed;
    // Squeezing needs its own pass, because dropping a character can bring two underscores
    // together: "a_%_b" is "a__b" by now and ends as "a_b".
    for (const QChar c : std::as_const(result)) {
        if (c == u'_' && squeezed.endsWith(u'_'))
            continue;
        squeezed.append(c);
    }
    // A stem written wholly in another script leaves nothing, and one made of spaces leaves a
    // single "_". The time then supplies a name; it is passed in, so the result depends on the
    // arguments alone.
    if (squeezed.isEmpty() || squeezed == QStringLiteral("_"))
        return QStringLiteral("file_") + QString::number(nowMs);
    return squeezed;
}

Plan plan(const QString &sourcePath, qint64 nowMs)
{
    Plan p;
    p.sourceFolder = paths::parentFolder(sourcePath);
    p.sourceName = paths::baseName(sourcePath);
    // The stem is cleaned once and used for both names, so the renamed file and its torrent match
    // even when the name comes from the time. The extension is carried over without cleaning.
    const QString clean = cleanStem(paths::stem(p.sourceName), nowMs);
    p.newName = clean + paths::extension(p.sourceName);
    p.torrentName = clean + QStringLiteral(".torrent");
    return p;
}

QStringList arguments(const Plan &plan, const QString &announce, const QString &pieceSize, bool isPrivate)
{
    // The source is given under its new name, so the rename in hash() has to come before the run.
    // Designated initialisers must keep the order in which the fields are declared.
    return commands::makeTorrent({.folder = plan.sourceFolder,
                                  .isPrivate = isPrivate,
                                  .pieceLength = pieceSize,
                                  .announce = announce,
                                  .outputName = plan.torrentName,
                                  .sourceName = plan.newName});
}

} // namespace torrent

TorrentScreenState::TorrentScreenState(const Services &services, QObject *parent)
    : LogScreenState(parent)
    , m_services(services)
    , m_announce(new AnnounceUrlState(services, this))
{
    // A constructor cannot await, so the load is started here and finishes by itself. It uses
    // m_announce, which the initialiser list has already created.
    _loadSavedUrl();
}

void TorrentScreenState::setPieceSize(const QString &value)
{
    update([&] { _pieceSize = value; });
}

void TorrentScreenState::setPrivate(bool value)
{
    update([&] { _isPrivate = value; });
}

QCoro::Task<> TorrentScreenState::_pickFile()
{
    QPointer<TorrentScreenState> self(this);
    // No file type group is passed, as a torrent can be made from a file of any kind.
    const std::optional<QString> path = co_await m_services.panels->openFile(std::nullopt);
    if (!self || !path)
        co_return;
    update([&] { _selectedFilePath = *path; });
}

QCoro::Task<> TorrentScreenState::_startHashing()
{
    QPointer<TorrentScreenState> self(this);
    // A local reference to the services does not go through the state, so the handler below can
    // show its notice even if the state vanished during the await.
    const Services &services = m_services;
    const QString announce = m_announce->trimmedText();
    // The address is checked before the file, so when both are missing the user sees only the
    // notice about the address.
    if (announce.isEmpty()) {
        services.notices->show(noAnnounceText);
        co_return;
    }
    if (!_selectedFilePath) {
        services.notices->show(noFileText);
        co_return;
    }
    try {
        co_await m_announce->store(announce);
    } catch (const Failure &error) {
        // Without the address stored the run does not begin; the user is told why.
        services.notices->show(QStringLiteral("❌ เกิดข้อผิดพลาดในการบันทึก: ") + error.description());
        co_return;
    }
    // Storing may outlast the screen, so the guard is tested before the first update.
    if (!self)
        co_return;

    update([&] {
        _isHashing = true;
        _logs->clear();
        _logs->append(QStringLiteral("🚀 กำลังเตรียมไฟล์และระบบเพื่อสร้าง .torrent..."));
    });

    // The plan is fixed once, with a single timestamp, and passed on whole. Computing it again
    // later could give a different name whenever the time is part of it.
    const torrent::Plan plan = torrent::plan(*_selectedFilePath, QDateTime::currentMSecsSinceEpoch());
    const std::optional<QString> failure = co_await failureOf(hash(plan, announce));
    if (!self)
        co_return;
    // A failure arrives as text instead of ending this coroutine, so the busy flag is lowered in
    // either case.
    _reportFailure(failure, QStringLiteral("❌ ไม่สามารถรัน Docker ได้: "));
    update([&] { _isHashing = false; });
}

QCoro::Task<> TorrentScreenState::hash(torrent::Plan plan, QString announce)
{
    QPointer<TorrentScreenState> self(this);
    // A name that is already clean needs no rename. Cleaning a cleaned name changes nothing, so a
    // second run on the same file skips this block.
    if (plan.newName != plan.sourceName) {
        const QString renamed = paths::join(plan.sourceFolder, plan.newName);
        files::moveWithoutReplacing(paths::join(plan.sourceFolder, plan.sourceName), renamed,
                                    QStringLiteral("rename \"%1\" to \"%2\"").arg(plan.sourceName, plan.newName));
        update([&] {
            _logs->append(
                QStringLiteral("✏️ เปลี่ยนชื่อไฟล์อัตโนมัติ: ")
                + plan.newName);
            // The selection follows the file; with the old path kept, the next start would look
            // for a name that no longer exists.
            _selectedFilePath = renamed;
        });
    }
    // The piece size and the private flag are read before the first suspension. Their controls
    // stay enabled during a run, and changes made then count from the next start.
    const QStringList args = torrent::arguments(plan, announce, _pieceSize, _isPrivate);
    update([&] {
        if (_isPrivate)
            _logs->append(QStringLiteral("🔒 เปิดใช้งาน Private Tracker mode (-p)"));
        _logs->append(QStringLiteral("⚙️ กำลังเริ่ม Hashing..."));
    });
    const int exitCode = co_await streamIntoLog(self, *m_services.runner, args, chunks::lines(),
                                                chunks::prefixed(QStringLiteral("ℹ️ Info/Error: ")));
    // The container can run for a long time, and the screen may have been closed in the meantime.
    if (!self)
        co_return;
    // A nonzero exit code is logged here and not thrown, so _startHashing() sees no failure text
    // for it.
    update([&] {
        if (exitCode == 0) {
            _logs->append(QStringLiteral("🎉 สร้างไฟล์ .torrent เสร็จสมบูรณ์!"));
            _logs->append(QStringLiteral("📁 บันทึกไฟล์ไว้ที่: ") + paths::join(plan.sourceFolder, plan.torrentName));
        } else {
            _logs->append(QStringLiteral("⚠️ เกิดข้อผิดพลาด (Exit Code: ")
                          + QString::number(exitCode) + u')');
        }
    });
}

QCoro::Task<> TorrentScreenState::_loadSavedUrl()
{
    // This is no coroutine itself: it hands on the task of the announce state.
    return m_announce->loadStored();
}

// The state is a child of this widget and exists before the body starts, which passes it to the
// announce field and the log panel.
TorrentScreen::TorrentScreen(Services &services, QWidget *parent)
    : QWidget(parent)
    , m_state(new TorrentScreenState(services, this))
{
    setObjectName(QStringLiteral("torrentScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(16);

    layout->addWidget(screenTitle(QStringLiteral("สร้างไฟล์ mktorrent"), QStringLiteral("torrentTitle"), this));

    m_announce = new AnnounceUrlField(m_state->announce(), QStringLiteral("Announce URL (Tracker)"), this);
    layout->addWidget(m_announce);

    auto *options = new QHBoxLayout;
    options->setSpacing(16);
    auto *pieceColumn = new QVBoxLayout;
    pieceColumn->setSpacing(6);
    auto *pieceCaption = new QLabel(QStringLiteral("Piece Size (-l)"), this);
    pieceCaption->setObjectName(QStringLiteral("pieceSizeCaption"));
    pieceColumn->addWidget(pieceCaption);
    // The drop-down draws its own outline; the data-usage icon stands in front of the value.
    m_pieceSize = new QComboBox(this);
    m_pieceSize->setObjectName(QStringLiteral("pieceSizeBox"));
    m_pieceSize->setMinimumHeight(44);
    m_pieceSize->setIconSize(QSize(20, 20));
    const QIcon pieceIcon = icons::icon(QStringLiteral("data_usage"), theme::dimmed());
    for (const auto &[value, label] : torrent::pieceSizeChoices())
        m_pieceSize->addItem(pieceIcon, label, value);
    pieceColumn->addWidget(m_pieceSize);
    pieceCaption->setBuddy(m_pieceSize);
    options->addLayout(pieceColumn, 1);

    auto *privateColumn = new QVBoxLayout;
    privateColumn->setSpacing(2);
    // The stretch pushes the check box and its subtitle to the lower edge of the row.
    privateColumn->addStretch(1);
    m_private = new QCheckBox(QStringLiteral("Private Tracker (-p)"), this);
    m_private->setObjectName(QStringLiteral("privateBox"));
    m_private->setAccessibleDescription(QStringLiteral("ไม่แชร์ข้อมูลผ่าน DHT/PEX"));
    privateColumn->addWidget(m_private);
    auto *privateSubtitle = new QLabel(QStringLiteral("ไม่แชร์ข้อมูลผ่าน DHT/PEX"), this);
    privateSubtitle->setObjectName(QStringLiteral("privateSubtitle"));
    privateSubtitle->setContentsMargins(26, 0, 0, 0);
    QPalette dim = privateSubtitle->palette();
    dim.setColor(QPalette::WindowText, theme::dimmed());
    privateSubtitle->setPalette(dim);
    privateColumn->addWidget(privateSubtitle);
    options->addLayout(privateColumn, 1);
    layout->addLayout(options);

    auto *pickRow = new QHBoxLayout;
    pickRow->setSpacing(16);
    m_pick = new QPushButton(icons::icon(QStringLiteral("upload"), theme::primary()),
                             QStringLiteral("เลือกไฟล์ต้นฉบับ (.mkv, .mp4, ฯลฯ)"), this);
    m_pick->setObjectName(QStringLiteral("pickFileButton"));
    m_pick->setIconSize(QSize(20, 20));
    m_pick->setMinimumHeight(40);
    m_pick->setCursor(Qt::PointingHandCursor);
    pickRow->addWidget(m_pick);
    auto *target = new ElidedTextLabel(this);
    target->setObjectName(QStringLiteral("targetLabel"));
    // As plain text, a file name that contains markup characters is shown literally.
    target->setTextFormat(Qt::PlainText);
    QPalette targetPalette = target->palette();
    targetPalette.setColor(QPalette::WindowText, theme::dimmed());
    target->setPalette(targetPalette);
    // The horizontal size hint is ignored, so a long file name cannot widen the window.
    target->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_target = target;
    pickRow->addWidget(m_target, 1);
    layout->addLayout(pickRow);

    m_start = new BusyButton(icons::icon(QStringLiteral("play"), QColor(0x00, 0x35, 0x45)),
                             QStringLiteral("เริ่มสร้างไฟล์ Torrent"), this);
    m_start->setObjectName(QStringLiteral("startHashingButton"));
    m_start->setStyleSheet(theme::primaryButtonStyle());
    layout->addWidget(m_start);

    auto *log = new LogPanel(m_state, QStringLiteral("Hashing Log:"), LogPanel::uniform(LogPanel::orange()), this);
    layout->addWidget(log, 1);

    // activated is emitted only when the user chooses an entry, so setCurrentIndex() in redraw()
    // does not call the setter again.
    connect(m_pieceSize, &QComboBox::activated, this,
            [this](int index) { m_state->setPieceSize(m_pieceSize->itemData(index).toString()); });
    // clicked reports the user's action only; toggled would also answer the setChecked() in
    // redraw().
    connect(m_private, &QCheckBox::clicked, this, [this](bool checked) { m_state->setPrivate(checked); });
    connect(m_pick, &QPushButton::clicked, m_state, [state = m_state] { state->_pickFile(); });
    connect(m_start, &QPushButton::clicked, m_state, [state = m_state] { state->_startHashing(); });
    connect(m_state, &ScreenState::changed, this, &TorrentScreen::redraw);
    redraw();
}

void TorrentScreen::redraw()
{
    const TorrentScreenState &s = *m_state;
    m_announce->redraw();
    // findData() returns -1 for a value missing from the list, which leaves the box without a
    // selection.
    m_pieceSize->setCurrentIndex(m_pieceSize->findData(s._pieceSize));
    m_private->setChecked(s._isPrivate);
    m_pick->setEnabled(!s._isHashing);
    // The cast holds because the constructor assigns an ElidedTextLabel to m_target, and
    // setFullText() belongs to that type.
    static_cast<ElidedTextLabel *>(m_target)->setFullText(
        s._selectedFilePath ? QStringLiteral("เป้าหมาย: ") + paths::baseName(*s._selectedFilePath)
                            : QStringLiteral("ยังไม่ได้เลือกไฟล์"));
    m_start->setBusy(s._isHashing, QStringLiteral("กำลังคำนวณ Hashing..."));
    // When idle, the button also depends on a chosen file. This comes after setBusy() so that its
    // setting is the one that stands; during a run setBusy() alone decides.
    if (!s._isHashing)
        m_start->setEnabled(s._selectedFilePath.has_value());
}

} // namespace corvalo
