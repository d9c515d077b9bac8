#pragma once

#include "core/engine/path_mappings.h"
#include "core/jobs/container_user.h"
#include "core/jobs/job.h"

#include <QCoroTask>
#include <QObject>
#include <QHash>
#include <QStringList>

#include <optional>

namespace corvalo {

class ContainerRunner;
class PreferencesStore;

// What the check of a mapping found: whether the engine's machine sees, at the mapped
// folder, a file written here into the local one.
struct MappingCheck
{
    enum class Outcome {
        Works,          // the file written here is there
        NoLocalFolder,  // nothing could be written into the local folder
        NoRemoteFolder, // the engine's machine has no such folder
        NotTheSame,     // it has the folder, without the file: another folder
        EngineFailed,   // the engine did not answer, or the check could not run
    };
    Outcome outcome = Outcome::EngineFailed;
    // One line in Thai that says so, with what to do.
    QString answer;
    // The owner of the mapped folder on the engine's machine, when it could be read.
    std::optional<HostUser> owner;
};

// The engine the tools run on: this computer's (the client's own choice, as the user's
// command line reaches it), or a Docker context of another machine with its remote
// path mappings. With another machine chosen, every `docker` call goes to its context,
// every folder a tool mounts is the mapped one, and a job whose files lie under no
// mapping is refused before it begins.
class EngineChoice : public QObject
{
    Q_OBJECT
public:
    explicit EngineChoice(ContainerRunner &runner, QObject *parent = nullptr);

    // Chooses the context (empty: this computer's engine as the client's own choice)
    // whose engine is at `endpoint` ("ssh://…", "tcp://…"; empty when not known, which
    // counts as another machine's). A context of an engine on this computer
    // ("unix://…", "npipe://…", as OrbStack's or Docker Desktop's) takes every call, and
    // its folders are this computer's: its mappings are not used.
    void choose(const QString &context, QList<PathMapping> table, const QString &endpoint = QString());
    const QString &context() const { return m_context; }
    const QString &endpoint() const { return m_endpoint; }
    const QList<PathMapping> &mappings() const { return m_mappings; }
    // Another machine's engine: its mounts are mapped, its files its machine's.
    bool isRemote() const { return !m_context.isEmpty() && !onThisComputer(m_endpoint); }
    static bool onThisComputer(const QString &endpoint);

    // The choice as the preferences keep it (cleared at sign-out: this computer again),
    // and keeping it there. A store that cannot write leaves the choice to this session.
    void load(const PreferencesStore &preferences);
    QCoro::Task<> keep(PreferencesStore *preferences) const;
    // The mappings the preferences keep for `context`.
    static QList<PathMapping> keptMappings(const PreferencesStore &preferences, const QString &context);
    inline static const QString contextKey = QStringLiteral("engineContext");
    // Every context's mappings, as one JSON object of tables by context name.
    inline static const QString mappingsKey = QStringLiteral("engineMappings");
    // The chosen context's endpoint, as its listing gave it.
    inline static const QString endpointKey = QStringLiteral("engineEndpoint");

    // Every context of `docker context ls`, in its order; none when the client does not
    // answer within listMilliseconds or knows no contexts (podman's client knows none).
    // Their endpoints are kept for endpointOf().
    QCoro::Task<QStringList> contexts();
    static constexpr int listMilliseconds = 10000;
    struct Listed
    {
        QString name;
        QString endpoint;
    };
    // The contexts in the output of listArguments().
    static QList<Listed> contextsIn(const QString &listing);
    static QStringList listArguments();
    // The endpoint of a context as last listed (or made here); empty when unknown.
    QString endpointOf(const QString &context) const;

    // The `docker context create` of an engine at `address`: "ssh://[user@]host[:port]",
    // or "tcp://host:port" with, from `tlsFolder`, its ca.pem, cert.pem and key.pem.
    // Nothing when the name or the address cannot be one: `why` then says so in Thai.
    // The address is rebuilt from its parts, so that nothing in it adds a field to the
    // client's CSV value.
    static std::optional<QStringList> createArguments(const QString &name, const QString &address,
                                                      const QString &tlsFolder, QString *why);
    // Makes that context, bounded by listMilliseconds. Yields what went wrong, in Thai
    // with the client's last line; empty when it was made.
    QCoro::Task<QString> addContext(QString name, QString address, QString tlsFolder);

    // What `docker info` printed for the chosen engine, from a caller that asked it
    // anyway (the start-up check): whether its containers run as its machine's root.
    void learnEngine(const QString &engineInfo);

    // The folder as the engine's machine sees `folder`: itself on this computer, the
    // mapped one on another, nothing when no mapping holds it.
    std::optional<QString> there(const QString &folder) const;
    // The notice that refuses a job whose files or folders (its claims) lie under no
    // mapping of the chosen engine; empty when the job may begin.
    QString refusal(const Claims &claims) const;
    // The notice for a folder under no mapping of `context`.
    static QString unmappedNotice(const QString &folder, const QString &context);
    // Checks `mapping` on the chosen engine: writes a marker file into its local folder,
    // runs a container there that looks for it at the mapped folder (and reads that
    // folder's owner, kept for the mapping), and removes the marker. Bounded by
    // checkMilliseconds (an image the engine lacks is fetched within it).
    QCoro::Task<MappingCheck> check(PathMapping mapping);
    static constexpr int checkMilliseconds = 120000;
    // How long the question of a mapped folder's owner, or of the engine's kind, has.
    static constexpr int ownerMilliseconds = 30000;
    // The owner of the mapped folder as the engine's machine sees it, once learnt.
    std::optional<HostUser> ownerOf(const PathMapping &mapping) const;

    // Where the mappings are edited, as its control is named.
    inline static const QString panelName = QStringLiteral("เครื่องที่รันเครื่องมือ");

Q_SIGNALS:
    void changed();

private:
    // A `docker run` on another machine mounts the mapped folders; one under no
    // mapping ends the run with the notice, before anything starts.
    QCoro::Task<QStringList> prepare(QStringList arguments, Job *job);
    // Runs the container as the owner of the mapping that holds its first mount, on an
    // engine whose containers run as its machine's root (asked once per engine with
    // `docker info`, the owner once per mapping with a container of the run's image).
    QCoro::Task<QStringList> runAsOwner(QStringList arguments, QString firstMount, QString image, Job *job);
    QCoro::Task<std::optional<HostUser>> askOwner(PathMapping mapping, QString image);
    QString ownerKey(const PathMapping &mapping) const;

    ContainerRunner &m_runner;
    QString m_context;
    QString m_endpoint;
    QList<PathMapping> m_mappings;
    QHash<QString, QString> m_endpoints; // of the contexts listed
    // Per context: whether its containers run as its machine's root, once it said so.
    QHash<QString, bool> m_runsAsRoot;
    // Per context and mapped folder: its owner there, once a container read it.
    QHash<QString, HostUser> m_owners;
};

} // namespace corvalo
