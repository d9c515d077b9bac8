#include "ui/screens/ytd_screen.h"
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

#include "core/paths.h"
#include "core/screens/ytd_arguments.h"

#include <QAbstractTextDocumentLayout>
#include <QComboBox>
#include <QSpinBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace corvalo {

namespace {
QLabel *captionLabel(const QString &text, const QString &objectName, QWidget *parent)
{
    auto *caption = new QLabel(text, parent);
    caption->setObjectName(objectName);
    caption->setWordWrap(true);
    return caption;
}

// A caption above an icon and a drop-down (or another small input).
QWidget *dropDownField(const QString &caption, const QString &iconName, QWidget *box, QWidget *parent)
{
    auto *field = new QWidget(parent);
    auto *column = new QVBoxLayout(field);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto *label = captionLabel(caption, box->objectName() + QStringLiteral("Caption"), field);
    label->setBuddy(box);
    column->addWidget(label);
    auto *row = new QHBoxLayout;
    auto *icon = new QLabel(field);
    icon->setObjectName(box->objectName() + QStringLiteral("Icon"));
    icon->setPixmap(icons::pixmap(iconName, theme::dimmed(), pieces::iconPixels));
    row->addWidget(icon);
    box->setParent(field);
    row->addWidget(box, 1);
    column->addLayout(row);
    return field;
}
} // namespace

