#include "support/fake_docker.h"

#include <QDir>
#include <QFile>

namespace corvalo::testing {

namespace {
void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(content);
}
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

FakeDocker::FakeDocker()
{
    QDir(m_dir.path()).mkpath(QStringLiteral("bin"));
    QFile::link(QStringLiteral(CORVALO_FAKE_DOCKER), binFolder() + QStringLiteral("/docker"));
    qputenv("FAKE_DOCKER_DIR", m_dir.path().toUtf8());
}

bool FakeDocker::marked(const QString &name) const
{
    return QFile::exists(m_dir.filePath(name));
}

QString FakeDocker::binFolder() const
{
    return m_dir.path() + QStringLiteral("/bin");
}

QString FakeDocker::searchPath() const
{
    return binFolder();
}

void FakeDocker::setScript(const QString &script)
{
    writeFile(m_dir.path() + QStringLiteral("/script"), script.toUtf8());
}

void FakeDocker::setScript(int call, const QString &script)
{
    writeFile(m_dir.path() + QStringLiteral("/script-%1").arg(call), script.toUtf8());
}

void FakeDocker::setAbsent(const QStringList &images)
{
    writeFile(m_dir.path() + QStringLiteral("/absent"), (images.join(u'\n') + u'\n').toUtf8());
}

void FakeDocker::setInspectHangs()
{
    writeFile(m_dir.path() + QStringLiteral("/inspect-hangs"), QByteArray());
}

void FakeDocker::setInspectFails(const QStringList &images)
{
    writeFile(m_dir.path() + QStringLiteral("/inspect-fails"), (images.join(u'\n') + u'\n').toUtf8());
}

void FakeDocker::setPrintScript(const QString &script)
{
    writeFile(m_dir.path() + QStringLiteral("/print-script"), script.toUtf8());
}

void FakeDocker::setPullScript(const QString &script)
{
    writeFile(m_dir.path() + QStringLiteral("/pull-script"), script.toUtf8());
}

QStringList FakeDocker::imageCalls() const
{
    const QString text = QString::fromUtf8(readFile(m_dir.path() + QStringLiteral("/image-calls")));
    return text.split(u'\n', Qt::SkipEmptyParts);
}

void FakeDocker::release(const QString &name)
{
    writeFile(m_dir.path() + u'/' + name, QByteArray());
}

int FakeDocker::callCount() const
{
    return readFile(m_dir.path() + QStringLiteral("/count")).trimmed().toInt();
}

QStringList FakeDocker::arguments(int call) const
{
    QStringList result = rawArguments(call);
    if (result.size() > 3 && result.at(0) == QLatin1String("run") && result.at(1) == QLatin1String("--name")
        && result.at(2).startsWith(QLatin1String("corvalo-")))
        result.remove(1, 2);
    // So is the account it runs as, with its groups, where the runner matches the host's.
    if (result.size() > 5 && result.at(0) == QLatin1String("run") && result.at(1) == QLatin1String("--user")) {
        qsizetype end = 3;
        while (result.value(end) == QLatin1String("--group-add"))
            end += 2;
        if (result.value(end) == QLatin1String("-e") && result.value(end + 1) == QLatin1String("HOME=/tmp"))
            result.remove(1, end + 1);
    }
    return result;
}

QStringList FakeDocker::rawArguments(int call) const
{
    const QByteArray raw = readFile(m_dir.path() + QStringLiteral("/call-%1.args").arg(call));
    QStringList result;
    for (const QByteArray &piece : raw.split('\0'))
        result.append(QString::fromUtf8(piece));
    if (!result.isEmpty())
        result.removeLast(); // the empty piece after the last NUL
    return result;
}

QStringList FakeDocker::engineOf(int call) const
{
    const QString text = QString::fromUtf8(readFile(m_dir.path() + QStringLiteral("/call-%1.engine").arg(call)));
    QStringList lines = text.split(u'\n');
    lines.resize(2);
    return lines;
}

QString FakeDocker::pathOf(int call) const
{
    return QString::fromUtf8(readFile(m_dir.path() + QStringLiteral("/call-%1.path").arg(call)));
}

} // namespace corvalo::testing
