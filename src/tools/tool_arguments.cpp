#include "tools/tool_arguments.h"

namespace corvalo::tools {

QStringList mountArguments(const QString &hostFolder, const QString &containerFolder)
{
    if (!hostFolder.contains(u':'))
        return {QStringLiteral("-v"), hostFolder + u':' + containerFolder};

    QString source = QStringLiteral("source=") + hostFolder;
    if (source.contains(u',') || source.contains(u'"'))
        source = u'"' + QString(source).replace(u'"', QStringLiteral("\"\"")) + u'"';
    return {QStringLiteral("--mount"),
            QStringLiteral("type=bind,") + source + QStringLiteral(",target=") + containerFolder};
}

QString bareName(const QString &fileName)
{
    const bool needsPath = fileName.startsWith(u'-') || fileName.contains(u':');
    return needsPath ? QStringLiteral("./") + fileName : fileName;
}

} // namespace corvalo::tools
