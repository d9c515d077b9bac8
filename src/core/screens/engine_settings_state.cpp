/*
 * Keeps the choice of the Docker engine that tools run on, and the table that pairs local folders
 * with folders on a remote engine. EngineChoice in the services holds the standing choice, and the
 * members here are a copy for the view, which showChoice() refreshes at construction, on the
 * engine's changed signal and after the engine list is loaded. Edits go the other way: a method
 * calls choose() on the engine, then keep() to store the result in the preferences, then sets a
 * status message. Adding an engine chains the steps: register the context, reload the list, select
 * the new name.
 */
#include "core/screens/engine_settings_state.h"

#include "core/jobs/session_jobs.h"
#include "core/platform/file_panels.h"
#include "core/platform/notices.h"

#include <QDir>
#include <QPointer>
#include <QRegularExpression>
#include <QUrl>

namespace corvalo {

EngineSettingsState::EngineSettingsState(const Services &services, QObject *parent)
    : ScreenState(parent)
    , m_services(services)
{
    showChoice();
    // Another part of the program may choose too (the start-up page's "เครื่องนี้").
    connect(services.engine, &EngineChoice::changed, this, [this] { update([&] { showChoice(); }); });
}

// Copies the engine's choice into the members without calling update() itself, so callers with a
// view to refresh wrap it in one.
void EngineSettingsState::showChoice()
{
    const EngineChoice &engine = *m_services.engine;
    _selectedEngine = engine.context();
    _isRemote = engine.isRemote();
    // An empty context means this computer, which the list shows as thisComputer. Any other choice
    // absent from the list is appended, so that the view has an entry for it.
    if (!_selectedEngine.isEmpty() && !_engines.contains(_selectedEngine))
        _engines.append(_selectedEngine);
    // _checkAnswers and _isChecking run parallel to _mappings by index, so all three are replaced
    // together. An unchanged table is left alone, which preserves answers already shown and checks
    // still under way.
    if (_mappings != engine.mappings()) {
        _mappings = engine.mappings();
        _checkAnswers = QStringList(_mappings.size());
        _isChecking = QList<bool>(_mappings.size(), false);
    }
}

// Takes no value of its own: it stores what the engine holds, so choose() has to come first.
QCoro::Task<> EngineSettingsState::keep()
{
    co_await m_services.engine->keep(m_services.preferences);
}

QCoro::Task<> EngineSettingsState::_loadEngines()
{
    if (_isListing)
        co_return;
    // The state can be gone by the time the wait ends; the guard is tested before any member is
    // touched.
    QPointer<EngineSettingsState> self(this);
    update([&] { _isListing = true; });
    const QStringList contexts = co_await m_services.engine->contexts();
    if (!self)
        co_return;
    update([&] {
        _isListing = false;
        _engines = QStringList{thisComputer} + contexts;
        // Runs after the list is replaced, so that a selected engine missing from the fresh
        // contexts is put back.
        showChoice();
    });
}

QCoro::Task<> EngineSettingsState::_selectEngine(QString name)
{
    const QString context = name == thisComputer ? QString() : name;
    if (context == m_services.engine->context())
        co_return;
    if (!m_services.jobs->running().isEmpty()) {
        m_services.notices->show(busyNotice);
        update([] {}); // the view shows the choice that stands
        co_return;
    }
    // With the table this member kept for that engine, if any.
    EngineChoice &engine = *m_services.engine;
    engine.choose(context, EngineChoice::keptMappings(*m_services.preferences, context), engine.endpointOf(context));
    co_await keep();
    update([&] {
        _statusMessage = context.isEmpty() ? QStringLiteral("เครื่องมือจะรันบน Docker ของเครื่องนี้")
                         : engine.isRemote()
                             ? QStringLiteral("เครื่องมือจะรันบนเครื่อง \"%1\": โฟลเดอร์ของงานต้องอยู่ในโฟลเดอร์ที่จับคู่ไว้")
                                   .arg(context)
                             : QStringLiteral("เครื่องมือจะรันบน \"%1\" ซึ่งอยู่บนเครื่องนี้").arg(context);
    });
}

QCoro::Task<> EngineSettingsState::_addMapping()
{
    EngineChoice &engine = *m_services.engine;
    if (!engine.isRemote())
        co_return;
    QString why;
    const std::optional<PathMapping> mapping = mappings::checked(_localFolder.trimmed(), _remoteFolder.trimmed(), &why);
    if (!mapping) {
        update([&] { _statusMessage = why; });
        co_return;
    }
    // A working copy: the edits reach the engine only through choose() below.
    QList<PathMapping> table = engine.mappings();
    bool replaced = false;
    for (PathMapping &existing : table) {
        // One local folder has one partner. Pairing a folder already in the table overwrites its
        // entry in place, so a table of two stays at two and keeps its order.
        if (existing.local == mapping->local) {
            existing = *mapping;
            replaced = true;
        }
    }
    if (!replaced)
        table.append(*mapping);
    engine.choose(engine.context(), table);
    co_await keep();
    update([&] {
        _localFolder.clear();
        _remoteFolder.clear();
        _statusMessage = QStringLiteral("จับคู่ \"%1\" กับ \"%2\" แล้ว: กด \"ตรวจสอบ\" เพื่อดูว่าเครื่องนั้นเห็นไฟล์")
                             .arg(QDir::toNativeSeparators(mapping->local), mapping->remote);
    });
}

QCoro::Task<> EngineSettingsState::_removeMapping(int index)
{
    EngineChoice &engine = *m_services.engine;
    QList<PathMapping> table = engine.mappings();
    if (index < 0 || index >= table.size())
        co_return;
    const PathMapping removed = table.takeAt(index);
    engine.choose(engine.context(), table);
    co_await keep();
    update([&] { _statusMessage = QStringLiteral("เลิกจับคู่ \"%1\" แล้ว").arg(QDir::toNativeSeparators(removed.local)); });
}

QCoro::Task<> EngineSettingsState::_checkMapping(int index)
{
    if (index < 0 || index >= _mappings.size() || _isChecking.value(index))
        co_return;
    QPointer<EngineSettingsState> self(this);
    // Copied, because _mappings may be replaced during the wait and the index may then point at
    // another entry.
    const PathMapping mapping = _mappings.at(index);
    update([&] {
        _isChecking[index] = true;
        _checkAnswers[index] = QStringLiteral("กำลังตรวจสอบ…");
    });
    const MappingCheck checked = co_await m_services.engine->check(mapping);
    if (!self)
        co_return;
    // The table may have changed meanwhile: the answer goes to the mapping it was for.
    const qsizetype at = _mappings.indexOf(mapping);
    // If entry 0 was removed while entry 1 was being checked, the answer lands at 0. If the
    // checked mapping itself was removed, indexOf gives -1 and the answer is dropped.
    update([&] {
        if (at >= 0) {
            _isChecking[at] = false;
            _checkAnswers[at] = checked.answer;
        }
    });
}

QCoro::Task<> EngineSettingsState::_pickLocalFolder()
{
    QPointer<EngineSettingsState> self(this);
    const std::optional<QString> folder = co_await m_services.panels->chooseFolder(
        _localFolder.isEmpty() ? std::nullopt : std::optional<QString>(_localFolder));
    // A cancelled panel gives no folder and leaves the field as it was.
    if (self && folder)
        update([&] { _localFolder = *folder; });
}

QCoro::Task<> EngineSettingsState::_pickTlsFolder()
{
    QPointer<EngineSettingsState> self(this);
    const std::optional<QString> folder = co_await m_services.panels->chooseFolder(
        _tlsFolder.isEmpty() ? std::nullopt : std::optional<QString>(_tlsFolder));
    if (self && folder)
        update([&] { _tlsFolder = *folder; });
}

// Derives an engine name from the address's host. Text that QUrl finds no host in, such as a bare
// word without "//", gives an empty name.
QString EngineSettingsState::nameFor(const QString &address)
{
    QString host = QUrl(address.trimmed()).host();
    host.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_.+-]")), QStringLiteral("-"));
    // Runs after the replacement, so a leading character that has just become "-" is stripped as
    // well. A host made up only of such characters ends empty.
    while (host.startsWith(u'-') || host.startsWith(u'.') || host.startsWith(u'_') || host.startsWith(u'+'))
        host.remove(0, 1);
    return host;
}

