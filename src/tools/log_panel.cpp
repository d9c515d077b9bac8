#include "tools/log_panel.h"

#include "tools/live_log.h"
#include "tools/scroll_controller.h"

#include <QEasingCurve>
#include <QFontInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>

namespace corvalo {

namespace {
// A line that holds line breaks stays one block: its breaks become line separators.
QString blockText(const QString &line)
{
    if (!line.contains(u'\n'))
        return line;
    return QString(line).replace(u'\n', QChar::LineSeparator);
}
} // namespace

LogPanel::LogPanel(LiveLog *log, ScrollController *scroll, const QString &caption, LineColour colour,
                   QWidget *parent)
    : QWidget(parent)
    , m_log(log)
    , m_scroll(scroll)
    , m_colour(std::move(colour))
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

    m_view = new QPlainTextEdit(this);
    m_view->setObjectName(QStringLiteral("logView"));
    m_view->setAccessibleName(caption);
    m_view->setReadOnly(true);
    m_view->setUndoRedoEnabled(false);
    m_view->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_view->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_view->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_view->setFrameShape(QFrame::NoFrame);
    QFont mono(QStringLiteral("Courier"));
    mono.setStyleHint(QFont::TypeWriter);
    mono.setPixelSize(13);
    // Emoji keep their colour only when a colour emoji family follows the resolved one.
    mono.setFamilies({QFontInfo(mono).family(), QStringLiteral("Noto Color Emoji"), QStringLiteral("Apple Color Emoji")});
    m_view->setFont(mono);
    m_view->document()->setDocumentMargin(12);
    QPalette palette = m_view->palette();
    palette.setColor(QPalette::Base, QColor(0x0d, 0x10, 0x14));
    palette.setColor(QPalette::Text, m_colour ? m_colour(QString()) : green());
    m_view->setPalette(palette);
    m_view->setStyleSheet(QStringLiteral("QPlainTextEdit#logView { border-radius: 8px; }"));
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

    if (m_log) {
        connect(m_log, &LiveLog::appended, this, &LogPanel::scheduleFlush);
        connect(m_log, &LiveLog::removedLast, this, &LogPanel::onLogShrunk);
        connect(m_log, &LiveLog::cleared, this, &LogPanel::onLogShrunk);
    }
    if (m_scroll)
        m_scroll->attach(this);
    flush();
}

LogPanel::~LogPanel()
{
    if (m_scroll)
        m_scroll->detach(this);
}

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

QColor LogPanel::green() { return QColor(0x69, 0xf0, 0xae); }
QColor LogPanel::orange() { return QColor(0xff, 0xab, 0x40); }
QColor LogPanel::red() { return QColor(0xff, 0x6e, 0x6e); }
QColor LogPanel::lightPurple() { return QColor(0xd1, 0xb3, 0xff); }

void LogPanel::scheduleFlush()
{
    if (m_flushPending)
        return;
    m_flushPending = true;
    QTimer::singleShot(0, this, &LogPanel::flush);
}

void LogPanel::onLogShrunk()
{
    m_stable = std::min(m_stable, m_log ? m_log->size() : 0);
    scheduleFlush();
}

void LogPanel::flush()
{
    m_flushPending = false;
    if (!m_log)
        return;
    const QStringList &lines = m_log->lines();
    QTextDocument *document = m_view->document();
    QTextCursor cursor(document);
    cursor.beginEditBlock();

    // Drop the document's lines that the log no longer holds as they were.
    if (m_stable < m_shown) {
        if (m_stable == 0) {
            cursor.select(QTextCursor::Document);
            cursor.removeSelectedText();
        } else {
            cursor.setPosition(document->findBlockByNumber(int(m_stable)).position() - 1);
            cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
            cursor.removeSelectedText();
        }
        m_shown = m_stable;
    }

    // Append the rest, one insertion per run of lines of the same colour.
    cursor.movePosition(QTextCursor::End);
    qsizetype index = m_shown;
    while (index < lines.size()) {
        const QColor colour = m_colour ? m_colour(lines.at(index)) : green();
        QString run;
        qsizetype end = index;
        while (end < lines.size()) {
            if (end > index && m_colour && m_colour(lines.at(end)) != colour)
                break;
            if (end > 0)
                run += u'\n';
            run += blockText(lines.at(end));
            ++end;
        }
        QTextCharFormat format;
        format.setForeground(colour);
        cursor.insertText(run, format);
        index = end;
    }
    cursor.endEditBlock();
    m_shown = lines.size();
    m_stable = m_shown;
}

void LogPanel::animateToEnd()
{
    flush();
    QScrollBar *bar = m_view->verticalScrollBar();
    m_animation->stop();
    m_animation->setStartValue(bar->value());
    m_animation->setEndValue(bar->maximum());
    m_animation->start();
}

} // namespace corvalo
