#include "core/jobs/image_fetch.h"

#include "core/commands/docker.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace corvalo::fetch {

namespace {

// The longest line kept between chunks; a pull's lines are far shorter.
constexpr qsizetype longestLine = 4096;

bool containsAny(const QString &text, std::initializer_list<QLatin1StringView> parts)
{
    for (const QLatin1StringView part : parts)
        if (text.contains(part, Qt::CaseInsensitive))
            return true;
    return false;
}

bool isLayerId(QStringView word)
{
    if (word.size() != 12)
        return false;
    for (const QChar c : word)
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f')))
            return false;
    return true;
}

} // namespace

QString fetchingLine(const QString &image)
{
    return QStringLiteral("⬇️ กำลังดาวน์โหลดเครื่องมือ ") + image
           + QStringLiteral(" (ครั้งแรกเท่านั้น)…");
}

std::optional<QString> imageOfRun(const QStringList &arguments)
{
    if (arguments.value(0) != QLatin1String("run"))
        return std::nullopt;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (argument == QLatin1String("--"))
            return i + 1 < arguments.size() ? std::optional(arguments.at(i + 1)) : std::nullopt;
        if (!argument.startsWith(u'-') || argument == QLatin1String("-"))
            return argument.isEmpty() ? std::nullopt : std::optional(argument);
        if (!argument.contains(u'=') && commands::runOptionTakesValue(argument))
            ++i;
    }
    return std::nullopt;
}

QString reference(const QString &image)
{
    QString name = image;
    const qsizetype slash = name.indexOf(u'/');
    const QString first = slash < 0 ? QString() : name.left(slash);
    const bool hasRegistry = first.contains(u'.') || first.contains(u':') || first == QLatin1String("localhost");
    if (!hasRegistry)
        name = QStringLiteral("docker.io/") + (slash < 0 ? QStringLiteral("library/") : QString()) + name;
    const qsizetype lastPart = name.lastIndexOf(u'/');
    const bool tagged = name.indexOf(u':', lastPart) >= 0 || name.contains(u'@');
    return tagged ? name : name + QStringLiteral(":latest");
}

Presence presenceOf(int exitCode, const QString &standardError)
{
    if (exitCode == 0)
        return Presence::Present;
    // Docker: "Error: No such image: NAME"; podman: "... NAME: image not known"; older
    // clients: "Error: No such object: NAME".
    if (containsAny(standardError, {QLatin1StringView("no such image"), QLatin1StringView("image not known"),
                                    QLatin1StringView("no such object")}))
        return Presence::Absent;
    return Presence::Unknown;
}

std::optional<progress::Reading> PullReader::feed(QStringView chunk)
{
    std::optional<progress::Reading> newest;
    qsizetype start = 0;
    auto line = [&](QStringView piece) {
        if (const std::optional<progress::Reading> reading = readLine(piece))
            newest = reading;
    };
    for (qsizetype i = 0; i < chunk.size(); ++i) {
        if (chunk[i] != u'\n' && chunk[i] != u'\r')
            continue;
        const QStringView piece = chunk.sliced(start, i - start);
        if (m_tail.overlong || m_tail.text.size() + piece.size() > longestLine) {
            // The end of a line too long to be a pull's: dropped whole.
        } else if (m_tail.text.isEmpty()) {
            line(piece);
        } else {
            m_tail.text.append(piece);
            line(QStringView(m_tail.text));
        }
        m_tail.text.resize(0);
        m_tail.overlong = false;
        start = i + 1;
    }
    const QStringView rest = chunk.sliced(start);
    if (!m_tail.overlong && !rest.isEmpty()) {
        if (m_tail.text.size() + rest.size() > longestLine) {
            m_tail.overlong = true;
            m_tail.text.resize(0);
        } else {
            m_tail.text.append(rest);
        }
    }
    return newest;
}

std::optional<progress::Reading> PullReader::readLine(QStringView line)
{
    const QStringView text = line.trimmed();
    auto share = [this]() -> progress::Reading {
        if (m_configCopied)
            return {100.0, std::nullopt};
        if (m_layers.isEmpty() || m_done.isEmpty())
            return {};
        return {100.0 * double(m_done.size()) / double(m_layers.size()), std::nullopt};
    };

    // Podman: "Copying blob sha256:HEX", "Copying blob HEX done", "... skipped: already exists".
    static const QString blob = QStringLiteral("Copying blob ");
    if (text.startsWith(blob)) {
        const QStringView rest = text.sliced(blob.size()).trimmed();
        const qsizetype space = rest.indexOf(u' ');
        const QString id = rest.left(space < 0 ? rest.size() : space).toString();
        if (id.isEmpty())
            return std::nullopt;
        if (!m_layers.contains(id))
            m_layers.append(id);
        const QStringView state = space < 0 ? QStringView() : rest.sliced(space);
        if (state.contains(QLatin1StringView("done")) || state.contains(QLatin1StringView("skipped"))
            || state.contains(QLatin1StringView("already exists")))
            m_done.insert(id);
        return share();
    }
    if (text.startsWith(QLatin1StringView("Copying config "))) {
        m_configCopied = true;
        return share();
    }

    // Docker: "3459b56d1891: Pull complete".
    const qsizetype colon = text.indexOf(QLatin1StringView(": "));
    if (colon < 0 || !isLayerId(text.left(colon)))
        return std::nullopt;
    const QString id = text.left(colon).toString();
    const QStringView state = text.sliced(colon + 2).trimmed();
    if (!m_layers.contains(id))
        m_layers.append(id);
    if (state == QLatin1StringView("Pull complete") || state == QLatin1StringView("Already exists"))
        m_done.insert(id);
    if (m_done.isEmpty())
        return progress::Reading{0.0, std::nullopt};
    return share();
}

