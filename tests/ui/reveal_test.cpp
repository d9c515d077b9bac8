// The output of a job that ended well, shown in the file manager: the path each screen
// offers, the button after the log's closing line or beside the status text, and the
// offer going once the next job starts.
#include "core/release/announce_url_state.h"
#include "core/screens/batch_screen_state.h"
#include "core/screens/converter_screen_state.h"
#include "core/screens/mediainfo_screen_state.h"
#include "core/screens/poster_screen_state.h"
#include "core/screens/thumbnail_screen_state.h"
#include "core/screens/torrent_screen_state.h"
#include "core/screens/ytd_screen_state.h"
#include "ui/reveal_button.h"
#include "ui/shell/destinations.h"
#include "ui/theme.h"
#include "support/fake_docker.h"
#include "support/files.h"
#include "support/test_services.h"
#include "support/tool_screen_host.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPushButton>
#include <QTest>

#include <memory>

using namespace corvalo;
using namespace corvalo::testing;

namespace {

const QString announce = QStringLiteral("https://t.example/announce.php?passkey=0123456789abcdef0123456789abcdef/");

struct Fixture : ToolScreenHost
{
    QString file(const QString &name)
    {
        writeFile(path(name), "video bytes");
        return path(name);
    }
    QPushButton *reveal() const { return widget->findChild<QPushButton *>(QStringLiteral("revealButton")); }
    // Where a part of the screen is once the pending layouts are done.
    QRect placeOf(const QString &name) const
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        const auto *part = widget->findChild<QWidget *>(name);
        return part ? QRect(part->mapTo(widget.get(), QPoint()), part->size()) : QRect();
    }
};

// Runs the job of the shown screen to its end on files of the test's own, ending well or
// not; yields the output it offers when it ends well.
QString runToTheEnd(Fixture &f, bool well)
{
    QWidget *screen = f.widget.get();
    const QString tool = well ? QStringLiteral("make-output\nexit 0\n") : QStringLiteral("exit 1\n");
    f.fake.setScript(tool);
    if (auto *ytd = screen->findChild<YtdScreenState *>()) {
        // One address of two that comes down is enough.
        QDir(f.env.folder.path()).mkpath(QStringLiteral("downloads"));
        ytd->_dropPaths({f.path(QStringLiteral("downloads"))});
        ytd->_setUrlText(QStringLiteral("https://v.example/a\nhttps://v.example/b"));
        f.fake.setScript(QStringLiteral("exit 1\n"));
        f.fake.setScript(2, well ? QStringLiteral("exit 0\n") : QStringLiteral("exit 1\n"));
        QCoro::waitFor(ytd->_startDownload());
        return f.path(QStringLiteral("downloads"));
    }
    if (auto *sheet = screen->findChild<ThumbnailScreenState *>()) {
        sheet->_dropPaths({f.file(QStringLiteral("trip.mp4"))});
        QCoro::waitFor(sheet->_generateThumbnail());
        return f.path(QStringLiteral("trip_thumb.jpg"));
    }
    if (auto *maker = screen->findChild<TorrentScreenState *>()) {
        maker->announce()->setText(announce);
        maker->_dropPaths({f.file(QStringLiteral("My Movie.mkv"))});
        QCoro::waitFor(maker->_startHashing());
        return f.path(QStringLiteral("My_Movie.torrent"));
    }
    if (auto *poster = screen->findChild<PosterScreenState *>()) {
        poster->_dropPaths({f.file(QStringLiteral("show.mkv"))});
        QImage still(320, 180, QImage::Format_RGB32);
        still.fill(Qt::darkCyan);
        still.save(f.path(QStringLiteral("frame_1.jpg")), "JPG");
        poster->_chooseFrame(f.path(QStringLiteral("frame_1.jpg")));
        poster->captureDelay = std::chrono::milliseconds(0);
        waitUntil([&] { return !poster->_posterBox.isEmpty(); });
        const QString target = well ? f.path(QStringLiteral("show_poster.png"))
                                    : QStringLiteral("/nonexistent-folder/show_poster.png");
        f.env.panels.fileAnswers.enqueue(target);
        QCoro::waitFor(poster->_captureAndSavePoster());
        return target;
    }
    if (auto *batch = screen->findChild<BatchScreenState *>()) {
        // The second video's sheet fails: the last title folder that ended well is the first's.
        batch->announce()->setText(announce);
        batch->_dropPaths({f.file(QStringLiteral("First.mkv")), f.file(QStringLiteral("Second.mkv"))});
        f.fake.setScript(4, QStringLiteral("exit 1\n"));
        QCoro::waitFor(batch->_startBatchProcess());
        return f.path(QStringLiteral("First"));
    }
    if (auto *report = screen->findChild<MediaInfoScreenState *>()) {
        // The report makes no file: what it offers is the report once it is saved.
        report->_dropPaths({f.file(QStringLiteral("trip.mp4"))});
        f.fake.setScript(well ? QStringLiteral("out General\\n\nexit 0\n") : tool);
        QCoro::waitFor(report->_readMediaInfo());
        f.env.panels.fileAnswers.enqueue(f.path(QStringLiteral("trip_mediainfo.txt")));
        QCoro::waitFor(report->_saveReport());
        return f.path(QStringLiteral("trip_mediainfo.txt"));
    }
    auto *converter = screen->findChild<ConverterScreenState *>();
    converter->_dropPaths({f.file(QStringLiteral("clip.mkv"))});
    QCoro::waitFor(converter->_startConversion());
    return f.path(QStringLiteral("clip_converted.mp4"));
}

} // namespace

class RevealTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void aJobThatEndsWellOffersItsOutput_data()
    {
        QTest::addColumn<int>("screen");
        QTest::addColumn<bool>("well");
        for (int screen = 0; screen < destinationCount; ++screen) {
            const QString name = toolScreens()[screen].destination.label;
            QTest::newRow(qPrintable(name + QStringLiteral(": ends well"))) << screen << true;
            QTest::newRow(qPrintable(name + QStringLiteral(": fails"))) << screen << false;
        }
    }
    void aJobThatEndsWellOffersItsOutput()
    {
        QFETCH(int, screen);
        QFETCH(bool, well);
        const QString pictures = qEnvironmentVariable("CORVALO_SCREENSHOTS");
        if (!pictures.isEmpty())
            theme::apply(*qApp); // the pictures in the app's own colours
        Fixture f;
        f.show(screen);
        QPushButton *reveal = f.reveal();
        QVERIFY(reveal && !reveal->isVisible());
        QCOMPARE(reveal->text(), RevealButton::caption);
        QCOMPARE(reveal->accessibleName(), RevealButton::caption);

        const QString output = runToTheEnd(f, well);
        auto *state = f.widget->findChild<JobScreenState *>();
        QVERIFY(!state->_job);
        // A panel of the run (the poster's save panel) opens where the input came from.
        for (const std::optional<QString> &start : std::as_const(f.env.panels.startFolders))
            QCOMPARE(start, f.env.folder.path());
        if (!well) {
            QCOMPARE(state->_revealPath, std::nullopt);
            QVERIFY(!reveal->isVisible());
            return;
        }
        QCOMPARE(state->_revealPath, output);
        QVERIFY(reveal->isVisible());
        // CORVALO_SCREENSHOTS=<folder> keeps a picture of each screen's offer for a look.
        if (!pictures.isEmpty())
            f.widget->grab().save(pictures + QStringLiteral("/reveal-%1.png").arg(screen));
        QCOMPARE(reveal->toolTip(), output);
        QTest::mouseClick(reveal, Qt::LeftButton);
        QCOMPARE(f.env.urls.revealed, QStringList{output});

        // After the log's closing line, or beside the status text.
        QVERIFY(waitUntil([&] { return f.placeOf(QStringLiteral("revealButton")).height() > 0; }));
        const QRect button = f.placeOf(QStringLiteral("revealButton"));
        const QRect log = f.placeOf(QStringLiteral("logPanel"));
        if (log.isValid()) {
            QCOMPARE(button.left(), log.left());
            QVERIFY2(button.top() > log.bottom() && button.top() - log.bottom() <= 24,
                     qPrintable(QStringLiteral("%1 under %2").arg(button.top()).arg(log.bottom())));
        } else {
            const QRect status = f.placeOf(qobject_cast<PosterScreenState *>(state) ? QStringLiteral("posterStatus")
                                           : qobject_cast<MediaInfoScreenState *>(state)
                                               ? QStringLiteral("mediaInfoStatus")
                                               : QStringLiteral("thumbnailStatus"));
            QVERIFY(status.isValid());
            QVERIFY(button.left() > status.right());
            QVERIFY(button.top() < status.bottom() && status.top() < button.bottom());
        }
        // The offer keeps its room while it is hidden: when it goes, what is under it stays.
        const QString under = log.isValid()                                 ? QStringLiteral("logPanel")
                              : qobject_cast<PosterScreenState *>(state)    ? QStringLiteral("framesBox")
                              : qobject_cast<MediaInfoScreenState *>(state) ? QStringLiteral("mediaInfoReport")
                                                                            : QStringLiteral("thumbnailPictureArea");
        const QRect before = f.placeOf(under);
        QVERIFY(before.isValid());
        state->update([&] { state->_revealPath.reset(); });
        QVERIFY(!reveal->isVisible());
        QCOMPARE(f.placeOf(under), before);
    }

    void theOfferGoesOnceTheNextJobStartsOrAnotherVideoIsChosen()
    {
        Fixture f;
        f.show(5); // the converter
        runToTheEnd(f, true);
        auto *converter = f.widget->findChild<ConverterScreenState *>();
        QPushButton *reveal = f.reveal();
        QVERIFY(reveal->isVisible());
        f.fake.setScript(QStringLiteral("wait-file go\nexit 1\n"));
        auto next = converter->_startConversion();
        QVERIFY(!reveal->isVisible());
        f.fake.release(QStringLiteral("go"));
        QVERIFY(waitUntil([&] { return !converter->_isConverting; }));
        QVERIFY(!reveal->isVisible());
        QVERIFY(f.env.urls.revealed.isEmpty());

        // On a status screen the text it stands beside changes with the video.
        f.show(1); // the contact sheet
        runToTheEnd(f, true);
        QVERIFY(f.reveal()->isVisible());
        f.widget->findChild<ThumbnailScreenState *>()->_dropPaths({f.file(QStringLiteral("other.mkv"))});
        QVERIFY(!f.reveal()->isVisible());
    }
};

QTEST_MAIN(RevealTest)
#include "reveal_test.moc"
