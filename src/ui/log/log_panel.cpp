#include "ui/log/log_panel.h"

#include "core/log/live_log.h"
#include "ui/log/log_view.h"
#include "core/log_screen_state.h"

#include <QEasingCurve>
#include <QFontInfo>
#include <QLabel>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace corvalo {

LogPanel::LogPanel(LogScreenState *state, const QString &caption, LineColour colour, QWidget *parent)
    : LogPanel(state->_logs, caption, std::move(colour), parent)
{
    connect(state, &LogScreenState::scrollToBottomRequested, this, &LogPanel::scrollToBottom);
}

LogPanel::LogPanel(LiveLog *log, const QString &caption, LineColour colour, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("logPanel"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    m_caption = new QLabel(caption, this);
    m_caption->setObjectName(QStringLiteral("logCaption"));
    QFont captionFont = m_caption->font();
    captionFont.setBold(true);
    m_caption->setFont(captionFont);
    layout->addWidget(m_caption);

    m_view = new LogView(log, std::move(colour), this);
    m_view->setAccessibleName(caption);
    QFont mono(QStringLiteral("Courier"));
    mono.setStyleHint(QFont::TypeWriter);
    mono.setPixelSize(13);
    // Emoji keep their colour only when a colour emoji family follows the resolved one.
    mono.setFamilies(
        {QFontInfo(mono).family(), QStringLiteral("Noto Color Emoji"), QStringLiteral("Apple Color Emoji")});
    m_view->setFont(mono);
    // A flat, thin scroll bar: it fits the terminal look, and it is drawn with a few fills
    // where the style's own bar paints gradients on every frame of the log's scrolling.
    m_view->setStyleSheet(QStringLiteral(
        "LogView, LogView > QWidget { background: #0d1014; border-radius: 8px; }"
        "QScrollBar:vertical { background: transparent; width: 10px; margin: 6px 3px 6px 0; }"
        "QScrollBar::handle:vertical { background: rgba(255, 255, 255, 56); border-radius: 3px; min-height: 24px; }"
        "QScrollBar::handle:vertical:hover, QScrollBar::handle:vertical:pressed"
        " { background: rgba(255, 255, 255, 110); }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }"));
    QPalette palette = m_view->palette();
    palette.setColor(QPalette::Base, QColor(0x0d, 0x10, 0x14));
    m_view->setPalette(palette);
    m_view->viewport()->setAutoFillBackground(true);
    layout->addWidget(m_view, 1);
    m_caption->setBuddy(m_view);

    m_glide.setInterval(33);
    m_glide.setTimerType(Qt::PreciseTimer);
    connect(&m_glide, &QTimer::timeout, this, &LogPanel::glide);
}

LogPanel::~LogPanel() = default;

LogPanel::LineColour LogPanel::uniform(QColor colour)
{
    return [colour](const QString &) { return colour; };
}

LogPanel::LineColour LogPanel::byOutcome()
{
    return [](const QString &line) {
        if (line.contains(QStringLiteral("✅")))
            return green();
        if (line.contains(QStringLiteral("❌")))
            return red();
        return lightPurple();
    };
}

QColor LogPanel::green()
{
    return QColor(0x69, 0xf0, 0xae);
}
QColor LogPanel::orange()
{
    return QColor(0xff, 0xab, 0x40);
}
QColor LogPanel::red()
{
    return QColor(0xff, 0x6e, 0x6e);
}
QColor LogPanel::lightPurple()
{
    return QColor(0xd1, 0xb3, 0xff);
}

void LogPanel::scrollToBottom()
{
    // A zero timer runs after the update that asked for it has been drawn; a panel that
    // is not shown stays where it is.
    QTimer::singleShot(0, this, [this] {
        if (isVisible())
            animateToEnd();
    });
}

void LogPanel::animateToEnd()
{
    m_view->updateScrollRange();
    m_glideFrom = m_view->verticalScrollBar()->value();
    m_glideTime.start();
    m_glide.start();
}

void LogPanel::glide()
{
    static constexpr qreal duration = 200;
    QScrollBar *bar = m_view->verticalScrollBar();
    const qreal progress = std::min<qreal>(1, m_glideTime.elapsed() / duration);
    if (progress >= 1) {
        // Lines laid out on the way down can lengthen the list; end where it ends now.
        m_glide.stop();
        bar->setValue(bar->maximum());
        return;
    }
    const qreal eased = QEasingCurve(QEasingCurve::OutCubic).valueForProgress(progress);
    bar->setValue(m_glideFrom + int(std::lround(eased * (bar->maximum() - m_glideFrom))));
}

} // namespace corvalo
