#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// End-to-end tests run the real `docker` found along PATH (the local engine's shim comes
// first there). Without a working engine and its images they are skipped, or failed
// when the environment variable CI is set.
namespace corvalo::testing {

// Whether this is a CI run: the variable CI set to anything but empty (scripts/build reads
// it the same way). A missing engine fails a CI run instead of skipping.
inline bool underCi()
{
    return !qEnvironmentVariableIsEmpty("CI");
}

// Runs `docker` with the arguments to its end; the exit code, or -1 when it did not start.
inline int runDocker(const QStringList &arguments, QByteArray *output = nullptr, int timeoutMs = 300000)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("docker"), arguments);
    if (!process.waitForStarted() || !process.waitForFinished(timeoutMs))
        return -1;
    if (output)
        *output = process.readAll();
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// scripts/local-engine, which runs the local engines and the local registry.
QString localEngineScript();
// Runs `scripts/local-engine COMMAND`, its output shown with the test's; its exit code,
// or -1 when it did not end within two minutes.
int localEngine(const QString &command);
// What `scripts/local-engine COMMAND` printed on its standard output, trimmed.
QString localEngineSays(const QString &command);

// Empty when the engine answers and holds every image, else what is missing.
inline QString missingEngine(const QStringList &images)
{
    if (runDocker({QStringLiteral("info")}) != 0)
        return QStringLiteral("the container engine does not answer");
    for (const QString &image : images) {
        if (runDocker({QStringLiteral("image"), QStringLiteral("inspect"), image}) != 0)
            return QStringLiteral("image %1 is missing").arg(image);
    }
    return {};
}

} // namespace corvalo::testing

// In initTestCase: skips the whole test, or fails it under CI, without the engine.
#define CORVALO_REQUIRE_ENGINE(images)                                                                                 \
    do {                                                                                                               \
        const QString corvaloMissing = corvalo::testing::missingEngine(images);                                        \
        if (!corvaloMissing.isEmpty()) {                                                                               \
            if (corvalo::testing::underCi())                                                                           \
                QFAIL(qPrintable(corvaloMissing));                                                                     \
            QSKIP(qPrintable(corvaloMissing));                                                                         \
        }                                                                                                              \
    } while (false)
