#pragma once

#include <QString>

namespace corvalo {

// The three deployment settings. They are read once at start from an INI file:
// the file named by the environment variable CORVALO_SETTINGS when it is set,
// otherwise "settings.ini" in the platform's configuration folder for the app
// (~/.config/Corvalo on Linux, ~/Library/Preferences/Corvalo on macOS).
// A key that is missing keeps its built-in default.
struct Settings
{
    QString orbStackDownloadUrl;
    QString membershipHost;
    QString defaultAnnounceUrl;

    static Settings defaults();
    static Settings fromFile(const QString &iniPath);
    static QString defaultFilePath();
    static Settings load();
};

} // namespace corvalo
