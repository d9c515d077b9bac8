// The contact sheet job against the stand-in docker: the numbers read from the fields,
// the command line, the status texts and what happens to the shown sheet.
#include "core/screens/thumbnail_screen_state.h"
#include "support/fake_docker.h"
#include "support/test_services.h"

#include <QCoroTask>
#include <QtTest>

using namespace corvalo;
using namespace corvalo::testing;
using namespace Qt::StringLiterals;

namespace {

struct Fixture
{
    FakeDocker docker;
    // The stand-in is a bash script: its child PATH must still find bash.
    TestServices services{[this] { return docker.searchPath() + u":/usr/bin:/bin"_s; }};
    ThumbnailScreenState state{services.services};

    Fixture() { state._selectedFilePath = u"/videos/trip.part1.mp4"_s; }
    void run() { QCoro::waitFor(state._generateThumbnail()); }
};

} // namespace

class ThumbnailJobTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void fieldsReachTheTool_data()
    {
        // clang-format off
        QTest::addColumn<QString>("columns");
        QTest::addColumn<QString>("rows");
        QTest::addColumn<QString>("width");
        QTest::addColumn<QString>("custom");
        QTest::addColumn<QString>("grid");
        QTest::addColumn<QString>("widthText");
        QTest::newRow("defaults") << u"4"_s << u"4"_s << u"1024"_s << u"1024"_s << u"4x4"_s << u"1024"_s;
        QTest::newRow("letters and blanks") << u"abc"_s << u" 6 "_s << u"1920"_s << u"1024"_s << u"4x6"_s << u"1920"_s;
        QTest::newRow("custom empty") << u"3"_s << u"5"_s << u"กำหนดเอง"_s << QString() << u"3x5"_s << u"1024"_s;
        QTest::newRow("custom number") << u"3"_s << u"5"_s << u"กำหนดเอง"_s << u" 3000"_s << u"3x5"_s << u"3000"_s;
        QTest::newRow("custom kept but unused") << u"3"_s << u"5"_s << u"2048"_s << u"3000"_s << u"3x5"_s << u"2048"_s;
        QTest::newRow("no range test") << u"0"_s << u"5"_s << u"กำหนดเอง"_s << u"-100"_s << u"0x5"_s << u"-100"_s;
        // clang-format on
    }
    void fieldsReachTheTool()
    {
        QFETCH(QString, columns);
        QFETCH(QString, rows);
        QFETCH(QString, width);
        QFETCH(QString, custom);
        QFETCH(QString, grid);
        QFETCH(QString, widthText);
        Fixture f;
        f.state._columnsField = columns;
        f.state._rowsField = rows;
        f.state._selectedWidth = width;
        f.state._customWidthField = custom;
        f.docker.setScript(u"wait-file go\n"_s);
        f.state._generateThumbnail();
        QVERIFY(f.state._isGenerating);
        QCOMPARE(f.state._statusMessage, u"กำลังสร้าง Thumbnail แบบ %1 (ความกว้างรูปรวม %2 px)..."_s.arg(grid, widthText));
        f.state._columnsField = u"9"_s; // edits while the job runs do not touch it
        f.docker.release(u"go"_s);
        QVERIFY(waitUntil([&] { return !f.state._isGenerating; }));

        QCOMPARE(f.docker.callCount(), 1);
        QCOMPARE(f.docker.arguments(1), (QStringList{u"run"_s, u"--rm"_s, u"-v"_s, u"/videos:/data"_s,
                                                     u"kessaro/my-vcsi"_s, u"trip.part1.mp4"_s, u"-g"_s, grid, u"-w"_s,
                                                     widthText, u"-o"_s, u"trip.part1_thumb.jpg"_s}));
        QCOMPARE(f.state._statusMessage, u"สร้างเสร็จสมบูรณ์! (รูปกว้างรวม %1 px)"_s.arg(widthText));
        QCOMPARE(f.state._thumbnailPath, std::optional<QString>(u"/videos/trip.part1_thumb.jpg"_s));
    }

    void aFailedRunKeepsTheEarlierSheet()
    {
        Fixture f;
        f.run();
        QVERIFY(f.state._thumbnailPath);
        f.docker.setScript(u"out ignored\\n\nerr vcsi: error: bad grid\\n\nexit 2\n"_s);
        f.run();
        QCOMPARE(f.state._statusMessage, u"❌ เกิดข้อผิดพลาดจาก Docker:\nvcsi: error: bad grid\n"_s);
        QCOMPARE(f.state._thumbnailPath, std::optional<QString>(u"/videos/trip.part1_thumb.jpg"_s));
        QVERIFY(!f.state._isGenerating);
    }

    void dockerThatCannotStart()
    {
        TestServices services{[] { return u"/nonexistent"_s; }};
        ThumbnailScreenState state(services.services);
        state._selectedFilePath = u"/videos/trip.mp4"_s;
        QCoro::waitFor(state._generateThumbnail());
        const QString prefix = u"❌ เกิดข้อผิดพลาดในระบบ: "_s;
        QVERIFY2(state._statusMessage.startsWith(prefix) && state._statusMessage.size() > prefix.size(),
                 qPrintable(state._statusMessage));
        QVERIFY(!state._thumbnailPath);
        QVERIFY(!state._isGenerating);
    }

    void nothingWithoutAVideo()
    {
        Fixture f;
        f.state._selectedFilePath.reset();
        f.run();
        QCOMPARE(f.docker.callCount(), 0);
        QCOMPARE(f.state._statusMessage, ThumbnailScreenState::initialText);
    }

    void pickingAVideoForgetsTheSheet()
    {
        Fixture f;
        f.state._thumbnailPath = u"/videos/trip.part1_thumb.jpg"_s;
        f.services.panels.fileAnswers.enqueue(std::nullopt);
        QCoro::waitFor(f.state._pickFile());
        QVERIFY(f.state._thumbnailPath);
        QCOMPARE(f.state._statusMessage, ThumbnailScreenState::initialText);

        f.services.panels.fileAnswers.enqueue(u"/videos/trip.part1.mp4"_s);
        QCoro::waitFor(f.state._pickFile());
        QVERIFY(!f.state._thumbnailPath);
        QCOMPARE(f.state._statusMessage, u"เตรียมพร้อม:\ntrip.part1.mp4"_s);
        const auto group = f.services.panels.groupsAsked.last();
        QVERIFY(group);
        QCOMPARE(group->label, u"Video Files"_s);
        QCOMPARE(group->extensions, (QStringList{u"mkv"_s, u"mp4"_s, u"avi"_s, u"webm"_s}));
    }
};

QTEST_GUILESS_MAIN(ThumbnailJobTest)
#include "thumbnail_job_test.moc"
