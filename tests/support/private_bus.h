#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace corvalo::testing {

// A session bus of the test's own: a dbus-daemon child listening in a temporary folder,
// with no services it could start on demand (a name nobody owns stays unknown). Stopped
// when this goes; close the test's connections to it first.
class PrivateBus
{
public:
    PrivateBus();
    ~PrivateBus();
    PrivateBus(const PrivateBus &) = delete;
    PrivateBus &operator=(const PrivateBus &) = delete;

    // The address to connect to (QDBusConnection::connectToBus); empty when the daemon did
    // not start, and then error() says why.
    QString address() const { return m_address; }
    QString error() const { return m_error; }

private:
    QTemporaryDir m_folder;
    QProcess m_daemon;
    QString m_address;
    QString m_error;
};

} // namespace corvalo::testing
