#include "ui/screens/mediainfo_screen.h"

#include "ui/drop_overlay.h"
#include "ui/icons.h"
#include "ui/job_controls.h"
#include "ui/reveal_button.h"
#include "ui/screen_title.h"
#include "ui/theme.h"
#include "ui/view_pieces.h"

#include <QFontInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace corvalo {

namespace {

QPushButton *reportButton(const QString &icon, const QString &text, const QString &name, QWidget *parent)
{
    auto *button = new QPushButton(icons::icon(icon, theme::primary()), text, parent);
    button->setObjectName(name);
    button->setIconSize(pieces::iconSize);
    pieces::makeClickable(button);
    return button;
}

} // namespace

MediaInfoScreen::MediaInfoScreen(const Services &services, QWidget *parent)
    : QWidget(parent)
    , m_state(new MediaInfoScreenState(services, this))
{
    setObjectName(QStringLiteral("mediaInfoScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(16);

    layout->addWidget(
        screenTitle(QStringLiteral("MediaInfo (รายงานข้อมูลไฟล์วิดีโอ)"), QStringLiteral("mediaInfoTitle"), this));
    auto *description = new QLabel(
        QStringLiteral("รายงานข้อมูลทางเทคนิคของวิดีโอสำหรับแนบไปกับ Torrent: แสดงเฉพาะชื่อไฟล์ ไม่แสดงโฟลเดอร์ของเครื่องคุณ"), this);
    description->setObjectName(QStringLiteral("mediaInfoDescription"));
    description->setWordWrap(true);
    pieces::dim(description);
    layout->addWidget(description);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(16);
    m_pick = pieces::pickButton(icons::icon(QStringLiteral("folder"), theme::primary()), QStringLiteral("เลือกไฟล์วิดีโอ"),
                                QStringLiteral("pickVideoButton"), this);
    m_start = new QPushButton(icons::icon(QStringLiteral("media_info"), Qt::white), QStringLiteral("อ่านข้อมูล MediaInfo"),
                              this);
    m_start->setObjectName(QStringLiteral("startMediaInfoButton"));
    m_start->setIconSize(pieces::iconSize);
    m_start->setMinimumHeight(40);
    pieces::makeClickable(m_start);
    m_start->setStyleSheet(
        theme::filledButtonStyle(theme::blueAccent(), Qt::white, QColor(0x1c, 0x22, 0x26), QColor(0x6c, 0x75, 0x7a)));
    auto *controls = new JobControls(m_state, this);
    buttons->addWidget(m_pick);
    buttons->addWidget(m_start);
    buttons->addWidget(controls->stopButton());
    buttons->addStretch(1);
    layout->addLayout(buttons);
    layout->addWidget(controls->progressRow());

    m_status = pieces::statusLabel(QStringLiteral("mediaInfoStatus"), this, 16);
    layout->addLayout(pieces::statusRow(m_status, new RevealButton(m_state, this)));

    // The report under its caption, with the buttons that take it elsewhere beside it
    // (made first: the keyboard reaches them before the report, as they stand).
    auto *caption = new QLabel(QStringLiteral("รายงาน MediaInfo:"), this);
    caption->setObjectName(QStringLiteral("mediaInfoReportCaption"));
    QFont captionFont = caption->font();
    captionFont.setBold(true);
    caption->setFont(captionFont);
    m_copy = reportButton(QStringLiteral("copy"), QStringLiteral("คัดลอกรายงาน"), QStringLiteral("copyReportButton"),
                          this);
    m_save = reportButton(QStringLiteral("save"), QStringLiteral("บันทึกเป็นไฟล์ .txt"), QStringLiteral("saveReportButton"),
                          this);
    auto *reportRow = new QHBoxLayout;
    reportRow->setSpacing(12);
    reportRow->addWidget(caption, 1, Qt::AlignBottom);
    reportRow->addWidget(m_copy);
    reportRow->addWidget(m_save);
    layout->addLayout(reportRow);

    m_report = new QPlainTextEdit(this);
    m_report->setObjectName(QStringLiteral("mediaInfoReport"));
    m_report->setAccessibleName(QStringLiteral("รายงาน MediaInfo"));
    m_report->setReadOnly(true);
    m_report->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_report->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_report->setPlaceholderText(QStringLiteral("รายงานจะแสดงที่นี่เมื่ออ่านข้อมูลเสร็จ"));
    QFont mono(QStringLiteral("Courier"));
    mono.setStyleHint(QFont::TypeWriter);
    mono.setPixelSize(13);
    mono.setFamilies({QFontInfo(mono).family()});
    m_report->setFont(mono);
    // The log's look: a near-black pane with flat, thin scroll bars.
    m_report->setStyleSheet(
        QStringLiteral("QPlainTextEdit { background: #0d1014; border-radius: 8px; padding: 6px; }"
                       "QScrollBar { background: transparent; }"
                       "QScrollBar:vertical { width: 10px; margin: 6px 3px 6px 0; }"
                       "QScrollBar:horizontal { height: 10px; margin: 0 6px 3px 6px; }"
                       "QScrollBar::handle { background: rgba(255, 255, 255, 56); border-radius: 3px; }"
                       "QScrollBar::handle:vertical { min-height: 24px; }"
                       "QScrollBar::handle:horizontal { min-width: 24px; }"
                       "QScrollBar::handle:hover, QScrollBar::handle:pressed { background: rgba(255, 255, 255, 110); }"
                       "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }"
                       "QScrollBar::add-page, QScrollBar::sub-page { background: none; }"
                       "QAbstractScrollArea::corner { background: transparent; }"));
    caption->setBuddy(m_report);
    layout->addWidget(m_report, 1);
    new DropOverlay(m_state, this);

    connect(m_pick, &QPushButton::clicked, m_state, [state = m_state] { state->_pickFile(); });
    connect(m_start, &QPushButton::clicked, m_state, [state = m_state] { state->_readMediaInfo(); });
    connect(m_copy, &QPushButton::clicked, m_state, &MediaInfoScreenState::_copyReport);
    connect(m_save, &QPushButton::clicked, m_state, [state = m_state] { state->_saveReport(); });
    connect(m_state, &ScreenState::changed, this, &MediaInfoScreen::redraw);
    redraw();
}

void MediaInfoScreen::redraw()
{
    const MediaInfoScreenState &s = *m_state;
    m_pick->setEnabled(!s._isReading);
    m_start->setVisible(s._selectedFilePath.has_value());
    m_start->setEnabled(!s._isReading);

    m_status->setText(s._statusMessage);
    pieces::setTextColour(m_status, s._isReading ? theme::amber() : theme::dimmed());

    // Set only when it changed: setting the same text again would lose the selection.
    const QString report = s._report.value_or(QString());
    if (m_report->toPlainText() != report)
        m_report->setPlainText(report);
    m_copy->setEnabled(s._report && !s._isReading);
    m_save->setEnabled(s._report && !s._isReading);
}

} // namespace corvalo
