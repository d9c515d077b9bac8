/*
 * Points the docker client at one engine and fits each `docker run` to the machine that engine is
 * on. A choice made by choose() or load() sets the context, endpoint and mappings together, and
 * what is remote, translated or refused follows from those three. The runner hands its arguments
 * to prepare(), which swaps mounted folders for their mapped ones, stages private folders for
 * copying, and lets runAsOwner() add the folder owner's account. What is learnt of an engine
 * (endpoints, root or not, folder owners) is cached by context name, so it survives a switch to
 * another context and back. The coroutines copy the context or key they need before they wait,
 * since the choice can change in the meantime.
 */
#include "core/engine/engine_choice.h"

#include "core/commands/docker.h"
#include "core/failure.h"
#include "core/files/private_folder.h"
#include "core/jobs/container_runner.h"
#include "core/jobs/explanations.h"
#include "core/jobs/image_fetch.h"
#include "core/session/preferences_store.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>
#include <QUrl>
#include <QUuid>

namespace corvalo {

EngineChoice::EngineChoice(ContainerRunner &runner, QObject *parent)
    : QObject(parent)
    , m_runner(runner)
{
    // Runs every argument list the runner passes through its preparations by prepare(). The runner
    // is held by reference and must outlive this object.
    runner.addPreparation(this, [this](QStringList arguments, Job *job) { return prepare(std::move(arguments), job); });
}

bool EngineChoice::onThisComputer(const QString &endpoint)
{
    return endpoint.startsWith(QStringLiteral("unix://")) || endpoint.startsWith(QStringLiteral("npipe://"));
}

void EngineChoice::choose(const QString &context, QList<PathMapping> table, const QString &endpoint)
{
    // The old values are taken before any member changes, for the comparison below.
    const QString endpointBefore = m_endpoint;
    const QList<PathMapping> mappingsBefore = m_mappings;
    const bool same = context == m_context;
    m_context = context;
    // The context and endpoint must be set before the mappings, because isRemote() on the next
    // line reads both. A table given for a local engine is dropped there, so choosing the same
    // local context with a different table still counts as no change.
    m_endpoint = context.isEmpty() ? QString() : endpoint;
    m_mappings = isRemote() ? std::move(table) : QList<PathMapping>();
    // The same choice again (the main page loads what the start-up page loaded) changes
    // nothing, and forgets nothing learnt of the engine.
    if (same && m_endpoint == endpointBefore && m_mappings == mappingsBefore)
        return;
    // The runner learns of the new context before changed() goes out, so a slot that starts a
    // docker call at once already reaches the new engine.
    m_runner.setContext(m_context, isRemote());
    Q_EMIT changed();
}

void EngineChoice::load(const PreferencesStore &preferences)
{
    // A missing preference reads as an empty string, and an empty context chooses this computer's
    // engine, with no endpoint and no mappings.
    const QString context = preferences.textValue(contextKey).value_or(QString());
    choose(context, keptMappings(preferences, context), preferences.textValue(endpointKey).value_or(QString()));
}

QString EngineChoice::endpointOf(const QString &context) const
{
    return m_endpoints.value(context);
}

QList<PathMapping> EngineChoice::keptMappings(const PreferencesStore &preferences, const QString &context)
{
    // The stored value has the shape {"nas": [table], "server": [table]}. Missing or malformed
    // JSON parses to an empty object, and an absent context to an empty array, so every such case
    // reaches fromJson() as "[]".
    const QJsonObject tables = QJsonDocument::fromJson(preferences.textValue(mappingsKey).value_or(QString()).toUtf8())
                                   .object();
    const QByteArray table = QJsonDocument(tables.value(context).toArray()).toJson(QJsonDocument::Compact);
    return mappings::fromJson(table);
}

QCoro::Task<> EngineChoice::keep(PreferencesStore *preferences) const
{
    // Everything taken from this object is read before the first wait, so the three writes belong
    // to one choice even if another is made while they run. `preferences` is used after each wait
    // and must live until the task ends.
    const QString context = m_context;
    const QString endpoint = m_endpoint;
    QJsonObject tables = QJsonDocument::fromJson(preferences->textValue(mappingsKey).value_or(QString()).toUtf8())
                             .object();
    // The table of the chosen context is replaced inside the stored object, and the tables of
    // other contexts are written back as they were. For a local engine nothing is inserted:
    // m_mappings is empty then, and would wipe a table kept under that name.
    if (isRemote())
        tables.insert(context, QJsonDocument::fromJson(mappings::toJson(m_mappings)).array());
    const QString json = QString::fromUtf8(QJsonDocument(tables).toJson(QJsonDocument::Compact));
    try {
        // The writes go in order, and the first that fails skips the rest.
        co_await preferences->setText(contextKey, context);
        co_await preferences->setText(endpointKey, endpoint);
        co_await preferences->setText(mappingsKey, json);
    } catch (const Failure &) {
    }
}

QStringList EngineChoice::listArguments()
{
    // The tab between the two fields is what contextsIn() splits on, so the format and the parser
    // must change together.
    return {QStringLiteral("context"), QStringLiteral("ls"), QStringLiteral("--format"),
            QStringLiteral("{{.Name}}\t{{.DockerEndpoint}}")};
}

QList<EngineChoice::Listed> EngineChoice::contextsIn(const QString &listing)
{
    QList<Listed> listed;
    for (const QString &line : listing.split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList fields = line.trimmed().split(u'\t');
        if (!fields.value(0).isEmpty())
            listed.append({fields.value(0), fields.value(1).trimmed()});
    }
    return listed;
}

QCoro::Task<QStringList> EngineChoice::contexts()
{
    // This object may be destroyed while the client runs. The pointer then turns null, and
    // m_endpoints must not be touched.
    QPointer<EngineChoice> self(this);
    RunResult listed;
    try {
        const QStringList arguments = listArguments();
        listed = co_await m_runner.runToCompletion(arguments, nullptr, listMilliseconds);
    } catch (const Failure &) {
        co_return QStringList();
    }
    if (!self || listed.exitCode != 0 || listed.timedOut)
        co_return QStringList();
    QStringList names;
    for (const Listed &context : contextsIn(listed.standardOutput)) {
        names.append(context.name);
        // Entries are added or overwritten here, not removed, so a context gone from the listing
        // keeps its last known endpoint.
        m_endpoints.insert(context.name, context.endpoint);
    }
    co_return names;
}

namespace {
// The last line the client wrote: its own message, for an answer that quotes it.
QString lastLine(const QString &output)
{
    const QStringList lines = output.trimmed().split(u'\n', Qt::SkipEmptyParts);
    return lines.isEmpty() ? QString() : lines.last().trimmed();
}

// A value of the client's "--docker" CSV: quoted when it holds a comma or a quote.
QString csvField(const QString &key, const QString &value)
{
    // The quotes go round the whole field, key included, and a quote inside is doubled: key "ca"
    // with the value /my,certs/ca.pem becomes "ca=/my,certs/ca.pem" in quotes. Without them the
    // comma would start a new field.
    QString field = key + u'=' + value;
    if (field.contains(u',') || field.contains(u'"'))
        field = u'"' + field.replace(u'"', QStringLiteral("\"\"")) + u'"';
    return field;
}
} // namespace

std::optional<QStringList> EngineChoice::createArguments(const QString &name, const QString &address,
                                                         const QString &tlsFolder, QString *why)
{
    // Yields the empty result for each refusal and stores the reason when the caller passed
    // somewhere to put it.
    const auto refuse = [why](const QString &reason) {
        if (why)
            *why = reason;
        return std::nullopt;
    };
    // The first character must be a letter or a digit, so a name cannot begin with a hyphen and
    // look like an option.
    static const QRegularExpression contextName(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9_.+-]*$"));
    if (!contextName.match(name).hasMatch())
        return refuse(QStringLiteral("ชื่อเครื่องใช้ได้เฉพาะ A–Z, a–z, 0–9 และ _ . + - (ขึ้นต้นด้วยตัวอักษรหรือตัวเลข)"));
    if (name == QStringLiteral("default"))
        return refuse(QStringLiteral("ชื่อ \"default\" เป็นของเครื่องนี้อยู่แล้ว: ตั้งชื่ออื่น"));
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme();
    static const QRegularExpression userName(QStringLiteral("^[A-Za-z0-9._][A-Za-z0-9._-]*$"));
    static const QRegularExpression hostName(
        QStringLiteral("^[A-Za-z0-9]([A-Za-z0-9.-]*[A-Za-z0-9])?$|^\\[[0-9A-Fa-f:.]+\\]$"));
    // The encoded form turns an international host name into its ASCII spelling, which the pattern
    // can then match. host() gives an IPv6 address without its brackets, so ::1 gets them back on
    // the next line, for the pattern and for the rebuilt address.
    const QString host = url.host(QUrl::FullyEncoded);
    const QString shownHost = host.contains(u':') ? u'[' + host + u']' : host;
    // Anything beyond scheme, user, host and port is refused rather than dropped. Even a closing
    // slash counts, since it makes the path "/" and not empty.
    const bool plain = url.isValid() && url.path().isEmpty() && !url.hasQuery() && !url.hasFragment()
                       && url.password().isEmpty() && hostName.match(shownHost).hasMatch();
    const QString example = QStringLiteral("ใส่ที่อยู่แบบ ssh://ผู้ใช้@เครื่อง หรือ ssh://ผู้ใช้@เครื่อง:พอร์ต "
                                           "หรือ tcp://เครื่อง:2376");
    if (!plain || (scheme != QStringLiteral("ssh") && scheme != QStringLiteral("tcp")))
        return refuse(QStringLiteral("ที่อยู่ \"%1\" ใช้ไม่ได้: %2").arg(address.trimmed(), example));
    QString rebuilt = scheme + QStringLiteral("://");
    if (!url.userName().isEmpty()) {
        if (scheme != QStringLiteral("ssh") || !userName.match(url.userName()).hasMatch())
            return refuse(QStringLiteral("ชื่อผู้ใช้ในที่อยู่ \"%1\" ใช้ไม่ได้: %2").arg(address.trimmed(), example));
        rebuilt += url.userName() + u'@';
    }
    rebuilt += shownHost;
    if (url.port() > 0)
        rebuilt += u':' + QString::number(url.port());
    else if (scheme == QStringLiteral("tcp"))
        return refuse(QStringLiteral("ที่อยู่แบบ tcp:// ต้องมีพอร์ต (เช่น tcp://%1:2376)").arg(shownHost));
    // The host field must stay first: addContext() reads the endpoint back from it.
    QStringList fields{csvField(QStringLiteral("host"), rebuilt)};
    if (!tlsFolder.isEmpty()) {
        if (scheme != QStringLiteral("tcp"))
            return refuse(QStringLiteral("ไฟล์ TLS ใช้กับที่อยู่แบบ tcp:// เท่านั้น: ssh:// ใช้กุญแจ SSH ของเครื่องนี้"));
        const QDir folder(tlsFolder);
        // All three files must exist before the context is made, and the first one missing is
        // named in the refusal. The paths are made absolute, so they do not depend on the folder
        // the client is started in.
        for (const auto &[key, file] : {std::pair{QStringLiteral("ca"), QStringLiteral("ca.pem")},
                                        std::pair{QStringLiteral("cert"), QStringLiteral("cert.pem")},
                                        std::pair{QStringLiteral("key"), QStringLiteral("key.pem")}}) {
            const QString path = folder.absoluteFilePath(file);
            if (!QFileInfo(path).isFile())
                return refuse(
                    QStringLiteral("ไม่พบไฟล์ %1 ในโฟลเดอร์ \"%2\"").arg(file, QDir::toNativeSeparators(tlsFolder)));
            fields.append(csvField(key, path));
        }
    }
    return QStringList{QStringLiteral("context"), QStringLiteral("create"), QStringLiteral("--docker"),
                       fields.join(u','),         QStringLiteral("--"),     name};
}

QCoro::Task<QString> EngineChoice::addContext(QString name, QString address, QString tlsFolder)
{
    QString why;
    // Nothing is started for input that is refused: the reason is the whole answer.
    const std::optional<QStringList> arguments = createArguments(name, address, tlsFolder, &why);
    if (!arguments)
        co_return why;
    RunResult made;
    try {
        made = co_await m_runner.runToCompletion(*arguments, nullptr, listMilliseconds);
    } catch (const Failure &failure) {
        co_return QStringLiteral("สร้างเครื่อง \"%1\" ไม่ได้: %2").arg(name, failure.description());
    }
    // A timeout is reported before the exit code is looked at, since the code of a client that was
    // cut off says nothing about the context.
    if (made.timedOut)
        co_return QStringLiteral("สร้างเครื่อง \"%1\" ไม่ได้: docker ไม่ตอบภายใน %2 วินาที")
            .arg(name)
            .arg(listMilliseconds / 1000);
    if (made.exitCode != 0) {
        const QString said = lastLine(made.standardError + made.standardOutput);
        co_return QStringLiteral("สร้างเครื่อง \"%1\" ไม่ได้: %2")
            .arg(name, said.isEmpty() ? QStringLiteral("docker จบด้วยรหัส %1").arg(made.exitCode) : said);
    }
    // The address as the context holds it: its first field, "host=ADDRESS", which holds
    // neither a comma nor a quote.
    m_endpoints.insert(name, arguments->at(3).section(u',', 0, 0).mid(5));
    co_return QString();
}

void EngineChoice::learnEngine(const QString &engineInfo)
{
    // The answer is filed under the context chosen now, so the caller must pass the output of that
    // same engine. Output that does not settle the question leaves an earlier answer in place.
    if (const std::optional<bool> asRoot = containersRunAsHostRoot(engineInfo); asRoot && isRemote())
        m_runsAsRoot.insert(m_context, *asRoot);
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
            // The key "/videos\n⬇ ADDRESS" is cut at the mark and gives "/videos". A plain path
            // such as /videos/a/clip.mp4 gives its folder, /videos/a. The first folder without a
            // mapping ends the search, so the notice names one folder even when several are
            // unmapped.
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
    // All three values go in through one arg() call, so a "%2" in a folder's name is left alone
    // and not taken for a placeholder.
    return QStringLiteral("โฟลเดอร์ \"%1\" ไม่อยู่ในโฟลเดอร์ที่จับคู่ไว้ของเครื่อง \"%2\" "
                          "เครื่องนั้นจึงมองไม่เห็นไฟล์ในโฟลเดอร์นี้: เพิ่มการจับคู่ที่ \"%3\" (ท้ายแถบด้านซ้าย) "
                          "หรือเลือก \"เครื่องนี้\"")
        .arg(QDir::toNativeSeparators(folder), context, panelName);
}

namespace {
// Whether `folder` is one of the program's private folders.
bool isPrivateFolder(const QString &folder)
{
    // The slash added to the root keeps a sibling such as ROOT-old from matching, and leaves out
    // the root itself. An empty root must be ruled out first, because the prefix would then be "/"
    // and match every absolute path. cleanPath() resolves "..", so a path cannot seem to be inside
    // by its spelling.
    const QString root = QDir::cleanPath(files::privateFoldersRoot());
    return !root.isEmpty() && QDir::cleanPath(folder).startsWith(root + u'/');
}

// A copy of the private folder's files, for the container alone, in a folder inside it:
// the private folder stays the user's alone (0700), and what the container gets is
// readable and writable by whichever account the container runs as (the downloader
// saves its cookies back), for nobody but the container can reach it there. Yields the
// copy's folder, or nothing with `why` when it cannot be made.
std::optional<QString> stageForContainer(const QString &folder, QString *why)
{
    const QDir source(folder);
    const QString staged = source.filePath(QStringLiteral("for-container"));
    constexpr QFileDevice::Permissions everyone = QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                  | QFileDevice::ReadGroup | QFileDevice::WriteGroup
                                                  | QFileDevice::ReadOther | QFileDevice::WriteOther;
    // mkpath() also succeeds when the folder is already there. The permissions are set in a
    // separate step because the process's umask limits those of a new folder. The folder gets the
    // execute bits as well, without which other accounts could not enter it.
    if (!QDir().mkpath(staged)
        || !QFile::setPermissions(staged,
                                  everyone | QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther)) {
        *why = QStringLiteral("cannot prepare the files for the container in %1").arg(staged);
        return std::nullopt;
    }
    // Files alone are listed, hidden ones included, so the "for-container" folder is not copied
    // into itself. Symbolic links are left out.
    for (const QString &name : source.entryList(QDir::Files | QDir::Hidden | QDir::NoSymLinks)) {
        const QString copy = QDir(staged).filePath(name);
        // QFile::copy() does not overwrite, so a copy left by an earlier run has to go first.
        QFile::remove(copy);
        if (!QFile::copy(source.filePath(name), copy) || !QFile::setPermissions(copy, everyone)) {
            *why = QStringLiteral("cannot prepare %1 for the container").arg(name);
            return std::nullopt;
        }
    }
    return staged;
}
} // namespace

QCoro::Task<QStringList> EngineChoice::prepare(QStringList arguments, Job *job)
{
    // Calls other than `run`, and all calls to this computer's engine, pass unchanged. value(0)
    // also copes with an empty list.
    if (!isRemote() || arguments.value(0) != QStringLiteral("run"))
        co_return arguments;
    QString unmapped;
    QString firstMount;
    QString stagingFailure;
    // Two callbacks serve the rewriting: the first translates a folder and notes the first one it
    // was asked about, the second replaces the mount of a private folder with a copy into the
    // container. They refer to the locals above, which are read once the call has returned.
    const std::optional<QStringList> remapped = commands::remapMounts(
        arguments,
        [this, &firstMount](const QString &folder) {
            if (firstMount.isEmpty())
                firstMount = folder;
            return there(folder);
        },
        &unmapped,
        [&stagingFailure](const QString &host, const QString &container) -> std::optional<QStringList> {
            // A private folder (a cookies copy, a proxy's password) never goes into a
            // mapped, shared folder: it is copied into the container itself.
            if (!isPrivateFolder(host))
                return std::nullopt;
            const std::optional<QString> staged = stageForContainer(host, &stagingFailure);
            // An empty list marks the failed staging, whose reason is in stagingFailure and stops
            // the run below.
            if (!staged)
                return QStringList();
            return QStringList{ContainerRunner::copyIntoOption, *staged + u':' + container};
        });
    // Checked before the result is used: a run that went on would start without its private files.
    if (!stagingFailure.isEmpty())
        throw Failure(stagingFailure);
    if (!remapped)
        throw Failure(unmappedNotice(unmapped, m_context));
    // Without a translated mount there is no folder whose owner matters, and a run that already
    // names a user keeps it.
    if (firstMount.isEmpty() || remapped->contains(QStringLiteral("--user")))
        co_return *remapped;
    // The image as the run names it, before the runner's own options came in.
    co_return co_await runAsOwner(*remapped, firstMount, fetch::imageOfRun(arguments).value_or(QString()), job);
}

// Each question left open (engine not known to run as root, no mapping, no image, no owner) gives
// the arguments back unchanged, so the run goes ahead under the container's usual account and does
// not fail.
QCoro::Task<QStringList> EngineChoice::runAsOwner(QStringList arguments, QString firstMount, QString image, Job *job)
{
    QPointer<EngineChoice> self(this);
    // The engine's answer is stored under the context that was asked, even if another is chosen
    // during the wait.
    const QString context = m_context;
    if (!m_runsAsRoot.contains(context)) {
        // The run's own start reports an engine that cannot be reached: a question
        // without an answer is asked again by the next run.
        try {
            const RunResult info = co_await m_runner.runToCompletion(commands::engineInfo(), job, ownerMilliseconds);
            if (!self)
                co_return arguments;
            if (info.exitCode == 0) {
                if (const std::optional<bool> asRoot = containersRunAsHostRoot(info.standardOutput))
                    m_runsAsRoot.insert(context, *asRoot);
            }
        } catch (const Failure &) {
        }
    }
    // An engine that gave no answer counts as not running as root.
    if (!self || !m_runsAsRoot.value(context, false))
        co_return arguments;
    // The mapping whose folder the first mount is under, as translate() takes it.
    const std::optional<PathMapping> holding = mappings::holding(m_mappings, firstMount);
    if (!holding || image.isEmpty())
        co_return arguments;
    std::optional<HostUser> owner = ownerOf(*holding);
    if (!owner) {
        // The owner is asked with the run's own image, so the question needs no image besides the
        // one the run needs anyway.
        owner = co_await askOwner(*holding, image);
        if (!self)
            co_return arguments;
        // askOwner() does not get the job and turns failures into an empty answer, so a stop
        // requested during that wait has to be raised here.
        if (job)
            job->throwIfStopped();
    }
    if (!owner)
        co_return arguments;
    // Options must come before the image, so they go in right after "run": two added items land at
    // positions 1 and 2, in their order, and the rest moves back.
    const QStringList added = commands::runAs(owner->uid, owner->gid);
    for (qsizetype i = 0; i < added.size(); ++i)
        arguments.insert(1 + i, added.at(i));
    co_return arguments;
}

namespace {
// "UID:GID" on the first line of a folder check's output.
std::optional<HostUser> ownerIn(const QString &output)
{
    // "1000:10\nfound" gives uid 1000 and gid 10. Both parts must be unsigned numbers and there
    // must be exactly two, so "1000", "a:b" and empty output all give nothing, while "0:0" is a
    // valid owner.
    const QStringList parts = output.section(u'\n', 0, 0).trimmed().split(u':');
    bool uidRead = false;
    bool gidRead = false;
    HostUser owner;
    owner.uid = parts.value(0).toUInt(&uidRead);
    owner.gid = parts.value(1).toUInt(&gidRead);
    if (parts.size() != 2 || !uidRead || !gidRead)
        return std::nullopt;
    return owner;
}

} // namespace

QString EngineChoice::ownerKey(const PathMapping &mapping) const
{
    // The local folder is not part of the key, so two mappings to one remote folder share an
    // owner. The context is the one chosen at the time of the call, which is why callers that wait
    // build the key first.
    return m_context + u'\n' + mapping.remote;
}

std::optional<HostUser> EngineChoice::ownerOf(const PathMapping &mapping) const
{
    const auto found = m_owners.constFind(ownerKey(mapping));
    if (found == m_owners.constEnd())
        return std::nullopt;
    return *found;
}

// An owner is cached only when one was read. After a failure nothing is stored, so the next run
// asks again.
QCoro::Task<std::optional<HostUser>> EngineChoice::askOwner(PathMapping mapping, QString image)
{
    QPointer<EngineChoice> self(this);
    const QString key = ownerKey(mapping);
    RunResult asked;
    try {
        asked = co_await m_runner.runAsGiven(commands::folderCheck(mapping.remote, QString(), image),
                                             ownerMilliseconds);
    } catch (const Failure &) {
        co_return std::nullopt;
    }
    const std::optional<HostUser> owner = asked.exitCode == 0 ? ownerIn(asked.standardOutput) : std::nullopt;
    if (self && owner)
        m_owners.insert(key, *owner);
    co_return owner;
}

// Reports failures of the check in the result's answer rather than by throwing Failure. The
// outcome starts as EngineFailed, and a branch that learns more replaces it.
QCoro::Task<MappingCheck> EngineChoice::check(PathMapping mapping)
{
    QPointer<EngineChoice> self(this);
    // The context and key are fixed before the wait, so the answer names, and the owner is kept
    // for, the engine that was really asked.
    const QString context = m_context;
    const QString key = ownerKey(mapping);
    const QString local = QDir::toNativeSeparators(mapping.local);
    MappingCheck result;
    // A marker of a name no user file has, made anew and removed whatever the answer.
    const QString marker = QStringLiteral(".corvalo-check-%1").arg(QUuid::createUuid().toString(QUuid::WithoutBraces));
    QFile file(QDir(mapping.local).filePath(marker));
    // The folder is tested first so that the answer can tell a missing folder from one that cannot
    // be written. NewOnly makes the open fail if the file exists, so no existing file is
    // overwritten and later removed.
    if (!QFileInfo(mapping.local).isDir() || !file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        result.outcome = MappingCheck::Outcome::NoLocalFolder;
        result.answer = QStringLiteral("❌ เขียนไฟล์ทดสอบลงในโฟลเดอร์ \"%1\" บนเครื่องนี้ไม่ได้ (%2): "
                                       "ตรวจดูว่ามีโฟลเดอร์นี้และเขียนได้")
                            .arg(local,
                                 QFileInfo(mapping.local).isDir() ? file.errorString() : QStringLiteral("ไม่มีโฟลเดอร์นี้"));
        co_return result;
    }
    file.write("Corvalo checks that another machine sees this folder; it removes this file.\n");
    // Closing writes out the buffered text before the container looks for the file.
    file.close();
    // A shared_ptr with a deleter of its own calls it even for a null pointer, so the marker is
    // removed at every co_return below and when an exception leaves the function. The path is
    // captured by copy and does not depend on `file`.
    const std::shared_ptr<void> removeMarker(nullptr, [path = file.fileName()](void *) { QFile::remove(path); });

    RunResult ran;
    try {
        ran = co_await m_runner.runAsGiven(commands::folderCheck(mapping.remote, marker, tools::ffmpegImage),
                                           checkMilliseconds);
    } catch (const Failure &failure) {
        result.answer = QStringLiteral("❌ ตรวจสอบไม่ได้: %1").arg(failure.description());
        co_return result;
    }
    const QString answered = ran.standardOutput.section(u'\n', 1, 1).trimmed();
    result.owner = ownerIn(ran.standardOutput);
    // The owner is kept whether or not the marker was found, since it describes the remote folder
    // and not the match between the two.
    if (self && result.owner && ran.exitCode == 0)
        m_owners.insert(key, *result.owner);
    const QString remote = mapping.remote;
    if (ran.exitCode == 0 && answered == QStringLiteral("found")) {
        result.outcome = MappingCheck::Outcome::Works;
        result.answer = QStringLiteral("✅ ใช้ได้: เครื่อง \"%1\" เห็นไฟล์ทดสอบที่เขียนไว้ใน \"%2\" ที่ \"%3\"")
                            .arg(context, local, remote);
        if (result.owner)
            result.answer += QStringLiteral(" (เจ้าของโฟลเดอร์ที่นั่น: %1:%2 เครื่องมือจะสร้างไฟล์ในนามของเจ้าของนี้)")
                                 .arg(result.owner->uid)
                                 .arg(result.owner->gid);
        co_return result;
    }
    if (ran.exitCode == 0 && answered == QStringLiteral("missing")) {
        result.outcome = MappingCheck::Outcome::NotTheSame;
        result.answer = QStringLiteral("❌ เครื่อง \"%1\" มีโฟลเดอร์ \"%2\" แต่ไม่เห็นไฟล์ทดสอบที่เครื่องนี้เขียนไว้ใน \"%3\": "
                                       "สองโฟลเดอร์นี้ไม่ใช่โฟลเดอร์เดียวกัน ตรวจดูว่าแชร์ใดเปิดอยู่ที่ \"%3\" "
                                       "และโฟลเดอร์นั้นอยู่ที่ใดบนเครื่องนั้น")
                            .arg(context, remote, local);
        co_return result;
    }
    // Both streams are joined, so the searches below find the engine's message in whichever one it
    // was written to.
    const QString said = ran.standardError + ran.standardOutput;
    // The engine's refusal of a bind mount whose source its machine lacks: Docker's
    // "bind source path does not exist", podman's "no such file or directory".
    const bool noFolder = !ran.timedOut && ran.exitCode != 0
                          && (said.contains(QStringLiteral("bind source path does not exist"))
                              || said.contains(QStringLiteral("no such file or directory"), Qt::CaseInsensitive));
    // Exit code 3 stands for a folder that is there but cannot be read. It shares the outcome of a
    // missing folder, with a text about permissions instead of the path.
    if (noFolder || ran.exitCode == 3) {
        result.outcome = MappingCheck::Outcome::NoRemoteFolder;
        result.answer = ran.exitCode == 3 ? QStringLiteral("❌ เครื่อง \"%1\" มีโฟลเดอร์ \"%2\" แต่อ่านโฟลเดอร์นั้นไม่ได้: "
                                                           "ตรวจดูสิทธิ์ของโฟลเดอร์บนเครื่องนั้น")
                                                .arg(context, remote)
                                          : QStringLiteral("❌ เครื่อง \"%1\" ไม่มีโฟลเดอร์ \"%2\": "
                                                           "ตรวจดูว่าพิมพ์ตามที่เครื่องนั้นเห็น (เช่น /volume1/videos)")
                                                .arg(context, remote);
        co_return result;
    }
    // What is left is a timeout, or a run that ended without a verdict known here; the outcome
    // stays EngineFailed. The limit is shown in seconds: 120000 / 1000 = 120.
    result.answer = ran.timedOut
                        ? QStringLiteral("❌ เครื่อง \"%1\" ไม่ตอบภายใน %2 วินาที").arg(context).arg(checkMilliseconds / 1000)
                        : QStringLiteral("❌ ตรวจสอบบนเครื่อง \"%1\" ไม่ได้: %2").arg(context, lastLine(said));
    // When the output matches a known failure, its explanation follows on a new line, after the
    // client's own last line.
    const explain::ToolFailure failure{explain::Tool::Ffmpeg, ran.exitCode, said, {}, false, {}};
    if (const std::optional<QString> why = explain::forRun(failure))
        result.answer += u'\n' + *why;
    co_return result;
}

} // namespace corvalo
