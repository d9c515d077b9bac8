// Remote path mappings: the longest mapping that holds a folder wins, whole names only,
// a folder under none is not translated; what may be kept, and the kept form.

#include "core/engine/path_mappings.h"

#include <QTest>

using namespace corvalo;

class PathMappingsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void translate_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("expected"); // empty: under no mapping
        // clang-format off
        QTest::newRow("the share itself") << "/mnt/nas" << "/volume1";
        QTest::newRow("below the share") << "/mnt/nas/videos/ชุด 1" << "/volume1/videos/ชุด 1";
        QTest::newRow("the longer mapping wins") << "/mnt/nas/private/a" << "/srv/private/a";
        QTest::newRow("a longer mapping given first") << "/mnt/nas/private" << "/srv/private";
        QTest::newRow("a sibling that shares the beginning") << "/mnt/nas2/videos" << "";
        QTest::newRow("cleaned first") << "/mnt/nas/./videos//x/../y/" << "/volume1/videos/y";
        QTest::newRow("climbs out of the share") << "/mnt/nas/../home/u" << "";
        QTest::newRow("relative") << "mnt/nas/videos" << "";
        QTest::newRow("elsewhere") << "/home/u/Videos" << "";
        // clang-format on
    }
    void translate()
    {
        QFETCH(QString, folder);
        QFETCH(QString, expected);
        const QList<PathMapping> table{{QStringLiteral("/mnt/nas/private/"), QStringLiteral("/srv/private")},
                                       {QStringLiteral("/mnt/nas"), QStringLiteral("/volume1")}};
        QCOMPARE(mappings::translate(table, folder),
                 expected.isEmpty() ? std::nullopt : std::optional<QString>(expected));
    }

    void theRootOnEitherSide()
    {
        QCOMPARE(mappings::translate({{QStringLiteral("/"), QStringLiteral("/host")}}, QStringLiteral("/a/b")),
                 std::optional<QString>(QStringLiteral("/host/a/b")));
        QCOMPARE(mappings::translate({{QStringLiteral("/data"), QStringLiteral("/")}}, QStringLiteral("/data/a")),
                 std::optional<QString>(QStringLiteral("/a")));
        QCOMPARE(mappings::translate({}, QStringLiteral("/a")), std::nullopt);
    }

    void onlyAbsoluteFoldersAreKeptAndTheTableComesBackAsKept()
    {
        QString why;
        QVERIFY(!mappings::checked(QStringLiteral("nas/videos"), QStringLiteral("/volume1"), &why));
        QVERIFY(why.contains(QStringLiteral("เครื่องนี้")));
        QVERIFY(!mappings::checked(QStringLiteral("/mnt/nas"), QStringLiteral(" "), &why));
        QVERIFY(why.contains(QStringLiteral("เครื่องนั้น")));
        QCOMPARE(mappings::checked(QStringLiteral(" /mnt/nas/ "), QStringLiteral("/volume1//videos")),
                 std::optional<PathMapping>({QStringLiteral("/mnt/nas"), QStringLiteral("/volume1/videos")}));

        const QList<PathMapping> table{{QStringLiteral("/mnt/nas"), QStringLiteral("/volume1")},
                                       {QStringLiteral("/media/ดิสก์"), QStringLiteral("/srv/disk")}};
        QCOMPARE(mappings::fromJson(mappings::toJson(table)), table);
        // What is not a mapping is left out of a table read back; what is not JSON gives none.
        QCOMPARE(mappings::fromJson(R"([{"local":"/a","remote":"/b"},{"local":"x","remote":"/c"},7,{}])"),
                 (QList<PathMapping>{{QStringLiteral("/a"), QStringLiteral("/b")}}));
        QVERIFY(mappings::fromJson("not json").isEmpty());
    }
};

QTEST_GUILESS_MAIN(PathMappingsTest)
#include "path_mappings_test.moc"
