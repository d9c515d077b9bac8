// How a tool screen takes its input: drops weighed by the screen's pick rule as its panel
// would have let them be chosen, and the folder each screen's panels open in, kept from
// the last choice on that screen until the user signs out.
#include "core/picking.h"
#include "core/release/announce_url_state.h"
#include "core/screens/batch_screen_state.h"
#include "core/screens/converter_screen_state.h"
#include "core/screens/main_layout_state.h"
#include "core/screens/mediainfo_screen_state.h"
#include "core/screens/poster_screen_state.h"
#include "core/screens/thumbnail_screen_state.h"
#include "core/screens/torrent_screen_state.h"
#include "core/screens/ytd_screen_state.h"
#include "core/session/preferences_store.h"
#include "support/files.h"
#include "support/test_services.h"

#include <QDir>
#include <QTest>

#include <memory>

using namespace corvalo;
using namespace corvalo::testing;

namespace {

// A folder with videos, a text file and two folders, the names as dropped.
struct Drops
{
    Drops()
    {
        for (const char *name : {"a.mp4", "B.MKV", "notes.txt", ".mp4"})
            writeFile(path(QString::fromLatin1(name)), "x");
        QDir(dir.path()).mkpath(QStringLiteral("folder"));
        QDir(dir.path()).mkpath(QStringLiteral("other"));
    }
    QString path(const QString &name) const { return dir.filePath(name); }
    QStringList paths(const QStringList &names) const
    {
        QStringList result;
        for (const QString &name : names)
            result.append(path(name));
        return result;
    }
    QTemporaryDir dir;
};

// Every tool screen's state, by the name its last folder is kept under.
std::unique_ptr<JobScreenState> makeScreen(const QString &place, Services &services)
{
    if (place == u"converter")
        return std::make_unique<ConverterScreenState>(services);
    if (place == u"thumbnail")
        return std::make_unique<ThumbnailScreenState>(services);
    if (place == u"poster")
        return std::make_unique<PosterScreenState>(services);
    if (place == u"torrent")
        return std::make_unique<TorrentScreenState>(services);
    if (place == u"batch")
        return std::make_unique<BatchScreenState>(services);
    if (place == u"mediainfo")
        return std::make_unique<MediaInfoScreenState>(services);
    return std::make_unique<YtdScreenState>(services);
}

// The screen's pick button, its panel answered with `path` (or, for the batch, two
// videos beside it); cancelled when `path` is empty.
void pickOn(JobScreenState *screen, ScriptedFilePanels &panels, const QString &path)
{
    const std::optional<QString> answer = path.isEmpty() ? std::nullopt : std::optional(path);
    if (auto *converter = qobject_cast<ConverterScreenState *>(screen)) {
        panels.fileAnswers.enqueue(answer);
        QCoro::waitFor(converter->_pickFile());
    } else if (auto *thumbnail = qobject_cast<ThumbnailScreenState *>(screen)) {
        panels.fileAnswers.enqueue(answer);
        QCoro::waitFor(thumbnail->_pickFile());
    } else if (auto *poster = qobject_cast<PosterScreenState *>(screen)) {
        panels.fileAnswers.enqueue(answer);
        QCoro::waitFor(poster->_pickVideo());
    } else if (auto *torrent = qobject_cast<TorrentScreenState *>(screen)) {
        panels.fileAnswers.enqueue(answer);
        QCoro::waitFor(torrent->_pickFile());
    } else if (auto *batch = qobject_cast<BatchScreenState *>(screen)) {
        panels.filesAnswers.enqueue(answer ? QStringList{path, path + QStringLiteral(".2.mkv")} : QStringList());
        QCoro::waitFor(batch->_pickFiles());
    } else if (auto *report = qobject_cast<MediaInfoScreenState *>(screen)) {
        panels.fileAnswers.enqueue(answer);
        QCoro::waitFor(report->_pickFile());
    } else if (auto *ytd = qobject_cast<YtdScreenState *>(screen)) {
        panels.folderAnswers.enqueue(answer);
        QCoro::waitFor(ytd->_pickDirectory());
    }
}

} // namespace

class PickingTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void dropsAreWeighedByThePickRule_data()
    {
        // clang-format off
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("videosOnly");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<QStringList>("dropped");
        QTest::addColumn<QStringList>("chosen");
        QTest::addColumn<QString>("notice");
        const QString none;
        const int one = PickRule::OneFile, several = PickRule::SeveralFiles, folder = PickRule::Folder;
        QTest::newRow("a video") << one << true << false << QStringList{"a.mp4"} << QStringList{"a.mp4"} << none;
        QTest::newRow("an extension in capitals") << one << true << false << QStringList{"B.MKV"} << QStringList{"B.MKV"} << none;
        QTest::newRow("the first video of several") << one << true << false << QStringList{"notes.txt", "a.mp4", "B.MKV"} << QStringList{"a.mp4"} << none;
        QTest::newRow("another type") << one << true << false << QStringList{"notes.txt"} << QStringList{} << drops::notSupportedNotice;
        QTest::newRow("a name that is only an extension") << one << true << false << QStringList{".mp4"} << QStringList{} << drops::notSupportedNotice;
        QTest::newRow("a folder for a file") << one << true << false << QStringList{"folder"} << QStringList{} << drops::folderNotFileNotice;
        QTest::newRow("a file that is gone") << one << true << false << QStringList{"gone.mp4"} << QStringList{} << drops::missingNotice;
        QTest::newRow("the first refusal is told") << one << true << false << QStringList{"folder", "notes.txt"} << QStringList{} << drops::folderNotFileNotice;
        QTest::newRow("no type group: any file") << one << false << false << QStringList{"notes.txt"} << QStringList{"notes.txt"} << none;
        QTest::newRow("no type group: still no folder") << one << false << false << QStringList{"folder"} << QStringList{} << drops::folderNotFileNotice;
        QTest::newRow("several videos in the order dropped") << several << true << false << QStringList{"B.MKV", "a.mp4"} << QStringList{"B.MKV", "a.mp4"} << none;
        QTest::newRow("several with others left out") << several << true << false << QStringList{"a.mp4", "notes.txt", "folder", "B.MKV"} << QStringList{"a.mp4", "B.MKV"} << drops::skippedNotice.arg(2);
        QTest::newRow("several without a video") << several << true << false << QStringList{"notes.txt"} << QStringList{} << drops::notSupportedNotice;
        QTest::newRow("the first folder") << folder << false << false << QStringList{"a.mp4", "folder", "other"} << QStringList{"folder"} << none;
        QTest::newRow("a file for a folder") << folder << false << false << QStringList{"a.mp4"} << QStringList{} << drops::fileNotFolderNotice;
        QTest::newRow("busy: even a video is refused") << one << true << true << QStringList{"a.mp4"} << QStringList{} << drops::busyNotice;
        QTest::newRow("busy: even a folder is refused") << folder << false << true << QStringList{"folder"} << QStringList{} << drops::busyNotice;
        QTest::newRow("nothing dropped") << several << true << false << QStringList{} << QStringList{} << none;
        // clang-format on
    }
    void dropsAreWeighedByThePickRule()
    {
        QFETCH(int, kind);
        QFETCH(bool, videosOnly);
        QFETCH(bool, busy);
        QFETCH(QStringList, dropped);
        QFETCH(QStringList, chosen);
        QFETCH(QString, notice);
        Drops d;
        const FileTypeGroup videos{QStringLiteral("Video Files"), {QStringLiteral("mkv"), QStringLiteral("mp4")}};
        const PickRule rule{PickRule::Kind(kind), videosOnly ? std::optional(videos) : std::nullopt};
        const DropVerdict verdict = drops::weigh(d.paths(dropped), rule, busy);
        QCOMPARE(verdict.chosen, d.paths(chosen));
        QCOMPARE(verdict.notice, notice.isEmpty() ? std::nullopt : std::optional(notice));
    }

    void theLastFolderIsKeptWhileItIsThere()
    {
        TestServices t;
        Drops d;
        PreferencesStore &store = *t.preferences;
        const QString place = QStringLiteral("converter");
        QCOMPARE(places::lastFolder(store, place), std::nullopt);

        QCoro::waitFor(places::remember(&store, place, d.path(QStringLiteral("a.mp4"))));
        QCOMPARE(store.textValue(QStringLiteral("lastFolder.converter")), d.dir.path());
        QCOMPARE(places::lastFolder(store, place), d.dir.path());
        QCoro::waitFor(places::remember(&store, place, d.path(QStringLiteral("folder"))));
        QCOMPARE(places::lastFolder(store, place), d.path(QStringLiteral("folder")));
        QCOMPARE(places::lastFolder(store, QStringLiteral("torrent")), std::nullopt);

        // A folder that is gone is not offered.
        QVERIFY(QDir(d.path(QStringLiteral("folder"))).removeRecursively());
        QCOMPARE(places::lastFolder(store, place), std::nullopt);

        // A store that cannot write keeps nothing, and the choice goes on.
        Services bare;
        QCoro::waitFor(places::remember(bare.preferences, place, d.path(QStringLiteral("a.mp4"))));
        QCOMPARE(places::lastFolder(*bare.preferences, place), std::nullopt);
    }

    void everyScreenOpensItsPanelWhereItsLastChoiceWas_data()
    {
        QTest::addColumn<QString>("place");
        for (const char *place : {"converter", "thumbnail", "poster", "torrent", "batch", "mediainfo", "downloader"})
            QTest::newRow(place) << QString::fromLatin1(place);
    }
    void everyScreenOpensItsPanelWhereItsLastChoiceWas()
    {
        QFETCH(QString, place);
        TestServices t;
        Drops d;
        const bool takesFolders = place == u"downloader";
        const QString first = takesFolders ? d.path(QStringLiteral("folder")) : d.path(QStringLiteral("folder/a.mp4"));
        const QString dropped = takesFolders ? d.path(QStringLiteral("other")) : d.path(QStringLiteral("other/b.mp4"));
        if (!takesFolders) {
            writeFile(first, "x");
            writeFile(dropped, "x");
        }
        std::unique_ptr<JobScreenState> screen = makeScreen(place, t.services);
        ScriptedFilePanels &panels = t.panels;

        pickOn(screen.get(), panels, first);
        QCOMPARE(panels.startFolders, QList<std::optional<QString>>{std::nullopt});
        QCOMPARE(t.preferences->textValue(PreferencesStore::lastFolderKey(place)), d.path(QStringLiteral("folder")));

        // The next pick, even on a screen made afresh, opens where the last choice was;
        // a cancelled panel keeps that folder.
        screen = makeScreen(place, t.services);
        pickOn(screen.get(), panels, QString());
        screen->_dropPaths({dropped});
        pickOn(screen.get(), panels, QString());
        QCOMPARE(panels.startFolders, (QList<std::optional<QString>>{std::nullopt, d.path(QStringLiteral("folder")),
                                                                     d.path(QStringLiteral("other"))}));

        // Signing out clears it with everything else.
        MainLayoutState main(t.services, {});
        QCoro::waitFor(main._logout());
        QCOMPARE(t.preferences->textValue(PreferencesStore::lastFolderKey(place)), std::nullopt);
        pickOn(screen.get(), panels, QString());
        QCOMPARE(panels.startFolders.last(), std::nullopt);
    }

    void theAnnounceFileIsKeptInAPlaceOfItsOwn()
    {
        TestServices t;
        Drops d;
        ScreenState owner;
        AnnounceUrlState field(t.services, &owner);
        field.setText(QStringLiteral("https://t.example/announce"));
        t.panels.fileAnswers.enqueue(d.path(QStringLiteral("folder/announce_url.txt")));
        QCoro::waitFor(field._saveAnnounceUrl());
        QCoro::waitFor(field._loadAnnounceUrl());
        QCOMPARE(t.panels.startFolders,
                 (QList<std::optional<QString>>{std::nullopt, d.path(QStringLiteral("folder"))}));
        QCOMPARE(t.preferences->textValue(PreferencesStore::lastFolderKey(QStringLiteral("torrent"))), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(PickingTest)
#include "picking_test.moc"