Problem problemOf(const QString &lastLine)
{
    // Docker's public registry answers a name it does not hold with "pull access denied
    // for NAME, repository does not exist or may require 'docker login'": absent first.
    if (containsAny(lastLine, {QLatin1StringView("does not exist"), QLatin1StringView("manifest unknown"),
                               QLatin1StringView("not found"), QLatin1StringView("name unknown")}))
        return Problem::NotFound;
    if (containsAny(lastLine, {QLatin1StringView("unauthorized"), QLatin1StringView("authentication required"),
                               QLatin1StringView("denied"), QLatin1StringView("no basic auth credentials"),
                               QLatin1StringView("forbidden"), QLatin1StringView("insufficient_scope")}))
        return Problem::Denied;
    if (containsAny(lastLine, {QLatin1StringView("connection refused"), QLatin1StringView("no such host"),
                               QLatin1StringView("dial tcp"), QLatin1StringView("network is unreachable"),
                               QLatin1StringView("no route to host"), QLatin1StringView("i/o timeout"),
                               QLatin1StringView("tls handshake timeout"), QLatin1StringView("server misbehaving"),
                               QLatin1StringView("temporary failure in name resolution"),
                               QLatin1StringView("connection reset"), QLatin1StringView("pinging container registry"),
                               QLatin1StringView("request canceled while waiting for connection")}))
        return Problem::NoConnection;
    return Problem::Other;
}

QString lastLineOf(const QString &output)
{
    QString found;
    bool foundIsWarning = false;
    for (const QString &raw : output.split(QRegularExpression(QStringLiteral("[\r\n]")))) {
        const QString line = raw.trimmed();
        if (line.isEmpty())
            continue;
        const bool warning = line.startsWith(QLatin1StringView("time="))
                             && line.contains(QLatin1StringView("level=warn"));
        if (!warning || found.isEmpty() || foundIsWarning) {
            found = line;
            foundIsWarning = warning;
        }
    }
    return found;
}

QString failureText(const QString &image, Problem problem, const QString &lastLine)
{
    QString text = QStringLiteral("ดาวน์โหลดเครื่องมือ ") + image + QStringLiteral(" ไม่ได้");
    switch (problem) {
    case Problem::NoConnection: text += QStringLiteral(": เชื่อมต่อรีจิสทรีไม่ได้ (ไม่มีการเชื่อมต่อ)"); break;
    case Problem::NotFound: text += QStringLiteral(": ไม่พบเครื่องมือนี้ในรีจิสทรี"); break;
    case Problem::Denied: text += QStringLiteral(": รีจิสทรีไม่อนุญาตให้เข้าถึง"); break;
    case Problem::Other: break;
    }
    if (!lastLine.isEmpty())
        text += QStringLiteral(" — ") + lastLine;
    return text;
}

std::optional<ImageFacts> parseInspect(const QByteArray &json)
{
    const QJsonDocument document = QJsonDocument::fromJson(json);
    const QJsonObject image = document.isArray() ? document.array().at(0).toObject() : document.object();
    ImageFacts facts;
    facts.id = image.value(QLatin1StringView("Id")).toString();
    if (facts.id.isEmpty())
        return std::nullopt;
    facts.created = image.value(QLatin1StringView("Created")).toString();
    static const QString versionLabel = QStringLiteral("org.opencontainers.image.version");
    facts.version = image.value(QLatin1StringView("Config"))
                        .toObject()
                        .value(QLatin1StringView("Labels"))
                        .toObject()
                        .value(versionLabel)
                        .toString();
    if (facts.version.isEmpty())
        facts.version = image.value(QLatin1StringView("Labels")).toObject().value(versionLabel).toString();
    return facts;
}

QString createdText(const QString &created)
{
    // Qt reads at most milliseconds; engines give nanoseconds.
    QString text = created.trimmed();
    static const QRegularExpression fraction(QStringLiteral("(T\\d\\d:\\d\\d:\\d\\d)\\.\\d+"));
    text.replace(fraction, QStringLiteral("\\1"));
    const QDateTime when = QDateTime::fromString(text, Qt::ISODate);
    if (!when.isValid())
        return created;
    return when.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

} // namespace corvalo::fetch
