#include "ui/screens/batch_screen.h"
#include "ui/screens/torrent_screen.h"
#include "ui/view_pieces.h"
#include "ui/job_controls.h"
#include "ui/screen_title.h"

#include "ui/icons.h"
#include "ui/spinner.h"
#include "ui/theme.h"
#include "ui/release/announce_url_field.h"
#include "ui/log/log_panel.h"
#include "ui/drop_overlay.h"
#include "ui/reveal_button.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace corvalo {

BatchScreen::BatchScreen(Services &services, QWidget *parent)
    : QWidget(parent)
    , m_state(new BatchScreenState(services, this))
{
    setObjectName(QStringLiteral("batchScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(16);

    layout->addWidget(
        screenTitle(QStringLiteral("Auto Batch (ประมวลผลอัตโนมัติหลายไฟล์)"), QStringLiteral("batchTitle"), this));

    auto *subtitle = new QLabel(
        QStringLiteral("ระบบจะทำการ: สร้างโฟลเดอร์แยก > ย้ายไฟล์วิดีโอ > สร้าง Thumbnail > สร้าง Torrent > สุ่ม Poster"), this);
    subtitle->setObjectName(QStringLiteral("batchDescription"));
    subtitle->setWordWrap(true);
    pieces::dim(subtitle);
    layout->addWidget(subtitle);

    m_announce = new AnnounceUrlField(m_state->announce(), QStringLiteral("Announce URL สำหรับไฟล์ Torrent"), this);
    layout->addWidget(m_announce);
    m_source = sourceField(layout, this);

    m_pick = pieces::pickButton(icons::icon(QStringLiteral("video_library"), theme::primary()),
                                QStringLiteral("เลือกไฟล์วิดีโอ (เลือกได้ทีละหลายไฟล์)"), QStringLiteral("pickFilesButton"),
                                this);
    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("countLabel"));
    QFont countFont = m_count->font();
    countFont.setBold(true);
    m_count->setFont(countFont);
    pieces::setTextColour(m_count, theme::greenAccent());
    layout->addLayout(pieces::pickRow(m_pick, m_count, 16));

    // An extra step after the poster: the video's media report beside the other files.
    m_mediaInfo = new QCheckBox(QStringLiteral("สร้างรายงาน MediaInfo (.txt) ของแต่ละเรื่องด้วย"), this);
    m_mediaInfo->setObjectName(QStringLiteral("mediaInfoStepCheck"));
    pieces::makeClickable(m_mediaInfo);
    layout->addWidget(m_mediaInfo);

    // Off, every torrent has 256 KB pieces; on, the piece length follows the video's size.
    m_autoPieceSize = new QCheckBox(QStringLiteral("เลือกขนาดชิ้นตามขนาดไฟล์"), this);
    m_autoPieceSize->setObjectName(QStringLiteral("autoPieceSizeCheck"));
    pieces::makeClickable(m_autoPieceSize);
    layout->addWidget(m_autoPieceSize);

    // "ทำพร้อมกัน": how many videos at once (1 to 4); one keeps the run as it always was.
    auto *together = new QHBoxLayout;
    auto *togetherLabel = new QLabel(concurrencyName, this);
    m_concurrency = new QSpinBox(this);
    m_concurrency->setObjectName(QStringLiteral("concurrencySpin"));
    m_concurrency->setRange(1, BatchScreenState::maxConcurrency);
    m_concurrency->setSuffix(QStringLiteral(" เรื่อง"));
    m_concurrency->setAccessibleName(concurrencyName);
    m_concurrency->setAccessibleDescription(QStringLiteral("จำนวนเรื่องที่ประมวลผลพร้อมกัน 1 ถึง 4"));
    togetherLabel->setBuddy(m_concurrency);
    together->addWidget(togetherLabel);
    together->addWidget(m_concurrency);
    together->addStretch(1);
    layout->addLayout(together);

    m_start = new BusyButton(icons::icon(QStringLiteral("rocket"), QColor(0x00, 0x35, 0x45)),
                             QStringLiteral("เริ่มการประมวลผล Auto Batch 🚀"), this);
    m_start->setObjectName(QStringLiteral("startBatchButton"));
    m_start->setStyleSheet(theme::primaryButtonStyle());
    layout->addLayout((new JobControls(m_state, this))->around(m_start));

    auto *log = new LogPanel(m_state, QStringLiteral("Live Status Log:"), LogPanel::byOutcome(), this);
    layout->addWidget(log, 1);
    layout->addWidget(new RevealButton(m_state, this), 0, Qt::AlignLeft);
    new DropOverlay(m_state, this);

    connect(m_pick, &QPushButton::clicked, m_state, [state = m_state] { state->_pickFiles(); });
    connect(m_start, &QPushButton::clicked, m_state, [state = m_state] { state->_startBatchProcess(); });
    connect(m_mediaInfo, &QCheckBox::toggled, m_state, &BatchScreenState::_setWithMediaInfo);
    connect(m_autoPieceSize, &QCheckBox::toggled, m_state, &BatchScreenState::_setAutoPieceSize);
    connect(m_concurrency, &QSpinBox::valueChanged, m_state, &BatchScreenState::_setConcurrency);
    // Every change of the text, assistive technology's included (it emits no textEdited);
    // what the view itself shows is the state's already.
    connect(m_source, &QLineEdit::textChanged, m_state, [this](const QString &text) {
        if (text != m_state->_source)
            m_state->_setSource(text);
    });
    connect(m_state, &ScreenState::changed, this, &BatchScreen::redraw);
    redraw();
}

void BatchScreen::redraw()
{
    const BatchScreenState &s = *m_state;
    m_announce->redraw();
    m_pick->setEnabled(!s._isProcessing);
    m_count->setText(BatchScreenState::countText(s._selectedFiles.size()));
    m_mediaInfo->setChecked(s._withMediaInfo);
    m_autoPieceSize->setChecked(s._autoPieceSize);
    m_concurrency->setValue(s._concurrency);
    m_concurrency->setEnabled(!s._isProcessing);
    showSource(m_source, s._source);
    // A run takes the options as they were when it began.
    m_mediaInfo->setEnabled(!s._isProcessing);
    m_autoPieceSize->setEnabled(!s._isProcessing);
    m_start->setBusy(s._isProcessing, QStringLiteral("กำลังประมวลผล (กรุณารอสักครู่)..."));
    if (!s._isProcessing)
        m_start->setEnabled(!s._selectedFiles.isEmpty());
}

} // namespace corvalo
