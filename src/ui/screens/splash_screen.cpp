#include "ui/screens/splash_screen.h"
#include "ui/view_pieces.h"

#include "ui/icons.h"
#include "core/jobs/container_runner.h"
#include "core/navigator.h"
#include "ui/spinner.h"
#include "ui/theme.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace corvalo {

SplashScreen::SplashScreen(const Services &services, QWidget *parent)
    : QWidget(parent)
    , m_state(new SplashScreenState(services, this))
    , m_layout(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("splashScreen"));
    auto *layout = m_layout;
    layout->setSpacing(20);
    layout->addStretch(1);

    auto *rocket = new QLabel(this);
    rocket->setObjectName(QStringLiteral("splashIcon"));
    rocket->setAccessibleName(QStringLiteral("Corvalo"));
    // Drawn from its SVG before the first frame, at the screen's pixel ratio (at twice
    // it, a plain screen's first frame would wait for four times the pixels).
    rocket->setPixmap(icons::pixmap(QStringLiteral("rocket"), theme::primary(), 96, devicePixelRatioF()));
    rocket->setAlignment(Qt::AlignCenter);
    layout->addWidget(rocket);

    auto *title = new QLabel(QStringLiteral("Corvalo"), this);
    title->setObjectName(QStringLiteral("splashTitle"));
    QFont titleFont = title->font();
    titleFont.setPixelSize(40);
    titleFont.setBold(true);
    title->setFont(titleFont);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);

    m_spinner = new Spinner(36, 3, theme::primary(), this);
    layout->addWidget(m_spinner, 0, Qt::AlignHCenter);

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("splashStatus"));
    m_status->setAlignment(Qt::AlignCenter);
    m_status->setWordWrap(true);
    m_status->setTextFormat(Qt::PlainText);
    QFont statusFont = m_status->font();
    statusFont.setPixelSize(16);
    m_status->setFont(statusFont);
    layout->addWidget(m_status);

    layout->addStretch(1);

    connect(m_state, &ScreenState::changed, this, &SplashScreen::redraw);
    // Once the engine answers, what a killed copy of the program left running on it is
    // stopped, beside the sign-in (the first window never waits for it).
    connect(m_state, &SplashScreenState::engineReady, this, [this, &services] {
        services.runner->stopLeftContainers();
        services.navigator->replace(this, Page::AuthGate);
    });
    redraw();
}

void SplashScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_probeStarted) {
        m_probeStarted = true;
        m_state->_checkSystemRequirements();
    }
}

void SplashScreen::addSetupButtons()
{
    m_download = new QPushButton(icons::icon(QStringLiteral("download"), QColor(0x00, 0x35, 0x45)),
                                 // "&&" shows one "&" rather than marking a shortcut letter.
                                 QStringLiteral("ดาวน์โหลด OrbStack (ฟรี && เบาที่สุดสำหรับ Mac)"), this);
    m_download->setObjectName(QStringLiteral("downloadOrbStackButton"));
    m_download->setIconSize(pieces::iconSize);
    pieces::makeClickable(m_download);
    m_download->setStyleSheet(theme::primaryButtonStyle(QStringLiteral("padding: 12px 24px;")));

    m_retry = new QPushButton(QStringLiteral("ติดตั้งและเปิดโปรแกรมแล้ว? ลองเช็คอีกครั้ง"), this);
    m_retry->setObjectName(QStringLiteral("retryButton"));
    m_retry->setFlat(true);
    pieces::makeClickable(m_retry);

    // When the chosen engine of another machine does not answer: this computer's.
    m_thisComputer = new QPushButton(icons::icon(QStringLiteral("server"), QColor(0x00, 0x35, 0x45)),
                                     QStringLiteral("เครื่องนี้"), this);
    m_thisComputer->setObjectName(QStringLiteral("useThisComputerButton"));
    m_thisComputer->setAccessibleName(QStringLiteral("เครื่องนี้"));
    m_thisComputer->setAccessibleDescription(QStringLiteral("รันเครื่องมือบน Docker ของเครื่องนี้แทน"));
    m_thisComputer->setToolTip(m_thisComputer->accessibleDescription());
    m_thisComputer->setIconSize(pieces::iconSize);
    pieces::makeClickable(m_thisComputer);
    m_thisComputer->setStyleSheet(theme::primaryButtonStyle(QStringLiteral("padding: 12px 24px;")));

    // Below the status line, above the closing stretch.
    const int end = m_layout->count() - 1;
    m_layout->insertWidget(end, m_download, 0, Qt::AlignHCenter);
    m_layout->insertWidget(end + 1, m_thisComputer, 0, Qt::AlignHCenter);
    m_layout->insertWidget(end + 2, m_retry, 0, Qt::AlignHCenter);
    connect(m_thisComputer, &QPushButton::clicked, m_state, [state = m_state] { state->_useThisComputer(); });
    connect(m_download, &QPushButton::clicked, m_state, &SplashScreenState::_downloadOrbStack);
    connect(m_retry, &QPushButton::clicked, m_state, [state = m_state] { state->_checkSystemRequirements(); });
}

void SplashScreen::redraw()
{
    const bool needsSetup = m_state->_needsSetup;
    if (needsSetup && !m_download)
        addSetupButtons();
    m_spinner->setVisible(!needsSetup);
    m_status->setText(m_state->_statusMessage);
    pieces::setTextColour(m_status, needsSetup ? theme::amber() : theme::dimmed());
    if (m_download) {
        const bool remote = m_state->_offersThisComputer;
        m_download->setVisible(needsSetup && !remote);
        m_thisComputer->setVisible(needsSetup && remote);
        m_retry->setVisible(needsSetup);
    }
}

} // namespace corvalo
