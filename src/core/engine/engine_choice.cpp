#include "core/engine/engine_choice.h"

#include "core/commands/docker.h"
#include "core/failure.h"
#include "core/jobs/container_runner.h"
#include "core/session/preferences_store.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <QDir>
#include <QFileInfo>

namespace corvalo {

EngineChoice::EngineChoice(ContainerRunner &runner, QObject *parent)
    : QObject(parent)
    , m_runner(runner)
{
    runner.addPreparation(this, [this](QStringList arguments, Job *) { return prepare(std::move(arguments)); });
}

void EngineChoice::choose(const QString &context, QList<PathMapping> table)
{
    m_context = context;
    m_mappings = context.isEmpty() ? QList<PathMapping>() : std::move(table);
    m_runner.setContext(m_context);
    Q_EMIT changed();
}

void EngineChoice::load(const PreferencesStore &preferences)
{
    const QString context = preferences.textValue(contextKey).value_or(QString());
    const QJsonObject tables = QJsonDocument::fromJson(preferences.textValue(mappingsKey).value_or(QString()).toUtf8())
                                   .object();
    const QByteArray table = QJsonDocument(tables.value(context).toArray()).toJson(QJsonDocument::Compact);
    choose(context, mappings::fromJson(table));
}

QCoro::Task<> EngineChoice::keep(PreferencesStore *preferences) const
{
    const QString context = m_context;
    QJsonObject tables = QJsonDocument::fromJson(preferences->textValue(mappingsKey).value_or(QString()).toUtf8())
                             .object();
    if (!context.isEmpty())
        tables.insert(context, QJsonDocument::fromJson(mappings::toJson(m_mappings)).array());
    const QString json = QString::fromUtf8(QJsonDocument(tables).toJson(QJsonDocument::Compact));
    try {
        co_await preferences->setText(contextKey, context);
        co_await preferences->setText(mappingsKey, json);
    } catch (const Failure &) {
    }
}

QStringList EngineChoice::listArguments()
{
    return {QStringLiteral("context"), QStringLiteral("ls"), QStringLiteral("--format"),
            QStringLiteral("{{.Name}}\t{{.Current}}")};
}

QStringList EngineChoice::otherContextsIn(const QString &listing, const QString &chosen)
{
    QStringList names;
    for (const QString &line : listing.split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList fields = line.trimmed().split(u'\t');
        const QString &name = fields.value(0);
        // The current one is the client's own choice, unless it is current because the
        // program chose it.
        if (!name.isEmpty() && (fields.value(1) != QStringLiteral("true") || name == chosen))
            names.append(name);
    }
    return names;
}

QCoro::Task<QStringList> EngineChoice::otherContexts()
{
    const QString chosen = m_context;
    RunResult listed;
    try {
        const QStringList arguments = listArguments();
        listed = co_await m_runner.runToCompletion(arguments, nullptr, listMilliseconds);
    } catch (const Failure &) {
        co_return QStringList();
    }
    if (listed.exitCode != 0 || listed.timedOut)
        co_return QStringList();
    co_return otherContextsIn(listed.standardOutput, chosen);
}

std::optional<QString> EngineChoice::there(const QString &folder) const
{
    if (!isRemote())
        return folder;
    return mappings::translate(m_mappings, folder);
}

QString EngineChoice::refusal(const Claims &claims) const
{
    if (!isRemote())
        return {};
    // A tool mounts the folder of each file it reads or writes; a download names its
    // folder in its key ("FOLDER\n⬇ ADDRESS").
    static const QString downloadMark = QStringLiteral("\n⬇ ");
    for (const QStringList *paths : {&claims.reads, &claims.writes}) {
        for (const QString &path : *paths) {
            const qsizetype mark = path.indexOf(downloadMark);
            const QString folder = mark >= 0 ? path.left(mark) : QFileInfo(path).absolutePath();
            if (!there(folder))
                return unmappedNotice(folder, m_context);
        }
    }
    return {};
}

QString EngineChoice::unmappedNotice(const QString &folder, const QString &context)
{
    return QStringLiteral("โฟลเดอร์ \"%1\" ไม่อยู่ในโฟลเดอร์ที่จับคู่ไว้ของเครื่อง \"%2\" "
                          "เครื่องนั้นจึงมองไม่เห็นไฟล์ในโฟลเดอร์นี้: เพิ่มการจับคู่ที่ \"%3\" (ท้ายแถบด้านซ้าย) "
                          "หรือเลือก \"เครื่องนี้\"")
        .arg(QDir::toNativeSeparators(folder), context, panelName);
}

QCoro::Task<QStringList> EngineChoice::prepare(QStringList arguments)
{
    if (!isRemote() || arguments.value(0) != QStringLiteral("run"))
        co_return arguments;
    QString unmapped;
    const std::optional<QStringList> remapped = commands::remapMounts(
        arguments, [this](const QString &folder) { return there(folder); }, &unmapped);
    if (!remapped)
        throw Failure(unmappedNotice(unmapped, m_context));
    co_return *remapped;
}

} // namespace corvalo
