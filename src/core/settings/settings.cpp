#include "core/settings/settings.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>

namespace corvalo {

Settings Settings::defaults()
{
    return {
        QStringLiteral("https://orbstack.dev/download"),
        QStringLiteral("members.pelmora.example"),
        QStringLiteral("https://tracker.example.org/announce.php?passkey=00000000000000000000000000000000/"),
    };
}

Settings Settings::fromFile(const QString &iniPath)
{
    Settings s = defaults();
    QSettings ini(iniPath, QSettings::IniFormat);
    s.orbStackDownloadUrl = ini.value(QStringLiteral("orbStackDownloadUrl"), s.orbStackDownloadUrl).toString();
    s.membershipHost = ini.value(QStringLiteral("membershipHost"), s.membershipHost).toString();
    s.defaultAnnounceUrl = ini.value(QStringLiteral("defaultAnnounceUrl"), s.defaultAnnounceUrl).toString();
    return s;
}

QString Settings::defaultFilePath()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return QDir(folder).filePath(QStringLiteral("Corvalo/settings.ini"));
}

Settings Settings::load()
{
    const QString named = qEnvironmentVariable("CORVALO_SETTINGS");
    return fromFile(named.isEmpty() ? defaultFilePath() : named);
}

} // namespace corvalo
