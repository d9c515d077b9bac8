// The contact sheet screen's wiring: which controls show when, the width choice with its
// custom field, the busy look, and the picture area reading the sheet from disk.
#include "ui/spinner.h"
#include "ui/theme.h"
#include "ui/screens/thumbnail/sheet_view.h"
#include "ui/screens/thumbnail/thumbnail_screen.h"
#include "support/fake_docker.h"
#include "support/test_services.h"

#include <QComboBox>
#include <QCoroTask>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace corvalo;
using namespace corvalo::testing;
using namespace Qt::StringLiterals;

namespace {

struct Fixture
{
    FakeDocker docker;
    TestServices services{[this] { return docker.searchPath() + u":/usr/bin:/bin"_s; }};
    QTemporaryDir folder;
    QString video = folder.filePath(u"trip.mp4"_s);
    QString sheetPath = folder.filePath(u"trip_thumb.jpg"_s);
    ThumbnailScreen screen{services.services};
    ThumbnailScreenState &state = *screen.state();

    Fixture()
    {
        screen.resize(900, 700);
        screen.show();
    }
    template<class T>
    T *child(const QString &name)
    {
        return screen.findChild<T *>(name);
    }
    void chooseVideo()
    {
        services.panels.fileAnswers.enqueue(video);
        QCoro::waitFor(state._pickFile());
    }
};

void writePicture(const QString &path, QSize size, QColor colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QVERIFY(image.save(path, "JPG", 95));
}

} // namespace

class ThumbnailScreenViewTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void withoutAVideoOnlyThePickButtonShows()
    {
        Fixture f;
        QVERIFY(f.child<QPushButton>(u"pickVideoButton"_s)->isVisible());
        QVERIFY(!f.child<QPushButton>(u"startThumbnailButton"_s)->isVisible());
        QVERIFY(!f.child<QWidget>(u"customWidthRow"_s)->isVisible());
        QCOMPARE(f.child<QLabel>(u"thumbnailStatus"_s)->text(), ThumbnailScreenState::initialText);
        auto *width = f.child<QComboBox>(u"widthChoice"_s);
        QStringList entries;
        for (int i = 0; i < width->count(); ++i)
            entries.append(width->itemText(i));
        QCOMPARE(entries, (QStringList{u"1024 px"_s, u"1920 px"_s, u"2048 px"_s, u"4096 px"_s, u"กำหนดเอง"_s}));
        QCOMPARE(f.child<QLabel>(u"columnsFieldCaption"_s)->buddy(), f.child<QLineEdit>(u"columnsField"_s));
        QCOMPARE(f.child<QLabel>(u"customWidthFieldCaption"_s)->buddy(), f.child<QLineEdit>(u"customWidthField"_s));

        f.chooseVideo();
        QVERIFY(f.child<QPushButton>(u"startThumbnailButton"_s)->isVisible());
        QCOMPARE(f.child<QLabel>(u"thumbnailStatus"_s)->text(), u"เตรียมพร้อม:\ntrip.mp4"_s);
    }

    void fieldsStandAtTheLeftEdgeAtEveryWidth()
    {
        Fixture f;
        auto *fields = f.child<QWidget>(u"thumbnailFields"_s);
        for (int width : {700, 1400, 2560}) {
            f.screen.resize(width, 800);
            QVERIFY(waitUntil([&] { return f.screen.layout()->geometry().width() == width; }));
            QCOMPARE(fields->x(), f.child<QWidget>(u"pickVideoButton"_s)->x());
        }
    }

    void customWidthKeepsItsTextAcrossChoices()
    {
        Fixture f;
        f.chooseVideo();
        auto *width = f.child<QComboBox>(u"widthChoice"_s);
        auto *custom = f.child<QLineEdit>(u"customWidthField"_s);
        width->setFocus();
        QTest::keyClick(width, Qt::Key_End);
        QCOMPARE(f.state._selectedWidth, u"กำหนดเอง"_s);
        QVERIFY(custom->isVisible());
        custom->selectAll();
        QTest::keyClicks(custom, u"3000"_s);
        QCOMPARE(f.state._customWidthField, u"3000"_s);

        QTest::keyClick(width, Qt::Key_Up);
        QCOMPARE(f.state._selectedWidth, u"4096"_s);
        QTest::keyClick(width, Qt::Key_Up);
        QCOMPARE(f.state._selectedWidth, u"2048"_s);
        QVERIFY(!custom->isVisible());
        QCoro::waitFor(f.state._generateThumbnail());
        QCOMPARE(f.docker.arguments(1).value(9), u"2048"_s);

        QTest::keyClick(width, Qt::Key_End);
        QVERIFY(custom->isVisible());
        QCOMPARE(custom->text(), u"3000"_s);
    }

    void busyLook()
    {
        Fixture f;
        f.chooseVideo();
        auto *status = f.child<QLabel>(u"thumbnailStatus"_s);
        QCOMPARE(status->palette().color(QPalette::WindowText), theme::dimmed());
        f.docker.setScript(u"wait-file go\n"_s);
        f.child<QPushButton>(u"startThumbnailButton"_s)->click();
        QVERIFY(f.state._isGenerating);
        QVERIFY(!f.child<QPushButton>(u"pickVideoButton"_s)->isEnabled());
        QVERIFY(!f.child<QPushButton>(u"startThumbnailButton"_s)->isEnabled());
        QCOMPARE(f.child<QPushButton>(u"startThumbnailButton"_s)->text(), u"เริ่มสร้าง Thumbnail"_s);
        QCOMPARE(status->palette().color(QPalette::WindowText), theme::amber());
        QVERIFY(f.child<Spinner>(u"thumbnailSpinner"_s)->isVisible());
        QVERIFY(!f.child<SheetView>(u"thumbnailSheet"_s)->isVisible());

        f.docker.release(u"go"_s);
        QVERIFY(waitUntil([&] { return !f.state._isGenerating; }));
        QVERIFY(f.child<QPushButton>(u"pickVideoButton"_s)->isEnabled());
        QCOMPARE(status->palette().color(QPalette::WindowText), theme::dimmed());
        QVERIFY(f.child<SheetView>(u"thumbnailSheet"_s)->isVisible());
    }

    void theSheetIsReadFromDiskAtEveryRedraw()
    {
        Fixture f;
        f.chooseVideo();
        auto *sheet = f.child<SheetView>(u"thumbnailSheet"_s);
        QVERIFY(!sheet->accessibleName().isEmpty());
        writePicture(f.sheetPath, QSize(800, 400), Qt::red);
        QCoro::waitFor(f.state._generateThumbnail());
        QCOMPARE(f.state._thumbnailPath, std::optional<QString>(f.sheetPath));

        const QImage shown = sheet->grab().toImage();
        QVERIFY(sheet->showsPicture());
        QVERIFY(sheet->picture().pixelColor(10, 10).red() > 200);
        // Fitted whole and centred: the sheet's edges are there, its corners cut round.
        const QSize fitted = QSize(800, 400).scaled(sheet->size(), Qt::KeepAspectRatio);
        const QPoint topLeft((sheet->width() - fitted.width()) / 2, (sheet->height() - fitted.height()) / 2);
        const qreal ratio = shown.devicePixelRatio();
        QVERIFY(shown.pixelColor(QPoint(sheet->width() / 2, topLeft.y() + 1) * ratio).red() > 200);
        QVERIFY(shown.pixelColor(QPoint(topLeft.x() + 1, sheet->height() / 2) * ratio).red() > 200);
        QCOMPARE(shown.pixelColor((topLeft + QPoint(1, 1)) * ratio), shown.pixelColor(0, 0));

        // A run that writes the sheet again under the same path shows the new picture.
        writePicture(f.sheetPath, QSize(600, 400), Qt::blue);
        QCoro::waitFor(f.state._generateThumbnail());
        sheet->grab();
        QCOMPARE(sheet->picture().size(), QSize(600, 400));
        QVERIFY(sheet->picture().pixelColor(10, 10).blue() > 200);

        // A sheet gone from disk gives way to the placeholder.
        QFile::remove(f.sheetPath);
        f.state.update([] {});
        sheet->grab();
        QVERIFY(!sheet->showsPicture());

        // A failed run keeps the earlier sheet; choosing the video again forgets it.
        writePicture(f.sheetPath, QSize(600, 400), Qt::green);
        f.docker.setScript(u"err bad\\n\nexit 1\n"_s);
        QCoro::waitFor(f.state._generateThumbnail());
        sheet->grab();
        QVERIFY(sheet->showsPicture());
        f.chooseVideo();
        sheet->grab();
        QVERIFY(!sheet->showsPicture());
    }
};

QTEST_MAIN(ThumbnailScreenViewTest)
#include "thumbnail_screen_view_test.moc"
