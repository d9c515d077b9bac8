#include "support/real_engine.h"

namespace corvalo::testing {

QString localEngineScript()
{
    return QStringLiteral(CORVALO_SOURCE_DIR "/scripts/local-engine");
}

int localEngine(const QString &command)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(QStringLiteral("bash"), {localEngineScript(), command});
    return process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

QString localEngineSays(const QString &command)
{
    QProcess process;
    process.start(QStringLiteral("bash"), {localEngineScript(), command});
    process.waitForFinished(120000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

} // namespace corvalo::testing