QCoro::Task<> EngineSettingsState::_addEngine()
{
    if (_isAdding)
        co_return;
    QPointer<EngineSettingsState> self(this);
    const QString address = _address.trimmed();
    const QString name = _engineName.trimmed().isEmpty() ? nameFor(address) : _engineName.trimmed();
    // A typed name makes up for an address without a host, but not for an empty address.
    if (name.isEmpty() || address.isEmpty()) {
        update([&] { _statusMessage = QStringLiteral("ใส่ที่อยู่เครื่องก่อน เช่น ssh://ผู้ใช้@เครื่อง หรือ tcp://เครื่อง:2376"); });
        co_return;
    }
    // thisComputer is reserved, since _selectEngine() reads that name as the empty context.
    if (_engines.contains(name) || name == thisComputer) {
        update([&] { _statusMessage = QStringLiteral("มีเครื่องชื่อ \"%1\" อยู่แล้ว: ตั้งชื่ออื่น").arg(name); });
        co_return;
    }
    update([&] {
        _isAdding = true;
        _statusMessage = QStringLiteral("กำลังเพิ่มเครื่อง \"%1\"…").arg(name);
    });
    const QString failed = co_await m_services.engine->addContext(name, address, _tlsFolder.trimmed());
    if (!self)
        co_return;
    // An empty text means success. On failure the fields keep their contents, so the user can
    // correct them and try again.
    if (!failed.isEmpty()) {
        update([&] {
            _isAdding = false;
            _statusMessage = failed;
        });
        co_return;
    }
    update([&] {
        _address.clear();
        _engineName.clear();
        _tlsFolder.clear();
    });
    // _isAdding stays set through the reload and the selection, which turns away a second add
    // until both are over.
    co_await _loadEngines();
    if (!self)
        co_return;
    co_await _selectEngine(name);
    if (!self)
        co_return;
    update([&] {
        _isAdding = false;
        // _selectEngine() refuses to switch while jobs run, so the engine is asked what it really
        // holds. This message replaces the one _selectEngine() set.
        if (m_services.engine->context() == name)
            _statusMessage = QStringLiteral("เพิ่มเครื่อง \"%1\" แล้วและเลือกไว้: จับคู่โฟลเดอร์ที่งานใช้ด้านล่าง").arg(name);
        else
            _statusMessage = QStringLiteral("เพิ่มเครื่อง \"%1\" แล้ว").arg(name);
    });
}

} // namespace corvalo