YtdScreen::YtdScreen(Services &services, QWidget *parent)
    : QWidget(parent)
    , m_state(new YtdScreenState(services, this))
{
    setObjectName(QStringLiteral("ytdScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(12);
    layout->addWidget(screenTitle(QStringLiteral("YTD Proxy Downloader"), QStringLiteral("title"), this));

    auto *urlCaption = captionLabel(QStringLiteral("Video URLs (วางได้หลายลิงก์, บรรทัดละ 1 ลิงก์)"),
                                    QStringLiteral("urlCaption"), this);
    layout->addWidget(urlCaption);
    m_urlEdit = new QPlainTextEdit(this);
    m_urlEdit->setObjectName(QStringLiteral("urlField"));
    m_urlEdit->setTabChangesFocus(true);
    m_urlEdit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_urlEdit->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_urlEdit->setStyleSheet(QStringLiteral("QPlainTextEdit#urlField { border: 1px solid %1; border-radius: 4px; }")
                                 .arg(theme::faint().name(QColor::HexArgb)));
    urlCaption->setBuddy(m_urlEdit);
    layout->addWidget(m_urlEdit);

    auto *proxyCaption = captionLabel(QStringLiteral("Proxy (ไม่บังคับ) เช่น: http://127.0.0.1:8080 หรือ socks5://ip:port"),
                                      QStringLiteral("proxyCaption"), this);
    layout->addWidget(proxyCaption);
    m_proxyEdit = new QLineEdit(this);
    m_proxyEdit->setObjectName(QStringLiteral("proxyField"));
    m_proxyEdit->setMinimumHeight(36);
    pieces::addLeadingIcon(m_proxyEdit, icons::icon(QStringLiteral("lock"), theme::dimmed()));
    proxyCaption->setBuddy(m_proxyEdit);
    layout->addWidget(m_proxyEdit);

    // The cookies file: its button, its name, and a button that stops using it.
    auto *cookiesCaption = captionLabel(QStringLiteral(
                                            "Cookies (ไม่บังคับ) ไฟล์ cookies.txt จากเบราว์เซอร์ที่ลงชื่อเข้าใช้เว็บไซต์ไว้"),
                                        QStringLiteral("cookiesCaption"), this);
    layout->addWidget(cookiesCaption);
    m_cookiesButton = pieces::pickButton(icons::icon(QStringLiteral("cookie"), theme::onSurface()),
                                         YtdScreenState::pickCookiesText, QStringLiteral("pickCookiesButton"), this);
    m_cookiesButton->setAccessibleName(YtdScreenState::pickCookiesText);
    cookiesCaption->setBuddy(m_cookiesButton);
    m_cookiesLabel = new ElidedTextLabel(this);
    m_cookiesLabel->setObjectName(QStringLiteral("cookiesFileLabel"));
    pieces::dim(m_cookiesLabel);
    m_clearCookiesButton = pieces::pickButton(icons::icon(QStringLiteral("close"), theme::onSurface()),
                                              YtdScreenState::clearCookiesText, QStringLiteral("clearCookiesButton"),
                                              this);
    m_clearCookiesButton->setAccessibleName(QStringLiteral("ล้างไฟล์คุกกี้"));
    m_clearCookiesButton->setToolTip(QStringLiteral("ดาวน์โหลดโดยไม่ใช้ไฟล์คุกกี้"));
    QHBoxLayout *cookiesRow = pieces::pickRow(m_cookiesButton, m_cookiesLabel);
    cookiesRow->addWidget(m_clearCookiesButton);
    layout->addLayout(cookiesRow);

    auto *choices = new QHBoxLayout;
    choices->setSpacing(16);
    m_qualityBox = new QComboBox(this);
    m_qualityBox->setObjectName(QStringLiteral("qualityBox"));
    m_qualityBox->addItems(m_state->_qualities);
    choices->addWidget(dropDownField(QStringLiteral("ความละเอียด"), QStringLiteral("hd"), m_qualityBox, this), 1);
    m_formatBox = new QComboBox(this);
    m_formatBox->setObjectName(QStringLiteral("formatBox"));
    m_formatBox->addItems(m_state->_formats);
    choices->addWidget(dropDownField(QStringLiteral("นามสกุลไฟล์"), QStringLiteral("movie"), m_formatBox, this), 1);
    // "ทำพร้อมกัน": how many addresses at once (1 to 4); one keeps the queue as it always was.
    m_concurrency = new QSpinBox(this);
    m_concurrency->setObjectName(QStringLiteral("concurrencySpin"));
    m_concurrency->setRange(1, YtdScreenState::maxConcurrency);
    m_concurrency->setSuffix(QStringLiteral(" รายการ"));
    m_concurrency->setAccessibleName(concurrencyName);
    m_concurrency->setAccessibleDescription(QStringLiteral("จำนวนลิงก์ที่ดาวน์โหลดพร้อมกัน 1 ถึง 4"));
    m_concurrency->setMinimumHeight(m_formatBox->sizeHint().height());
    choices->addWidget(dropDownField(concurrencyName, QStringLiteral("sync"), m_concurrency, this), 1);
    layout->addLayout(choices);

    m_folderButton = pieces::pickButton(icons::icon(QStringLiteral("folder"), theme::onSurface()),
                                        QStringLiteral("เลือกโฟลเดอร์ปลายทาง"), QStringLiteral("pickFolderButton"), this);
    m_folderLabel = new ElidedTextLabel(this);
    m_folderLabel->setObjectName(QStringLiteral("outputFolderLabel"));
    pieces::dim(m_folderLabel);
    layout->addLayout(pieces::pickRow(m_folderButton, m_folderLabel));

    m_startButton = new BusyButton(icons::icon(QStringLiteral("download"), theme::onSurface()),
                                   QStringLiteral("เริ่มดาวน์โหลดทั้งหมด"), this);
    m_startButton->setObjectName(QStringLiteral("startDownloadButton"));
    layout->addLayout((new JobControls(m_state, this))->around(m_startButton));

    auto *logPanel = new LogPanel(m_state, QStringLiteral("Live Terminal Log:"), LogPanel::uniform(LogPanel::green()),
                                  this);
    layout->addWidget(logPanel, 1);
    layout->addWidget(new RevealButton(m_state, this), 0, Qt::AlignLeft);
    // A dropped folder is the destination; dropped web addresses (a browser's link,
    // selected text) join the address field, one per line after those there already.
    auto *drops = new DropOverlay(m_state, this);
    drops->takeWebAddresses(m_urlEdit, [this](const QStringList &addresses) {
        QString text = m_state->_urlField;
        if (!text.isEmpty() && !text.endsWith(u'\n'))
            text += u'\n';
        m_state->_setUrlText(text + addresses.join(u'\n'));
    });

    connect(m_urlEdit, &QPlainTextEdit::textChanged, m_state,
            [this] { m_state->_setUrlText(m_urlEdit->toPlainText()); });
    connect(m_urlEdit->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            &YtdScreen::fitAddressField);
    // Every change of the text, however it was made: typed, pasted, dropped, or set
    // through the accessibility interface (screen readers, dictation, automation), which
    // emits textChanged alone. The view's own text comes back here and changes nothing.
    connect(m_proxyEdit, &QLineEdit::textChanged, m_state, [this](const QString &text) { takeProxy(text); });
    m_proxyEdit->installEventFilter(this);
    connect(m_qualityBox, &QComboBox::textActivated, m_state, &YtdScreenState::_selectQuality);
    connect(m_formatBox, &QComboBox::textActivated, m_state, &YtdScreenState::_selectFormat);
    connect(m_concurrency, &QSpinBox::valueChanged, m_state, &YtdScreenState::_setConcurrency);
    connect(m_folderButton, &QPushButton::clicked, m_state, [state = m_state] { state->_pickDirectory(); });
    connect(m_cookiesButton, &QPushButton::clicked, m_state, [state = m_state] { state->_pickCookiesFile(); });
    connect(m_clearCookiesButton, &QPushButton::clicked, m_state, [this] {
        // The button goes with the file: the keyboard's focus stays in the row.
        if (m_clearCookiesButton->hasFocus())
            m_cookiesButton->setFocus(Qt::OtherFocusReason);
        m_state->_clearCookiesFile();
    });
    connect(m_startButton, &QPushButton::clicked, m_state, [state = m_state] { state->_startDownload(); });
    connect(m_state, &ScreenState::changed, this, &YtdScreen::redraw);
    fitAddressField();
    redraw();
}

bool YtdScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_proxyEdit && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        showProxy();
    return QWidget::eventFilter(watched, event);
}

// The proxy as typed while the field is edited; otherwise with its password hidden, as
// anyone who sees the screen sees it.
QString YtdScreen::proxyAsShown() const
{
    return m_proxyEdit->hasFocus() ? m_state->_proxyField : ytd::proxyShown(m_state->_proxyField);
}

void YtdScreen::showProxy()
{
    const QString shown = proxyAsShown();
    if (m_proxyEdit->text() != shown)
        m_proxyEdit->setText(shown);
}

// The field's text as the proxy. The text the view shows is the state's already. An edit
// made while the password is hidden (assistive technology edits a field without focusing
// it) keeps the password: the dots that stand for it are the password itself.
void YtdScreen::takeProxy(const QString &text)
{
    const QString shown = proxyAsShown();
    if (text == shown)
        return;
    const QString &proxy = m_state->_proxyField;
    qsizetype head = 0;
    while (head < proxy.size() && head < shown.size() && proxy[head] == shown[head])
        ++head;
    qsizetype tail = 0;
    while (tail < proxy.size() - head && tail < shown.size() - head
           && proxy[proxy.size() - 1 - tail] == shown[shown.size() - 1 - tail])
        ++tail;
    const QString dots = shown.mid(head, shown.size() - head - tail);
    const qsizetype at = dots.isEmpty() ? -1 : text.indexOf(dots);
    if (at < 0) {
        m_state->_setProxy(text);
        return;
    }
    m_state->_setProxy(text.left(at) + proxy.mid(head, proxy.size() - head - tail) + text.mid(at + dots.size()));
}

void YtdScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitAddressField();
}

