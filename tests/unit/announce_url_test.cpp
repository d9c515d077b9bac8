// The announce address: decoding of its text file, the start-up load, saving to and
// loading from a file, and what is stored when.
#include "support/files.h"
#include "core/release/announce_url_state.h"
#include "core/screen_state.h"
#include "support/test_services.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <qcorotask.h>

using namespace corvalo;
using namespace corvalo::testing;

namespace {
const QString stored = QStringLiteral("https://t.example/announce.php?passkey=0123456789abcdef0123456789abcdef/");

// A screen state with the field inside it, counting its updates.
struct Fixture
{
    explicit Fixture(TestServices &t)
        : field(new AnnounceUrlState(t.services, &owner))
    {
        QObject::connect(&owner, &ScreenState::changed, [this] { ++updates; });
    }
    ScreenState owner;
    AnnounceUrlState *field;
    int updates = 0;
};
} // namespace

class AnnounceUrlTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void decoding_data()
    {
        // clang-format off
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("valid");
        QTest::newRow("bare address") << QByteArray("https://a/x") << QStringLiteral("https://a/x") << true;
        QTest::newRow("trailing newline") << QByteArray("https://a/x\n") << QStringLiteral("https://a/x") << true;
        QTest::newRow("crlf and spaces") << QByteArray("  https://a/x \r\n") << QStringLiteral("https://a/x") << true;
        QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBFhttps://a/x\n") << QStringLiteral("https://a/x") << true;
        QTest::newRow("no-break and ideographic spaces")
            << QByteArray("\xC2\xA0\xE3\x80\x80https://a/x\xE2\x80\xA8") << QStringLiteral("https://a/x") << true;
        QTest::newRow("several lines kept inside") << QByteArray("\nline one\nline two\n\n")
                                                   << QStringLiteral("line one\nline two") << true;
        QTest::newRow("thai inside") << QByteArray("ทดสอบ \xEF\xBB\xBF") << QStringLiteral("ทดสอบ") << true;
        QTest::newRow("blank") << QByteArray(" \n\t") << QString() << true;
        QTest::newRow("latin-1 byte") << QByteArray("caf\xE9") << QString() << false;
        QTest::newRow("cut-off sequence at the end") << QByteArray("https://a/\xE0\xB8") << QString() << false;
        QTest::newRow("overlong encoding") << QByteArray("\xC0\xAF") << QString() << false;
        // clang-format on
    }
    void decoding()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, expected);
        QFETCH(bool, valid);
        const std::optional<QString> text = decodeAnnounceFile(bytes);
        QCOMPARE(text.has_value(), valid);
        if (valid)
            QCOMPARE(*text, expected);
    }

    void startUpLoad_data()
    {
        // clang-format off
        QTest::addColumn<std::optional<QString>>("storedValue");
        QTest::addColumn<bool>("showsStored");
        QTest::newRow("nothing stored") << std::optional<QString>() << false;
        QTest::newRow("empty stored") << std::optional<QString>(QString()) << false;
        QTest::newRow("address stored") << std::optional<QString>(stored) << true;
        // clang-format on
    }
    void startUpLoad()
    {
        QFETCH(std::optional<QString>, storedValue);
        QFETCH(bool, showsStored);
        TestServices t;
        if (storedValue)
            QCoro::waitFor(t.preferences->setText(PreferencesStore::savedAnnounceUrlKey, *storedValue));
        Fixture f(t);
        QCOMPARE(f.field->_announceUrlField, t.services.settings.defaultAnnounceUrl);
        QCoro::waitFor(f.field->loadStored());
        QCOMPARE(f.field->_announceUrlField, showsStored ? stored : t.services.settings.defaultAnnounceUrl);
    }

    void saveWritesTrimmedTextAndStoresNothing()
    {
        TestServices t;
        QCoro::waitFor(t.preferences->setText(PreferencesStore::savedAnnounceUrlKey, QStringLiteral("used before")));
        Fixture f(t);
        f.field->setText(QStringLiteral(" \n") + stored + QStringLiteral("  \n"));
        const QString path = t.folder.filePath(QStringLiteral("chosen.txt"));
        writeFile(path, "a much longer earlier content that must disappear entirely");
        t.panels.fileAnswers.enqueue(path);

        QCoro::waitFor(f.field->_saveAnnounceUrl());
        QCOMPARE(readFile(path), stored.toUtf8());
        QCOMPARE(t.notices.texts(), QStringList{AnnounceUrlState::savedText});
        QCOMPARE(t.panels.suggestedNames, QStringList{QStringLiteral("announce_url.txt")});
        QCOMPARE(t.panels.groupsAsked.size(), 1);
        QCOMPARE(t.panels.groupsAsked.first()->label, QStringLiteral("Text Files"));
        QCOMPARE(t.panels.groupsAsked.first()->extensions, QStringList{QStringLiteral("txt")});
        QCOMPARE(t.preferences->textValue(PreferencesStore::savedAnnounceUrlKey), QStringLiteral("used before"));

        // Loading the same file back puts the trimmed text in the field and stores it.
        f.field->setText(QStringLiteral("typed over"));
        t.panels.fileAnswers.enqueue(path);
        QCoro::waitFor(f.field->_loadAnnounceUrl());
        QCOMPARE(f.field->_announceUrlField, stored);
        QCOMPARE(t.preferences->textValue(PreferencesStore::savedAnnounceUrlKey), stored);
        QCOMPARE(t.notices.texts().last(), AnnounceUrlState::loadedText);
    }

    void saveRefusals()
    {
        TestServices t;
        Fixture f(t);
        f.field->setText(QStringLiteral(" \t\n\u00A0"));
        QCoro::waitFor(f.field->_saveAnnounceUrl());
        QCOMPARE(t.notices.texts(), QStringList{AnnounceUrlState::nothingToSaveText});
        QVERIFY(t.panels.groupsAsked.isEmpty());

        // Cancelled: nothing shown, nothing written.
        f.field->setText(stored);
        QCoro::waitFor(f.field->_saveAnnounceUrl());
        QCOMPARE(t.notices.shown.size(), 1);

        // A path that cannot be written.
        t.panels.fileAnswers.enqueue(t.folder.filePath(QStringLiteral("no/such/folder/a.txt")));
        QCoro::waitFor(f.field->_saveAnnounceUrl());
        QCOMPARE(t.notices.shown.size(), 2);
        const QString notice = t.notices.texts().last();
        QVERIFY2(notice.startsWith(AnnounceUrlState::saveFailedText)
                     && notice.size() > AnnounceUrlState::saveFailedText.size(),
                 qPrintable(notice));
        QCOMPARE(f.field->_announceUrlField, stored);
    }

    void loadRefusals()
    {
        TestServices t;
        QCoro::waitFor(t.preferences->setText(PreferencesStore::savedAnnounceUrlKey, stored));
        Fixture f(t);
        f.field->setText(QStringLiteral("typed"));

        // Cancelled.
        QCoro::waitFor(f.field->_loadAnnounceUrl());
        QVERIFY(t.notices.shown.isEmpty());

        const QString latin1 = t.folder.filePath(QStringLiteral("latin1.txt"));
        writeFile(latin1, "https://tracker.example/caf\xE9\n");
        t.panels.fileAnswers.enqueue(latin1);
        t.panels.fileAnswers.enqueue(t.folder.filePath(QStringLiteral("missing.txt")));
        QCoro::waitFor(f.field->_loadAnnounceUrl());
        QCoro::waitFor(f.field->_loadAnnounceUrl());

        QCOMPARE(t.notices.shown.size(), 2);
        for (const QString &notice : t.notices.texts())
            QVERIFY2(notice.startsWith(AnnounceUrlState::loadFailedText)
                         && notice.size() > AnnounceUrlState::loadFailedText.size(),
                     qPrintable(notice));
        QCOMPARE(f.field->_announceUrlField, QStringLiteral("typed"));
        QCOMPARE(f.updates, 0);
        QCOMPARE(t.preferences->textValue(PreferencesStore::savedAnnounceUrlKey), stored);
    }

    void loadedBlankFileIsStoredEmpty()
    {
        TestServices t;
        Fixture f(t);
        const QString path = t.folder.filePath(QStringLiteral("blank.txt"));
        writeFile(path, "\xEF\xBB\xBF \n");
        t.panels.fileAnswers.enqueue(path);
        QCoro::waitFor(f.field->_loadAnnounceUrl());
        QCOMPARE(f.field->_announceUrlField, QString());
        QCOMPARE(t.preferences->textValue(PreferencesStore::savedAnnounceUrlKey), QString());
        QCOMPARE(f.updates, 1);

        // The next visit shows the default again.
        Fixture next(t);
        QCoro::waitFor(next.field->loadStored());
        QCOMPARE(next.field->_announceUrlField, t.services.settings.defaultAnnounceUrl);
    }

    void storeFailureKeepsLoadedTextInField()
    {
        TestServices t;
        // A preferences file whose folder is a plain file cannot be written.
        const QString blocker = t.folder.filePath(QStringLiteral("blocker"));
        writeFile(blocker, "x");
        auto broken = PreferencesStore::atFile(blocker + QStringLiteral("/preferences.ini"));
        t.services.preferences = broken.get();
        Fixture f(t);
        const QString path = t.folder.filePath(QStringLiteral("a.txt"));
        writeFile(path, stored.toUtf8());
        t.panels.fileAnswers.enqueue(path);
        QCoro::waitFor(f.field->_loadAnnounceUrl());
        QCOMPARE(f.field->_announceUrlField, stored);
        QCOMPARE(t.notices.shown.size(), 1);
        QVERIFY2(t.notices.texts().first().startsWith(AnnounceUrlState::loadFailedText),
                 qPrintable(t.notices.texts().first()));
        QCOMPARE(broken->textValue(PreferencesStore::savedAnnounceUrlKey), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(AnnounceUrlTest)
#include "announce_url_test.moc"
