/*
 * Lets the user pick a video and a target format, runs the conversion and shows its log. The state
 * object owns the chosen path, the format and the busy flag; clicks call its coroutines, which
 * change those fields inside update(), and the changed signal leads to redraw(), which copies the
 * fields back into the widgets. A start passes from _startConversion() to convert(), which streams
 * the tool's output into the log and judges the exit code. The screen may be closed while a
 * coroutine is suspended, so each one tests a QPointer to the state before touching a member
 * again.
 */
#include "screens/converter_screen.h"
#include "screens/screen_title.h"

#include "app/icons.h"
#include "app/spinner.h"
#include "app/theme.h"
#include "common/paths.h"
#include "core/jobs/tool_job.h"
#include "platform/file_panels.h"
#include "platform/notices.h"
#include "screens/converter_arguments.h"
#include "screens/elided_text_label.h"
#include "tools/container_runner.h"
#include "tools/live_log.h"
#include "tools/log_panel.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace corvalo {

ConverterScreenState::ConverterScreenState(Services &services, QObject *parent)
    : LogScreenState(parent)
    , m_services(services)
{
}

QCoro::Task<> ConverterScreenState::_pickFile()
{
    // The guard lives in the coroutine's own frame, so it can still be read after the state object
    // is gone.
    QPointer<ConverterScreenState> self(this);
    const FileTypeGroup videos{QStringLiteral("Video files"),
                               {QStringLiteral("mp4"), QStringLiteral("mkv"), QStringLiteral("webm"),
                                QStringLiteral("avi"), QStringLiteral("mov"), QStringLiteral("ts")}};
    const std::optional<QString> path = co_await m_services.panels->openFile(videos);
    // A panel that gives no path leaves the earlier choice in place.
    if (!self || !path)
        co_return;
    update([&] { _selectedFilePath = *path; });
}

void ConverterScreenState::_selectFormat(const QString &format)
{
    // A text outside the offered formats is ignored, and choosing the current format again causes
    // no update.
    if (_formats.contains(format) && format != _selectedFormat)
        update([&] { _selectedFormat = format; });
}

QCoro::Task<> ConverterScreenState::_startConversion()
{
    // Without a file the run ends here, before the log is cleared or the busy flag is raised.
    if (!_selectedFilePath) {
        m_services.notices->show(noFileNotice);
        co_return;
    }
    // The flag goes up before the first suspension, so the file button can be disabled for the
    // whole run; the old log is emptied in the same update.
    update([&] {
        _isConverting = true;
        _logs->clear();
        _logs->append(startLine);
    });
    QPointer<ConverterScreenState> self(this);
    // Both values are copied into convert(). The format box stays usable during a run, and a
    // format picked then counts only for the next one.
    const std::optional<QString> failure = co_await failureOf(convert(*_selectedFilePath, _selectedFormat));
    if (!self)
        co_return;
    // The failure comes back as an optional text, so the busy flag below is lowered after a failed
    // run as well as after a good one.
    _reportFailure(failure, startFailurePrefix);
    update([&] { _isConverting = false; });
}

// The parameters are taken by value because a coroutine keeps its own copies across suspensions,
// while references could outlive what they point to.
QCoro::Task<> ConverterScreenState::convert(QString sourcePath, QString format)
{
    QPointer<ConverterScreenState> self(this);
    const converter::ConversionPlan plan = converter::planConversion(sourcePath, format);
    update([&] {
        _logs->append(QStringLiteral("📁 ตำแหน่งไฟล์: ") + plan.sourceFolder);
        _logs->append(QStringLiteral("🔄 กำลังแปลง: ") + plan.sourceName + QStringLiteral(" ➡️ ") + plan.outputName);
    });
    // These texts open ffmpeg's periodic status lines, which repeat throughout a run: "frame="
    // when there is video, "size=" when there is only audio.
    const ProgressRule progress{{QStringLiteral("frame="), QStringLiteral("size=")}, QStringLiteral("frame=")};
    const int exitCode = co_await streamIntoLog(self, *m_services.runner, converter::converterArguments(plan),
                                                chunks::trimmed(), chunks::lines(progress));
    if (!self)
        co_return;
    // Zero is the only exit code treated as success. Another code, say 1, is logged as "(Exit
    // Code: 1)" and the coroutine still returns normally, so it does not pass through
    // _reportFailure().
    update([&] {
        if (exitCode == 0) {
            _logs->append(separatorLine);
            _logs->append(successLine);
        } else {
            _logs->append(
                QStringLiteral("⚠️ เกิดข้อผิดพลาด (Exit Code: %1)").arg(exitCode));
        }
    });
}

