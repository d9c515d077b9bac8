#include "support/files.h"

#include "core/failure.h"

#include <QFile>
#include <QTest>

#include <csignal>

#include <sys/resource.h>

namespace corvalo::testing {

void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    QCOMPARE(file.write(content), content.size());
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

bool failsOnAFullDisk(const std::function<void()> &write)
{
    std::signal(SIGXFSZ, SIG_IGN); // a write past the limit then fails instead of ending the process
    rlimit before{};
    if (::getrlimit(RLIMIT_FSIZE, &before) != 0)
        return false;
    rlimit small = before;
    small.rlim_cur = 4096;
    if (::setrlimit(RLIMIT_FSIZE, &small) != 0)
        return false;
    bool failed = false;
    try {
        write();
    } catch (const Failure &) {
        failed = true;
    }
    ::setrlimit(RLIMIT_FSIZE, &before);
    return failed;
}

} // namespace corvalo::testing
