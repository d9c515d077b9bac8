#include "core/engine/engine_choice.h"

#include "core/commands/docker.h"
#include "core/failure.h"
#include "core/jobs/container_runner.h"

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