// Shows at least three and at most five lines of the address field; more scroll.
void YtdScreen::fitAddressField()
{
    const qreal lines = std::clamp(m_urlEdit->document()->documentLayout()->documentSize().height(), 3.0, 5.0);
    const int frame = 2 * m_urlEdit->frameWidth();
    const int margins = int(2 * m_urlEdit->document()->documentMargin());
    m_urlEdit->setFixedHeight(int(lines * m_urlEdit->fontMetrics().lineSpacing()) + frame + margins);
}

void YtdScreen::redraw()
{
    const bool busy = m_state->_isDownloading;
    if (m_urlEdit->toPlainText() != m_state->_urlField)
        m_urlEdit->setPlainText(m_state->_urlField);
    showProxy();
    if (m_qualityBox->currentText() != m_state->_selectedQuality)
        m_qualityBox->setCurrentText(m_state->_selectedQuality);
    if (m_formatBox->currentText() != m_state->_selectedFormat)
        m_formatBox->setCurrentText(m_state->_selectedFormat);
    // A running queue keeps the number it started with.
    m_concurrency->setValue(m_state->_concurrency);
    m_concurrency->setEnabled(!busy);
    m_folderButton->setEnabled(!busy);
    m_folderLabel->setFullText(m_state->_outputDirectory.value_or(QStringLiteral("ยังไม่ได้เลือกโฟลเดอร์สำหรับบันทึกไฟล์")));
    // The cookies are read when a run starts; they stay as they are until it ends.
    const std::optional<QString> &cookies = m_state->_cookiesFile;
    m_cookiesButton->setEnabled(!busy);
    m_clearCookiesButton->setEnabled(!busy);
    m_clearCookiesButton->setVisible(cookies.has_value());
    const QString cookiesShown = cookies ? paths::baseName(*cookies)
                                         : QStringLiteral("ยังไม่ได้เลือกไฟล์คุกกี้ (ดาวน์โหลดโดยไม่ลงชื่อเข้าใช้)");
    m_cookiesLabel->setFullText(cookiesShown);
    m_cookiesLabel->setToolTip(cookies.value_or(cookiesShown)); // the whole path
    m_startButton->setBusy(busy, QStringLiteral("กำลังประมวลผลคิว..."));
}

} // namespace corvalo
