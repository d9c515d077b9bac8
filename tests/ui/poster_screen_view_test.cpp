// The poster screen's wiring: the frame grid and its choice, the preview following the
// title, the save button's states and the exported PNG.
#include "ui/theme.h"
#include "ui/screens/poster/frame_grid.h"
#include "ui/screens/poster/poster_composition.h"
#include "core/screens/poster_drawing.h"
#include "ui/screens/poster/poster_preview.h"
#include "ui/screens/poster/poster_screen.h"
#include "support/test_services.h"

#include <QCoroTask>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

using namespace corvalo;
using namespace corvalo::testing;
using namespace Qt::StringLiterals;

namespace {

const QColor stillColour(200, 200, 200);

struct Fixture
{
    TestServices services;
    QTemporaryDir folder;
    PosterScreen screen{services.services};
    PosterScreenState &state = *screen.state();

    explicit Fixture(QSize size = QSize(1200, 700))
    {
        screen.resize(size);
        screen.show();
    }
    template<class T>
    T *child(const QString &name)
    {
        return screen.findChild<T *>(name);
    }
    // `count` stills of one light colour each, as a finished extraction leaves them.
    QStringList stills(int count)
    {
        QStringList paths;
        for (int i = 1; i <= count; ++i) {
            QImage image(320, 180, QImage::Format_RGB32);
            image.fill(i == 1 ? stillColour : QColor::fromHsv(i * 20, 120, 220));
            paths.append(folder.filePath(u"frame_%1.jpg"_s.arg(i)));
            image.save(paths.last(), "JPG", 95);
        }
        state.update([&] {
            state._selectedVideoPath = folder.filePath(u"Show: Part 1.mkv"_s);
            state._framePaths = paths;
        });
        return paths;
    }
    QList<FrameCell *> cells() { return child<FrameGrid>(u"frameGrid"_s)->cells(); }
    PosterComposition *composition() { return child<PosterComposition>(u"posterComposition"_s); }
};

int luminance(const QColor &colour)
{
    return qGray(colour.rgb());
}

} // namespace

class PosterScreenViewTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initialLook()
    {
        Fixture f;
        QCOMPARE(f.child<QLabel>(u"posterStatus"_s)->text(), PosterScreenState::initialText);
        QVERIFY(!f.child<QPushButton>(u"extractFramesButton"_s)->isVisible());
        QVERIFY(f.child<QLabel>(u"framesPlaceholder"_s)->isVisible());
        QVERIFY(!f.child<QPushButton>(u"savePosterButton"_s)->isEnabled());
        QVERIFY(!f.composition()->isVisible());
        QCOMPARE(f.child<QLineEdit>(u"posterTitleField"_s)->text(), u"ใส่ชื่อเรื่อง หรือ ข้อความที่นี่"_s);
        QCOMPARE(f.child<QLabel>(u"posterTitleFieldCaption"_s)->buddy(), f.child<QLineEdit>(u"posterTitleField"_s));
    }

    void gridOfFourSquareCellsAndTheChosenOne()
    {
        Fixture f;
        const QStringList paths = f.stills(6);
        QVERIFY(f.child<QPushButton>(u"extractFramesButton"_s)->isVisible());
        const QList<FrameCell *> cells = f.cells();
        QCOMPARE(cells.size(), 6);
        const QRect first = cells[0]->geometry();
        QCOMPARE(first.width(), first.height());
        QCOMPARE(cells[1]->geometry().left(), first.right() + 1 + 4);
        QCOMPARE(cells[4]->geometry().topLeft(), QPoint(first.left(), first.bottom() + 1 + 4));
        QVERIFY(!f.child<QPushButton>(u"savePosterButton"_s)->isEnabled());

        QTest::mouseClick(cells[2], Qt::LeftButton);
        QCOMPARE(f.state._selectedFramePath, std::optional<QString>(paths[2]));
        QTest::mouseClick(cells[2], Qt::LeftButton);
        QCOMPARE(f.state._selectedFramePath, std::optional<QString>(paths[2]));
        QVERIFY(cells[2]->isChosen() && !cells[0]->isChosen());
        const QImage chosen = cells[2]->grab().toImage();
        const QImage other = cells[0]->grab().toImage();
        const qreal ratio = chosen.devicePixelRatio();
        const QPoint edge = QPoint(1, cells[2]->height() / 2) * ratio;
        QCOMPARE(chosen.pixelColor(edge), theme::blueAccent());
        QVERIFY(luminance(other.pixelColor(edge)) > 180); // the still itself, no border
        QVERIFY(f.child<QPushButton>(u"savePosterButton"_s)->isEnabled());
        QVERIFY(f.composition()->isVisible());

        // A click shows only the blue border; a focus ring comes with keyboard focus.
        f.screen.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f.screen));
        cells[2]->setFocus(Qt::MouseFocusReason);
        QVERIFY(cells[2]->hasFocus() && !cells[2]->showsFocusRing());
        cells[3]->setFocus(Qt::TabFocusReason);
        QVERIFY(cells[3]->hasFocus() && cells[3]->showsFocusRing());
        QTest::mouseClick(cells[3], Qt::LeftButton);
        QVERIFY(cells[3]->hasFocus() && !cells[3]->showsFocusRing());
    }

    void manyStillsScroll()
    {
        Fixture f(QSize(900, 420));
        f.stills(16);
        auto *scroll = f.child<QScrollArea>(u"framesScroll"_s);
        QVERIFY(waitUntil([&] { return scroll->verticalScrollBar()->maximum() > 0; }));
        QVERIFY(f.child<FrameGrid>(u"frameGrid"_s)->height() > scroll->viewport()->height());
    }

    void busyStates()
    {
        Fixture f;
        f.stills(2);
        QTest::mouseClick(f.cells()[0], Qt::LeftButton);
        f.state.update([&] { f.state._isExtracting = true; });
        auto *extract = f.child<QPushButton>(u"extractFramesButton"_s);
        QVERIFY(!f.child<QPushButton>(u"pickVideoButton"_s)->isEnabled());
        QVERIFY(!extract->isEnabled());
        QCOMPARE(extract->text(), u"กำลังสุ่มดึงรูป..."_s);
        QVERIFY(!f.child<QPushButton>(u"savePosterButton"_s)->isEnabled());
        QVERIFY(f.child<QWidget>(u"framesSpinner"_s)->isVisible());
        f.state.update([&] { f.state._isExtracting = false; });
        QCOMPARE(extract->text(), u"สุ่มดึงรูปจากวิดีโอ (Docker)"_s);
        QVERIFY(extract->isEnabled());

        f.services.panels.fileAnswers.enqueue(f.folder.filePath(u"out.png"_s));
        f.state._captureAndSavePoster();
        auto *save = f.child<QPushButton>(u"savePosterButton"_s);
        QVERIFY(f.state._isSaving);
        QCOMPARE(f.state._statusMessage, u"กำลังจับภาพและสร้างไฟล์โปสเตอร์..."_s);
        QCOMPARE(save->text(), u"กำลังบันทึก..."_s);
        QVERIFY(!save->isEnabled() && !extract->isEnabled()
                && !f.child<QPushButton>(u"pickVideoButton"_s)->isEnabled());
        QVERIFY(f.cells()[1]->isEnabled());
        QVERIFY(waitUntil([&] { return !f.state._isSaving; }));
        QCOMPARE(save->text(), u"บันทึกโปสเตอร์"_s);
        QVERIFY(save->isEnabled());
    }

    void exportedPictureIsTheCompositionAtTwiceItsSize_data()
    {
        // clang-format off
        QTest::addColumn<QString>("title");
        QTest::newRow("typed") << u"Hello"_s;
        QTest::newRow("empty") << QString();
        // clang-format on
    }
    void exportedPictureIsTheCompositionAtTwiceItsSize()
    {
        QFETCH(QString, title);
        Fixture f;
        f.stills(1);
        QTest::mouseClick(f.cells()[0], Qt::LeftButton);
        auto *field = f.child<QLineEdit>(u"posterTitleField"_s);
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Delete);
        QTest::keyClicks(field, title);
        QCOMPARE(f.state._titleField, title);

        const QString target = f.folder.filePath(u"poster.jpg"_s); // kept as typed, PNG inside
        f.services.panels.fileAnswers.enqueue(target);
        f.state.captureDelay = std::chrono::milliseconds(0);
        QCoro::waitFor(f.state._captureAndSavePoster());
        QCOMPARE(f.state._statusMessage, u"🎉 บันทึกโปสเตอร์เสร็จสมบูรณ์!\n📁 ไฟล์: poster.jpg"_s);
        QCOMPARE(f.services.panels.suggestedNames, QStringList{u"Show_ Part 1_poster.png"_s});
        const auto group = f.services.panels.groupsAsked.last();
        QCOMPARE(group->label, u"Image Files"_s);
        QCOMPARE(group->extensions, QStringList{u"png"_s});

        QFile file(target);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.read(8) == QByteArray("\x89PNG\r\n\x1a\n", 8));
        const QImage picture(target, "PNG");
        const QSizeF size = f.state._posterBox;
        QCOMPARE(picture.size(), QSize(qCeil(size.width() * 2), qCeil(size.height() * 2)));
        QCOMPARE(size.width() * 9, size.height() * 16);
        QVERIFY(qAbs(size.width() - f.composition()->width()) <= 0.5);

        // The band: 20 units in from the left and bottom, darker than the still above it;
        // the still shows square-cornered below and beside it.
        const QRectF band = poster::bandRect(size, title);
        QCOMPARE(band.left(), 20.0);
        QCOMPARE(band.bottom(), size.height() - 20.0);
        const QPoint inBand = (QPointF(band.left() + 3, band.center().y()) * 2).toPoint();
        const QPoint above = (QPointF(band.left() + 3, band.top() - 10) * 2).toPoint();
        const QColor bandColour = picture.pixelColor(inBand);
        const QColor stillShown = picture.pixelColor(above);
        QVERIFY(qAbs(luminance(stillShown) - 200) < 8);
        QVERIFY(qAbs(luminance(bandColour) - 120) < 8); // 60 % of the still
        QVERIFY(qAbs(luminance(picture.pixelColor(1, picture.height() - 2)) - 200) < 8);
        QVERIFY(qAbs(luminance(picture.pixelColor(1, 1)) - 200) < 8);
    }

    void exportIsTwiceTheExactBox_data()
    {
        // clang-format off
        QTest::addColumn<QSize>("area");
        QTest::addColumn<QSizeF>("box");
        QTest::addColumn<QSize>("picture");
        QTest::newRow("640 wide") << QSize(640, 400) << QSizeF(640, 360) << QSize(1280, 720);
        QTest::newRow("641 wide") << QSize(641, 400) << QSizeF(641, 360.5625) << QSize(1282, 722);
        QTest::newRow("height bound") << QSize(1000, 301) << QSizeF(535.111111, 301) << QSize(1071, 602);
        // clang-format on
    }
    void exportIsTwiceTheExactBox()
    {
        QFETCH(QSize, area);
        QFETCH(QSizeF, box);
        QFETCH(QSize, picture);
        PosterPreview preview;
        QSizeF reported;
        connect(&preview, &PosterPreview::boxResized, this, [&](const QSizeF &size) { reported = size; });
        preview.resize(area);
        preview.show();
        QVERIFY(QTest::qWaitForWindowExposed(&preview));
        QVERIFY2(qAbs(reported.width() - box.width()) < 1e-4 && qAbs(reported.height() - box.height()) < 1e-4,
                 qPrintable(u"%1 x %2"_s.arg(reported.width()).arg(reported.height())));
        QCOMPARE(poster::renderPoster(reported, 2.0, QImage(), u"t"_s).size(), picture);
    }

    void longTitlesWrapUpwards()
    {
        const QSizeF size(640, 360);
        const QRectF one = poster::bandRect(size, u"Hello"_s);
        const QRectF empty = poster::bandRect(size, QString());
        const QRectF many = poster::bandRect(size, QString(u"ชื่อเรื่องที่ยาวมาก long title "_s).repeated(6));
        QCOMPARE(empty, one);
        QCOMPARE(one.width(), 600.0);
        QVERIFY(many.height() > 2 * one.height());
        QCOMPARE(many.bottom(), one.bottom());
    }

    void largerWindowGivesALargerPicture()
    {
        QSize sizes[2];
        for (int i = 0; i < 2; ++i) {
            Fixture f(i == 0 ? QSize(900, 600) : QSize(1400, 900));
            f.stills(1);
            QTest::mouseClick(f.cells()[0], Qt::LeftButton);
            const QString target = f.folder.filePath(u"p.png"_s);
            f.services.panels.fileAnswers.enqueue(target);
            QCoro::waitFor(f.state._captureAndSavePoster());
            sizes[i] = QImage(target).size();
        }
        QVERIFY(sizes[1].width() > sizes[0].width());
        QVERIFY(qAbs(sizes[1].width() * 9 - sizes[1].height() * 16) <= 16 * 2);
    }

    void saveFailures()
    {
        Fixture f;
        f.stills(1);
        QTest::mouseClick(f.cells()[0], Qt::LeftButton);
        const QString before = f.state._statusMessage;

        // Cancelled panel: nothing changes.
        QCoro::waitFor(f.state._captureAndSavePoster());
        QCOMPARE(f.state._statusMessage, before);

        // A write the system refuses.
        f.services.panels.fileAnswers.enqueue(u"/nonexistent-folder/poster.png"_s);
        QCoro::waitFor(f.state._captureAndSavePoster());
        QCOMPARE(f.state._statusMessage, u"❌ เกิดข้อผิดพลาดในการบันทึก: No such file or directory"_s);
        QVERIFY(!f.state._isSaving);

        // No composition on screen to capture.
        TestServices services;
        PosterScreenState alone(services.services);
        alone._selectedFramePath = f.state._selectedFramePath;
        services.panels.fileAnswers.enqueue(f.folder.filePath(u"x.png"_s));
        QCoro::waitFor(alone._captureAndSavePoster());
        QCOMPARE(alone._statusMessage, u"❌ เกิดข้อผิดพลาดในการบันทึก: ไม่สามารถหาวัตถุภาพได้"_s);
        QVERIFY(!QFile::exists(f.folder.filePath(u"x.png"_s)));
        QVERIFY(!alone._isSaving);
    }
};

QTEST_MAIN(PosterScreenViewTest)
#include "poster_screen_view_test.moc"
