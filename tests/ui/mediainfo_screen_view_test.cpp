// The MediaInfo screen's wiring: which controls show and work when, the busy look, the
// report in a read-only monospace view, and its copy and save buttons, worked from the
// keyboard as by a click.
#include "ui/screens/mediainfo_screen.h"
#include "ui/theme.h"
#include "support/fake_docker.h"
#include "support/files.h"
#include "support/test_services.h"

#include <QClipboard>
#include <QCoroTask>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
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
    QString video = folder.filePath(u"ตอน: 1.mkv"_s);
    MediaInfoScreen screen{services.services};
    MediaInfoScreenState &state = *screen.state();

    Fixture()
    {
        docker.setScript(u"out General\\nComplete name        : ./ตอน: 1.mkv\\nFormat      : Matroska\\n\n"_s);
        screen.resize(900, 700);
        screen.show();
    }
    template<class T>
    T *child(const QString &name)
    {
        T *found = screen.findChild<T *>(name);
        if (!found)
            qFatal("no %s", qPrintable(name));
        return found;
    }
    void chooseVideo()
    {
        services.panels.fileAnswers.enqueue(video);
        QCoro::waitFor(state._pickFile());
    }
};

} // namespace

class MediaInfoScreenViewTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void controlsFollowTheState()
    {
        Fixture f;
        auto *start = f.child<QPushButton>(u"startMediaInfoButton"_s);
        auto *copy = f.child<QPushButton>(u"copyReportButton"_s);
        auto *save = f.child<QPushButton>(u"saveReportButton"_s);
        auto *report = f.child<QPlainTextEdit>(u"mediaInfoReport"_s);
        auto *status = f.child<QLabel>(u"mediaInfoStatus"_s);
        QVERIFY(f.child<QPushButton>(u"pickVideoButton"_s)->isVisible());
        QVERIFY(!start->isVisible());
        QVERIFY(!copy->isEnabled() && !save->isEnabled());
        QCOMPARE(status->text(), MediaInfoScreenState::initialText);
        // The report is named by its caption, read only, and laid out in fixed pitch.
        QCOMPARE(f.child<QLabel>(u"mediaInfoReportCaption"_s)->buddy(), report);
        QVERIFY(report->isReadOnly());
        QVERIFY(report->textInteractionFlags() & Qt::TextSelectableByKeyboard);
        QVERIFY(QFontInfo(report->font()).fixedPitch());

        f.chooseVideo();
        QVERIFY(start->isVisible());
        QCOMPARE(status->text(), u"เตรียมพร้อม:\nตอน: 1.mkv"_s);

        f.docker.setScript(u"wait-file go\nout General\\n\n"_s);
        start->setFocus();
        QTest::keyClick(start, Qt::Key_Space);
        QVERIFY(f.state._isReading);
        QVERIFY(!f.child<QPushButton>(u"pickVideoButton"_s)->isEnabled());
        QVERIFY(!start->isEnabled());
        QCOMPARE(status->palette().color(QPalette::WindowText), theme::amber());
        f.docker.release(u"go"_s);
        QVERIFY(waitUntil([&] { return !f.state._isReading; }));
        QCOMPARE(status->palette().color(QPalette::WindowText), theme::dimmed());
        QCOMPARE(report->toPlainText(), u"General\n"_s);
        QVERIFY(copy->isEnabled() && save->isEnabled());

        // Another video: its report is still to be made.
        f.chooseVideo();
        QCOMPARE(report->toPlainText(), QString());
        QVERIFY(!copy->isEnabled() && !save->isEnabled());
    }

    // Copy puts the report as shown on the clipboard; save writes the same text, the panel
    // offered the report's own name; both answer Space as a click.
    void copyAndSaveTakeTheReportAsShown()
    {
        Fixture f;
        f.chooseVideo();
        f.child<QPushButton>(u"startMediaInfoButton"_s)->click();
        QVERIFY(waitUntil([&] { return f.state._report.has_value(); }));
        const QString shown = f.child<QPlainTextEdit>(u"mediaInfoReport"_s)->toPlainText();
        QCOMPARE(shown, u"General\nComplete name        : ตอน: 1.mkv\nFormat      : Matroska\n"_s);

        QGuiApplication::clipboard()->clear();
        auto *copy = f.child<QPushButton>(u"copyReportButton"_s);
        copy->setFocus();
        QTest::keyClick(copy, Qt::Key_Space);
        QCOMPARE(QGuiApplication::clipboard()->text(), shown);
        QCOMPARE(f.services.notices.texts(), QStringList{MediaInfoScreenState::copiedNotice});

        const QString target = f.folder.filePath(u"report.txt"_s);
        f.services.panels.fileAnswers.enqueue(target);
        auto *save = f.child<QPushButton>(u"saveReportButton"_s);
        save->setFocus();
        QTest::keyClick(save, Qt::Key_Space);
        QVERIFY(waitUntil([&] { return QFile::exists(target); }));
        QCOMPARE(f.services.panels.suggestedNames, QStringList{u"ตอน: 1_mediainfo.txt"_s});
        QCOMPARE(readFile(target), shown.toUtf8());
        QVERIFY(f.screen.findChild<QWidget *>(u"revealButton"_s)->isVisibleTo(&f.screen));
    }
};

QTEST_MAIN(MediaInfoScreenViewTest)
#include "mediainfo_screen_view_test.moc"