namespace {
void setTextColour(QWidget *widget, const QColor &colour)
{
    // palette() gives a value, so the altered copy has to be set again. Only WindowText changes,
    // the role in which a label draws its text.
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    widget->setPalette(palette);
}
} // namespace

// The state gets this widget as its parent and is therefore deleted with it. It is created before
// the body runs, which reads the format list from it.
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
    setTextColour(subtitle, theme::dimmed());
    layout->addWidget(subtitle);

    auto *fileRow = new QHBoxLayout;
    m_pickButton = new QPushButton(icons::icon(QStringLiteral("video_file"), theme::onSurface()),
                                   QStringLiteral("เลือกไฟล์วิดีโอ"), this);
    m_pickButton->setObjectName(QStringLiteral("pickFileButton"));
    m_pickButton->setIconSize(QSize(20, 20));
    m_pickButton->setMinimumHeight(40);
    m_pickButton->setCursor(Qt::PointingHandCursor);
    fileRow->addWidget(m_pickButton);
    m_fileLabel = new ElidedTextLabel(this);
    m_fileLabel->setObjectName(QStringLiteral("selectedFileLabel"));
    fileRow->addWidget(m_fileLabel, 1);
    layout->addLayout(fileRow);

    auto *formatRow = new QHBoxLayout;
    auto *formatCaption = new QLabel(QStringLiteral("แปลงนามสกุลเป็น: "), this);
    formatCaption->setObjectName(QStringLiteral("formatCaption"));
    formatRow->addWidget(formatCaption);
    auto *formatIcon = new QLabel(this);
    formatIcon->setObjectName(QStringLiteral("formatIcon"));
    formatIcon->setAccessibleName(QStringLiteral("transform"));
    formatIcon->setPixmap(icons::pixmap(QStringLiteral("transform"), theme::dimmed(), 20));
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
    layout->addWidget(m_startButton);

    auto *logPanel = new LogPanel(m_state, QStringLiteral("Live Terminal Log:"), LogPanel::uniform(LogPanel::green()),
                                  this);
    layout->addWidget(logPanel, 1);

    // The state is the context object, so the connection ends when it does. A QCoro task starts at
    // once and runs on after the returned Task is dropped.
    connect(m_pickButton, &QPushButton::clicked, m_state, [state = m_state] { state->_pickFile(); });
    connect(m_startButton, &QPushButton::clicked, m_state, [state = m_state] { state->_startConversion(); });
    // textActivated is emitted for the user's choice only, so the setCurrentText() in redraw()
    // does not lead back here.
    connect(m_formatBox, &QComboBox::textActivated, m_state, &ConverterScreenState::_selectFormat);
    connect(m_state, &ScreenState::changed, this, &ConverterScreen::redraw);
    // Fills the widgets from the initial state, before the first changed signal.
    redraw();
}

void ConverterScreen::redraw()
{
    const bool busy = m_state->_isConverting;
    m_pickButton->setEnabled(!busy);
    const bool chosen = m_state->_selectedFilePath.has_value();
    // The placeholder and the dimmed colour go together, as do the path and the green one; both
    // depend on the same test.
    m_fileLabel->setFullText(chosen ? *m_state->_selectedFilePath : QStringLiteral("ยังไม่ได้เลือกไฟล์"));
    setTextColour(m_fileLabel, chosen ? theme::greenAccent() : theme::dimmed());
    if (m_formatBox->currentText() != m_state->_selectedFormat)
        m_formatBox->setCurrentText(m_state->_selectedFormat);
    m_startButton->setBusy(busy, QStringLiteral("กำลังแปลงไฟล์..."));
}

} // namespace corvalo
