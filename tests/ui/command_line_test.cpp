// The program's command line, run as a child: --help and --version answer without a
// display, Qt's own options stay whole, and what the program does not take is refused.

#include <QProcess>
#include <QRegularExpression>
#include <QTest>

namespace {

enum class WindowSystem { None, Offscreen };

struct Run
{
    int exitCode = -1;
    QString out;
    QString err;
};

Run runProgram(const QStringList &arguments, WindowSystem windowSystem)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "CORVALO_QT_MESSAGES"})
        environment.remove(QString::fromLatin1(name));
    if (windowSystem == WindowSystem::Offscreen)
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(CORVALO_PROGRAM), arguments);
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    if (process.exitStatus() != QProcess::NormalExit)
        return {};
    return {process.exitCode(), QString::fromLocal8Bit(process.readAllStandardOutput()),
            QString::fromLocal8Bit(process.readAllStandardError())};
}

} // namespace

Q_DECLARE_METATYPE(WindowSystem)

class CommandLineTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void answers_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<WindowSystem>("windowSystem");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");

        const QString version = QStringLiteral("^Corvalo %1\\n$")
                                    .arg(QRegularExpression::escape(QStringLiteral(CORVALO_VERSION)));
        const QString help = QStringLiteral(
            "^Usage: \\S+ \\[options\\]\\n.*\\n  -h, --help .*\\n  -v, --version .*\\n$");
        const QString nothing = QStringLiteral("^$");
        // No display at all: answered before the window system would be needed.
        QTest::newRow("--version") << QStringList{QStringLiteral("--version")} << WindowSystem::None << 0 << version
                                   << nothing;
        QTest::newRow("-v") << QStringList{QStringLiteral("-v")} << WindowSystem::None << 0 << version << nothing;
        QTest::newRow("--help") << QStringList{QStringLiteral("--help")} << WindowSystem::None << 0 << help << nothing;
        QTest::newRow("-h") << QStringList{QStringLiteral("-h")} << WindowSystem::None << 0 << help << nothing;
        QTest::newRow("Qt's option beside --version")
            << QStringList{QStringLiteral("-platform"), QStringLiteral("offscreen"), QStringLiteral("--version")}
            << WindowSystem::None << 0 << version << nothing;
        // -reverse is Qt's (and holds a "v"): the window system takes it, the unknown
        // option after it is refused.
        QTest::newRow("unknown option") << QStringList{QStringLiteral("-reverse"), QStringLiteral("--bogus")}
                                        << WindowSystem::Offscreen << 1 << nothing
                                        << QStringLiteral("^Corvalo: Unknown option 'bogus'\\.\\n$");
        QTest::newRow("argument") << QStringList{QStringLiteral("video.mp4")} << WindowSystem::Offscreen << 1 << nothing
                                  << QStringLiteral("^Corvalo: Unexpected argument 'video\\.mp4'\\.\\n$");
    }

    void answers()
    {
        QFETCH(QStringList, arguments);
        QFETCH(WindowSystem, windowSystem);
        QFETCH(int, exitCode);
        QFETCH(QString, out);
        QFETCH(QString, err);

        const Run run = runProgram(arguments, windowSystem);
        QCOMPARE(run.exitCode, exitCode);
        const QRegularExpression::PatternOptions options = QRegularExpression::DotMatchesEverythingOption;
        QVERIFY2(QRegularExpression(out, options).match(run.out).hasMatch(), qPrintable(run.out));
        QVERIFY2(QRegularExpression(err, options).match(run.err).hasMatch(), qPrintable(run.err));
    }
};

QTEST_GUILESS_MAIN(CommandLineTest)
#include "command_line_test.moc"
