#include "support/keyring.h"

#include <QByteArray>
#include <QProcess>
#include <QStringList>

namespace corvalo::testing {

int rerunWithKeyring(int argc, char *argv[])
{
    if (qEnvironmentVariableIsSet("CORVALO_TEST_KEYRING"))
        return -1;
    qputenv("CORVALO_TEST_KEYRING", "1");
    QStringList arguments{QString::fromLocal8Bit(argv[0])};
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.setInputChannelMode(QProcess::ForwardedInputChannel);
    child.start(QStringLiteral(CORVALO_SOURCE_DIR "/tests/support/with-keyring"), arguments);
    if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit)
        return 70;
    return child.exitCode();
}

void hideSecretService()
{
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/corvalo-test-bus");
}

} // namespace corvalo::testing
