#include "ui/screens/converter_screen.h"
#include "ui/view_pieces.h"
#include "ui/job_controls.h"
#include "ui/screen_title.h"

#include "ui/icons.h"
#include "ui/spinner.h"
#include "ui/theme.h"
#include "ui/elided_text_label.h"
#include "ui/log/log_panel.h"
#include "ui/drop_overlay.h"
#include "ui/reveal_button.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace corvalo {

ConverterScreen::ConverterScreen(Services &services, QWidget *parent)
    : QWidget(parent)
    , m_state(new ConverterScreenState(services, this))
{
    setObjectName(QStringLiteral("converterScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(16);

    layout->addWidget(screenTitle(QStringLiteral("Smart Video Converter"), QStringLiteral("title"), this));
    auto *subtitle = new QLabel(QStringLiteral("แปลงนามสกุลไฟล์ความเร็วสูง (ไม่สูญเสียความคมชัดต้นฉบับ)"), this);
    subtitle->setObjectName(QStringLiteral("subtitle"));
    pieces::dim(subtitle);
    layout->addWidget(subtitle);

    m_pickButton = pieces::pickButton(icons::icon(QStringLiteral("video_file"), theme::onSurface()),
                                      QStringLiteral("เลือกไฟล์วิดีโอ"), QStringLiteral("pickFileButton"), this);
    m_fileLabel = new ElidedTextLabel(this);
    m_fileLabel->setObjectName(QStringLiteral("selectedFileLabel"));
    layout->addLayout(pieces::pickRow(m_pickButton, m_fileLabel));

    auto *formatRow = new QHBoxLayout;
    auto *formatCaption = new QLabel(QStringLiteral("แปลงนามสกุลเป็น: "), this);
    formatCaption->setObjectName(QStringLiteral("formatCaption"));
    formatRow->addWidget(formatCaption);
    auto *formatIcon = new QLabel(this);
    formatIcon->setObjectName(QStringLiteral("formatIcon"));
    formatIcon->setPixmap(icons::pixmap(QStringLiteral("transform"), theme::dimmed(), pieces::iconPixels));
    formatRow->addWidget(formatIcon);
    m_formatBox = new QComboBox(this);
    m_formatBox->setObjectName(QStringLiteral("formatBox"));
    m_formatBox->addItems(m_state->_formats);
    m_formatBox->setMinimumWidth(140);
    formatCaption->setBuddy(m_formatBox);
    formatRow->addWidget(m_formatBox);
    formatRow->addStretch(1);
    layout->addLayout(formatRow);

    m_startButton = new BusyButton(icons::icon(QStringLiteral("sync"), theme::onSurface()),
                                   QStringLiteral("เริ่มแปลงไฟล์ (Convert)"), this);
    m_startButton->setObjectName(QStringLiteral("startConversionButton"));
    layout->addLayout((new JobControls(m_state, this))->around(m_startButton));

    auto *logPanel = new LogPanel(m_state, QStringLiteral("Live Terminal Log:"), LogPanel::uniform(LogPanel::green()),
                                  this);
    layout->addWidget(logPanel, 1);
    layout->addWidget(new RevealButton(m_state, this), 0, Qt::AlignLeft);
    new DropOverlay(m_state, this);

    connect(m_pickButton, &QPushButton::clicked, m_state, [state = m_state] { state->_pickFile(); });
    connect(m_startButton, &QPushButton::clicked, m_state, [state = m_state] { state->_startConversion(); });
    connect(m_formatBox, &QComboBox::textActivated, m_state, &ConverterScreenState::_selectFormat);
    connect(m_state, &ScreenState::changed, this, &ConverterScreen::redraw);
    redraw();
}

void ConverterScreen::redraw()
{
    const bool busy = m_state->_isConverting;
    m_pickButton->setEnabled(!busy);
    const bool chosen = m_state->_selectedFilePath.has_value();
    m_fileLabel->setFullText(chosen ? *m_state->_selectedFilePath : QStringLiteral("ยังไม่ได้เลือกไฟล์"));
    pieces::setTextColour(m_fileLabel, chosen ? theme::greenAccent() : theme::dimmed());
    if (m_formatBox->currentText() != m_state->_selectedFormat)
        m_formatBox->setCurrentText(m_state->_selectedFormat);
    m_startButton->setBusy(busy, QStringLiteral("กำลังแปลงไฟล์..."));
}

} // namespace corvalo
