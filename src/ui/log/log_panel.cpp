#include "ui/log/log_panel.h"

#include "core/log/live_log.h"
#include "ui/log/log_view.h"
#include "core/log_screen_state.h"

#include <QEasingCurve>
#include <QFontInfo>
#include <QLabel>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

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
    m_view->setStyleSheet(QStringLiteral("LogView, LogView > QWidget { background: #0d1014; border-radius: 8px; }"));
    QPalette palette = m_view->palette();
    palette.setColor(QPalette::Base, QColor(0x0d, 0x10, 0x14));
    m_view->setPalette(palette);
    m_view->viewport()->setAutoFillBackground(true);
    layout->addWidget(m_view, 1);
    m_caption->setBuddy(m_view);

    m_animation = new QPropertyAnimation(m_view->verticalScrollBar(), "value", this);
    m_animation->setDuration(200);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    // Lines laid out on the way down can lengthen the list; end where it ends now.
    connect(m_animation, &QPropertyAnimation::finished, this, [this] {
        QScrollBar *bar = m_view->verticalScrollBar();
        bar->setValue(bar->maximum());
    });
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
    QScrollBar *bar = m_view->verticalScrollBar();
    m_animation->stop();
    m_animation->setStartValue(bar->value());
    m_animation->setEndValue(bar->maximum());
    m_animation->start();
}

} // namespace corvalo
