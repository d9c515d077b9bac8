#include "release/announce_url_field.h"

#include "app/icons.h"
#include "app/theme.h"
#include "common/paths.h"
#include "platform/file_panels.h"
#include "platform/notices.h"
#include "screens/screen_state.h"
#include "session/preferences_store.h"

#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStringDecoder>
#include <QToolButton>
#include <QVBoxLayout>

namespace corvalo {

namespace {
FileTypeGroup textFiles()
{
    return {QStringLiteral("Text Files"), {QStringLiteral("txt")}};
}
} // namespace

std::optional<QString> decodeAnnounceFile(const QByteArray &bytes)
{
    // Stateless: a sequence cut short at the end of the file counts as invalid too.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return trimmed(text);
}

AnnounceUrlState::AnnounceUrlState(const Services &services, ScreenState *owner)
    : QObject(owner)
    , _announceUrlField(services.settings.defaultAnnounceUrl)
    , m_services(services)
    , m_owner(owner)
{
}

QString AnnounceUrlState::trimmedText() const
{
    return trimmed(_announceUrlField);
}

void AnnounceUrlState::setText(const QString &text)
{
    _announceUrlField = text;
}

void AnnounceUrlState::notify(const QString &text)
{
    if (m_services.notices)
        m_services.notices->show(text);
}

QCoro::Task<> AnnounceUrlState::loadStored()
{
    const std::optional<QString> stored = m_services.preferences->textValue(PreferencesStore::savedAnnounceUrlKey);
    if (stored && !stored->isEmpty() && m_owner)
        m_owner->update([&] { _announceUrlField = *stored; });
    co_return;
}

QCoro::Task<> AnnounceUrlState::_saveAnnounceUrl()
{
    QPointer<AnnounceUrlState> self(this);
    const QString address = trimmedText();
    if (address.isEmpty()) {
        notify(nothingToSaveText);
        co_return;
    }
    const Services &services = m_services;
    const std::optional<QString> path = co_await services.panels->saveFile(textFiles(), suggestedFileName);
    if (!self || !path)
        co_return;

    QFile file(*path);
    const QByteArray bytes = address.toUtf8();
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() || !file.flush()) {
        notify(saveFailedText + file.errorString());
        co_return;
    }
    file.close();
    notify(savedText);
}

QCoro::Task<> AnnounceUrlState::_loadAnnounceUrl()
{
    QPointer<AnnounceUrlState> self(this);
    const Services &services = m_services;
    const std::optional<QString> path = co_await services.panels->openFile(textFiles());
    if (!self || !path)
        co_return;

    QFile file(*path);
    if (!file.open(QIODevice::ReadOnly)) {
        notify(loadFailedText + file.errorString());
        co_return;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        notify(loadFailedText + file.errorString());
        co_return;
    }
    const std::optional<QString> address = decodeAnnounceFile(bytes);
    if (!address) {
        notify(loadFailedText + QStringLiteral("The file is not valid UTF-8 text"));
        co_return;
    }
    if (m_owner)
        m_owner->update([&] { _announceUrlField = *address; });

    try {
        co_await store(*address);
    } catch (const Failure &error) {
        if (self)
            notify(loadFailedText + error.description());
        co_return;
    }
    if (self)
        notify(loadedText);
}

QCoro::Task<> AnnounceUrlState::store(QString trimmedAddress)
{
    co_await m_services.preferences->setText(PreferencesStore::savedAnnounceUrlKey, trimmedAddress);
}

AnnounceUrlField::AnnounceUrlField(AnnounceUrlState *state, const QString &caption, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
{
    setObjectName(QStringLiteral("announceUrlField"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);

    m_caption = new QLabel(caption, this);
    m_caption->setObjectName(QStringLiteral("announceUrlCaption"));
    layout->addWidget(m_caption);

    auto *outline = new QFrame(this);
    outline->setObjectName(QStringLiteral("announceUrlOutline"));
    outline->setStyleSheet(QStringLiteral(
        "QFrame#announceUrlOutline { border: 1px solid #5f6b72; border-radius: 6px; background: #1e2428; }"));
    auto *row = new QHBoxLayout(outline);
    row->setContentsMargins(12, 4, 4, 4);
    row->setSpacing(6);

    auto *linkIcon = new QLabel(outline);
    linkIcon->setObjectName(QStringLiteral("announceUrlIcon"));
    linkIcon->setPixmap(icons::pixmap(QStringLiteral("link"), theme::dimmed(), 20));
    row->addWidget(linkIcon);

    m_edit = new QLineEdit(outline);
    m_edit->setObjectName(QStringLiteral("announceUrlEdit"));
    m_edit->setFrame(false);
    m_edit->setMinimumHeight(36);
    m_edit->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; }"));
    row->addWidget(m_edit, 1);
    m_caption->setBuddy(m_edit);
    // The caption stands outside the outline, where assistive tools do not look for it.
    m_edit->setAccessibleName(m_caption->text());

    auto makeButton = [outline, row](const QString &name, const QString &icon, const QColor &colour,
                                     const QString &tip) {
        auto *button = new QToolButton(outline);
        button->setObjectName(name);
        button->setIcon(icons::icon(icon, colour));
        button->setIconSize(QSize(22, 22));
        button->setToolTip(tip);
        button->setAccessibleName(tip);
        button->setAutoRaise(true);
        button->setCursor(Qt::PointingHandCursor);
        row->addWidget(button);
        return button;
    };
    m_load = makeButton(QStringLiteral("loadAnnounceUrlButton"), QStringLiteral("folder_open"), theme::blueAccent(),
                        QStringLiteral("โหลด URL จากไฟล์ .txt"));
    m_save = makeButton(QStringLiteral("saveAnnounceUrlButton"), QStringLiteral("save"), theme::greenAccent(),
                        QStringLiteral("บันทึก URL เป็นไฟล์ .txt"));
    layout->addWidget(outline);

    connect(m_edit, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (m_state)
            m_state->setText(text);
    });
    connect(m_load, &QToolButton::clicked, this, [this] {
        if (m_state)
            m_state->_loadAnnounceUrl();
    });
    connect(m_save, &QToolButton::clicked, this, [this] {
        if (m_state)
            m_state->_saveAnnounceUrl();
    });
    redraw();
}

void AnnounceUrlField::redraw()
{
    if (m_state && m_edit->text() != m_state->_announceUrlField) {
        m_edit->setText(m_state->_announceUrlField);
        // A loaded address shows from its beginning.
        if (!m_edit->hasFocus())
            m_edit->setCursorPosition(0);
    }
}

} // namespace corvalo
