/*
 * Holds the text of an announce address field and moves it between three places: the field itself,
 * the stored preference and a UTF-8 text file picked in a panel. The field starts from the
 * settings default, and loadStored() replaces that with a non-empty stored value. Saving writes
 * the trimmed field to a file only, while loading a file changes the field first and then the
 * preference. Both file actions and keepForRun() report failures as notices, and code after a wait
 * must allow for this object having been deleted meanwhile.
 */
#include "core/release/announce_url_state.h"

#include "core/paths.h"
#include "core/picking.h"
#include "core/platform/file_panels.h"
#include "core/platform/notices.h"
#include "core/screen_state.h"
#include "core/session/preferences_store.h"

#include "core/files/files.h"
#include "core/failure.h"

#include <QFile>
#include <QStringDecoder>

namespace corvalo {

namespace {
FileTypeGroup textFiles()
{
    return {QStringLiteral("Text Files"), {QStringLiteral("txt")}};
}

// The torrent and batch screens keep their announce files in one place.
const QString announcePlace = QStringLiteral("announce");
} // namespace

std::optional<QString> decodeAnnounceFile(const QByteArray &bytes)
{
    // Stateless: a sequence cut short at the end of the file counts as invalid too.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The conversion to QString is what runs the decoder, so hasError() means something only after
    // this line. A file ending in a lone E0 byte, the start of a three-byte sequence, gives
    // nullopt, while an empty file gives an empty string.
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
    m_services.notices->show(text);
}

QCoro::Task<> AnnounceUrlState::loadStored()
{
    const std::optional<QString> stored = m_services.preferences->textValue(PreferencesStore::savedAnnounceUrlKey);
    // An empty stored value counts as none, so the default set in the constructor stays in the
    // field.
    if (stored && !stored->isEmpty() && m_owner)
        m_owner->update([&] { _announceUrlField = *stored; });
    co_return;
}

QCoro::Task<> AnnounceUrlState::_saveAnnounceUrl()
{
    QPointer<AnnounceUrlState> self(this);
    // Taken before the panel opens, so edits made while it is open do not reach the file.
    const QString address = trimmedText();
    if (address.isEmpty()) {
        notify(nothingToSaveText);
        co_return;
    }
    const Services &services = m_services;
    // Named, not temporaries of the co_await: GCC 12 destroys such temporaries twice.
    const FileTypeGroup types = textFiles();
    const std::optional<QString> start = places::lastFolder(*services.preferences, announcePlace);
    const std::optional<QString> path = co_await services.panels->saveFile(types, suggestedFileName, start);
    // self is tested first because the field may be deleted while the panel is open; no path means
    // nothing was chosen, which ends without a notice.
    if (!self || !path)
        co_return;
    places::remember(services.preferences, announcePlace, *path);

    try {
        files::writeWholeFile(*path, address.toUtf8());
    } catch (const Failure &failure) {
        notify(saveFailedText + failure.description());
        co_return;
    }
    notify(savedText);
}

QCoro::Task<> AnnounceUrlState::_loadAnnounceUrl()
{
    QPointer<AnnounceUrlState> self(this);
    const Services &services = m_services;
    // Named, not temporaries of the co_await: GCC 12 destroys such temporaries twice.
    const std::optional<FileTypeGroup> types = textFiles();
    const std::optional<QString> start = places::lastFolder(*services.preferences, announcePlace);
    const std::optional<QString> path = co_await services.panels->openFile(types, start);
    if (!self || !path)
        co_return;
    // Done before the file is read, so the folder is remembered even when reading or decoding
    // fails.
    places::remember(services.preferences, announcePlace, *path);

    QFile file(*path);
    if (!file.open(QIODevice::ReadOnly)) {
        notify(loadFailedText + file.errorString());
        co_return;
    }
    const QByteArray bytes = file.readAll();
    // readAll() reports no failure itself and may return only part of the content, so the error
    // state decides.
    if (file.error() != QFileDevice::NoError) {
        notify(loadFailedText + file.errorString());
        co_return;
    }
    const std::optional<QString> address = decodeAnnounceFile(bytes);
    if (!address) {
        notify(loadFailedText + QStringLiteral("The file is not valid UTF-8 text"));
        co_return;
    }
    // The field changes before the preference is written; if that write fails, the loaded address
    // still stays on screen.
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

// The address is taken by value so the coroutine keeps its own copy across the suspension.
QCoro::Task<> AnnounceUrlState::store(QString trimmedAddress)
{
    co_await m_services.preferences->setText(PreferencesStore::savedAnnounceUrlKey, trimmedAddress);
}

QCoro::Task<bool> AnnounceUrlState::keepForRun(QString trimmedAddress)
{
    const Services &services = m_services; // outlives this field, which may go meanwhile
    try {
        co_await store(trimmedAddress);
    } catch (const Failure &error) {
        // Goes through the local reference, not notify(), which would read a member of an object
        // that may be gone.
        services.notices->show(saveFailedText + error.description());
        co_return false;
    }
    co_return true;
}
} // namespace corvalo
