// Path helpers, trimming and the settings file.

#include "core/paths.h"
#include "core/settings/settings.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace corvalo;

class PathsAndArgumentsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void fileNames_data()
    {
        // clang-format off
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("stem");
        QTest::addColumn<QString>("parent");
        QTest::newRow("plain") << "/Users/me/clip.mkv" << "clip.mkv" << ".mkv" << "clip" << "/Users/me";
        QTest::newRow("several dots") << "/v/a.b.mkv" << "a.b.mkv" << ".mkv" << "a.b" << "/v";
        QTest::newRow("no dot") << "/v/clip" << "clip" << "" << "clip" << "/v";
        QTest::newRow("leading dot only") << "/v/.clip" << ".clip" << "" << ".clip" << "/v";
        QTest::newRow("root folder") << "/clip.mp4" << "clip.mp4" << ".mp4" << "clip" << "/";
        QTest::newRow("thai and spaces") << "/งาน ทดสอบ/วิดีโอ 1.mp4" << "วิดีโอ 1.mp4" << ".mp4" << "วิดีโอ 1"
                                         << "/งาน ทดสอบ";
        QTest::newRow("trailing dot") << "/v/name." << "name." << "." << "name" << "/v";
        // clang-format on
    }
    void fileNames()
    {
        QFETCH(QString, path);
        QFETCH(QString, base);
        QFETCH(QString, extension);
        QFETCH(QString, stem);
        QFETCH(QString, parent);
        QCOMPARE(paths::baseName(path), base);
        QCOMPARE(paths::extension(base), extension);
        QCOMPARE(paths::stem(base), stem);
        QCOMPARE(paths::parentFolder(path), parent);
    }

    void join()
    {
        QCOMPARE(paths::join(QStringLiteral("/"), QStringLiteral("a.mkv")), QStringLiteral("/a.mkv"));
        QCOMPARE(paths::join(QStringLiteral("/v"), QStringLiteral("a.mkv")), QStringLiteral("/v/a.mkv"));
    }

    void trimming_data()
    {
        // clang-format off
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("spaces and breaks") << " \n\t url \r\n" << "url";
        QTest::newRow("byte-order mark") << QString(QChar(0xFEFF)) + "url\n" << "url";
        QTest::newRow("unicode spaces") << QString(QChar(0x3000)) + "a b" + QChar(0x00A0) << "a b";
        QTest::newRow("inner breaks stay") << "\na\nb\n" << "a\nb";
        QTest::newRow("blank") << " \n " << "";
        // clang-format on
    }
    void trimming()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(trimmed(text), expected);
        QCOMPARE(isBlank(text), expected.isEmpty());
    }

    void settingsFile()
    {
        const Settings defaults = Settings::defaults();
        QVERIFY(defaults.orbStackDownloadUrl.startsWith(QStringLiteral("https://")));
        QVERIFY(defaults.orbStackDownloadUrl.endsWith(QStringLiteral("/download")));
        QVERIFY(QRegularExpression(QStringLiteral("^https://[^/]+/announce\\.php\\?passkey=[0-9a-f]{32}/$"))
                    .match(defaults.defaultAnnounceUrl)
                    .hasMatch());

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("settings.ini"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("membershipHost=127.0.0.1:8443\n");
        file.close();

        qputenv("CORVALO_SETTINGS", path.toUtf8());
        const Settings loaded = Settings::load();
        qunsetenv("CORVALO_SETTINGS");
        QCOMPARE(loaded.membershipHost, QStringLiteral("127.0.0.1:8443"));
        QCOMPARE(loaded.defaultAnnounceUrl, defaults.defaultAnnounceUrl); // missing keys keep their defaults
    }
};

QTEST_GUILESS_MAIN(PathsAndArgumentsTest)
#include "paths_and_arguments_test.moc"
