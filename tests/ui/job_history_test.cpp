// The jobs list with the work record behind it: earlier sessions' ended jobs below this
// session's, loaded page by page as the list is scrolled, each with its end line and
// "💡" line; the clearing control, which leaves running jobs; and the sign-out, which
// clears the history.

#include "core/jobs/job.h"
#include "core/record/resumption.h"
#include "core/record/work_record.h"
#include "core/session/preferences_store.h"
#include "support/fake_docker.h"
#include "ui/shell/resume_offer.h"
#include "ui/shell/jobs_list.h"
#include "ui/shell/main_layout.h"
#include "ui/theme.h"
#include "support/test_services.h"

#include <QAccessible>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <qcorotask.h>

using namespace corvalo;
using namespace corvalo::testing;

namespace {

template<class T>
QList<T *> visible(QWidget *parent, const QString &objectName)
{
    QList<T *> found;
    for (T *widget : parent->findChildren<T *>(objectName)) {
        if (widget->isVisible())
            found.append(widget);
    }
    return found;
}

// An earlier program session that ran `count` jobs, the newest of which failed with an
// explanation and the oldest of which made a file.
void recordEarlierSession(const QString &file, int count)
{
    RecordingNotices notices;
    WorkRecord earlier(file);
    earlier.open(notices);
    for (int i = 0; i < count; ++i) {
        const qint64 id = earlier.beginJob(QStringLiteral("converter"), QStringLiteral("แปลงไฟล์ %1.mkv").arg(i));
        if (i == count - 1)
            earlier.endJob(id,
                           {JobOutcome::Failed, QStringLiteral("❌ แปลงไฟล์ %1.mkv: No space left on device").arg(i),
                            QStringLiteral("💡 ดิสก์เต็ม")},
                           {});
        else
            earlier.endJob(id, {JobOutcome::Done, QStringLiteral("แปลงไฟล์เสร็จแล้ว: %1.mp4").arg(i), {}},
                           {QStringLiteral("/videos/%1.mp4").arg(i)});
    }
    QVERIFY(notices.shown.isEmpty());
}

// A set of services whose record is a real file that follows the session's jobs.
struct Recorded
{
    explicit Recorded(const QString &file, const QString &searchPath = toolSearchPath())
        : test([searchPath] { return searchPath; })
        , record(file)
        , resumption(record, test.runner, *test.services.credentials)
    {
        record.open(test.notices);
        record.follow(test.jobs);
        test.services.record = &record;
        test.services.resumption = &resumption;
    }
    TestServices test;
    WorkRecord record;
    Resumption resumption;
};

} // namespace

class JobHistoryTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { theme::apply(*qApp); }

    // Earlier jobs come after this session's, newest first, a page at a time as the list
    // is scrolled to its end, until every one of them (more than 200) is shown; the
    // clearing control then empties the list and the record of ended jobs, and the
    // running job stays in both.
    void earlierJobsLoadAsTheListScrollsAndClearingLeavesRunningJobs()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("corvalo.sqlite"));
        recordEarlierSession(file, 230);
        Recorded recorded(file);
        MainLayout layout(recorded.test.services);
        layout.show();
        SessionJobs &jobs = recorded.test.jobs;
        Job *running = jobs.begin(QStringLiteral("ดาวน์โหลด 5 รายการ"), {}, QStringLiteral("ytd"));
        Job *ended = jobs.begin(QStringLiteral("สร้าง Thumbnail movie.mkv"), {}, QStringLiteral("thumbnail"));
        ended->end({JobOutcome::Done, QStringLiteral("สร้าง Thumbnail เสร็จแล้ว"), {}});
        jobs.end(ended);

        auto *button = layout.findChild<JobsButton *>(QStringLiteral("jobsButton"));
        QVERIFY(button);
        QVERIFY(!button->dialog()); // nothing of the history is read before the list opens
        button->openList();
        JobsDialog *dialog = button->dialog();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        JobsList *list = dialog->list();
        QCOMPARE(list->historyShown(), JobsList::historyPage);

        const QList<QFrame *> earlier = visible<QFrame>(dialog, QStringLiteral("earlierJobRow"));
        QCOMPARE(earlier.size(), JobsList::historyPage);
        QCOMPARE(earlier.first()->findChild<QLabel *>(QStringLiteral("jobEndLine"))->text(),
                 QStringLiteral("❌ แปลงไฟล์ 229.mkv: No space left on device"));
        QCOMPARE(earlier.first()->findChild<QLabel *>(QStringLiteral("jobExplanation"))->text(),
                 QStringLiteral("💡 ดิสก์เต็ม"));
        QVERIFY(earlier.first()
                    ->findChild<QLabel *>(QStringLiteral("jobEndedFacts"))
                    ->text()
                    .startsWith(QStringLiteral("แปลงไฟล์ 229.mkv · ")));
        QCOMPARE(earlier.at(1)->findChild<QPushButton *>(QStringLiteral("jobRevealButton"))->accessibleDescription(),
                 QStringLiteral("/videos/228.mp4"));
        // This session's jobs first: running, then ended, then the earlier ones.
        QFrame *runningRow = visible<QFrame>(dialog, QStringLiteral("runningJobRow")).value(0);
        QFrame *endedRow = visible<QFrame>(dialog, QStringLiteral("endedJobRow")).value(0);
        QVERIFY(runningRow && endedRow);
        auto top = [list](QWidget *row) { return row->mapTo(list, QPoint(0, 0)).y(); };
        QVERIFY(top(runningRow) < top(endedRow));
        QVERIFY(top(endedRow) < top(earlier.first()));

        QScrollBar *bar = dialog->findChild<QScrollArea *>(QStringLiteral("jobsScroll"))->verticalScrollBar();
        for (int scrolls = 0; scrolls < 10 && list->historyShown() < 230; ++scrolls) {
            bar->setValue(bar->maximum());
            QApplication::processEvents();
        }
        QCOMPARE(list->historyShown(), 230);
        QCOMPARE(visible<QFrame>(dialog, QStringLiteral("earlierJobRow")).size(), 230);

        QPushButton *clear = visible<QPushButton>(dialog, QStringLiteral("clearEndedButton")).value(0);
        QVERIFY(clear);
        QCOMPARE(clear->accessibleName(), QStringLiteral("ล้างงานที่จบแล้ว"));
        QVERIFY(clear->isEnabled());
        clear->click();
        QApplication::processEvents();
        QVERIFY(visible<QFrame>(dialog, QStringLiteral("earlierJobRow")).isEmpty());
        QVERIFY(visible<QFrame>(dialog, QStringLiteral("endedJobRow")).isEmpty());
        QCOMPARE(visible<QFrame>(dialog, QStringLiteral("runningJobRow")).size(), 1);
        QVERIFY(!clear->isEnabled());
        QVERIFY(recorded.record.history(0, 10).isEmpty());
        QCOMPARE(jobs.running(), QList<Job *>{running});

        // The running job is still recorded: it ends there, and the next session shows it.
        running->end(
            {JobOutcome::Stopped,
             QStringLiteral(
                 "⏹️ หยุดการทำงานแล้ว (ผู้ใช้สั่งหยุด)"),
             {}});
        jobs.end(running);
        RecordingNotices notices;
        WorkRecord next(file);
        next.open(notices);
        const QList<RecordedJob> history = next.history(0, 10);
        QCOMPARE(history.size(), 1);
        QCOMPARE(history.first().outcome, JobOutcome::Stopped);
        QCOMPARE(history.first().tool, QStringLiteral("ytd"));
    }

    // Signing out clears the history: the record's and this session's ended jobs.
    // An earlier session's unfinished Auto Batch is offered once the start's clean-up of
    // left containers is over: above the tool screen and at the top of the jobs list,
    // with "ทำต่อ" and "ทิ้ง" so named for assistive technology, and in one notice.
    // "ทำต่อ" by keyboard shows the Auto Batch screen, which goes on with the work; the
    // offer is gone from both places.
    void unfinishedWorkIsOfferedAndGoesOnInItsScreen()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("corvalo.sqlite"));
        QTemporaryDir videos;
        const QString video = videos.filePath(QStringLiteral("เรื่อง.mkv"));
        QFile(video).open(QIODevice::WriteOnly);
        {
            RecordingNotices notices;
            WorkRecord earlier(file);
            earlier.open(notices);
            const qint64 job = earlier.beginJob(Resumption::batchTool, QStringLiteral("Auto Batch 1 เรื่อง"));
            earlier.setPlan(job, {{QStringLiteral("videos"), QJsonArray{video}}});
        }
        FakeDocker docker;
        Recorded recorded(file, docker.searchPath() + QStringLiteral(":/usr/bin:/bin"));
        QCoro::waitFor(recorded.test.preferences->setText(PreferencesStore::savedAnnounceUrlKey,
                                                          QStringLiteral("https://t.example/a")));
        MainLayout layout(recorded.test.services);
        layout.show();
        QVERIFY(QTest::qWaitForWindowExposed(&layout));
        ResumeOfferBar *bar = layout.resumeOffer();
        QVERIFY(!bar->isVisible());
        Q_EMIT recorded.test.runner.leftContainersStopped({});
        QVERIFY(bar->isVisible());
        QVERIFY(bar->text().startsWith(Resumption::offerText + QStringLiteral(": Auto Batch 1 เรื่อง")));
        QCOMPARE(recorded.test.notices.texts().filter(Resumption::offerText).size(), 1);
        const auto named = [](QWidget *in, const QString &name) {
            for (QPushButton *button : in->findChildren<QPushButton *>()) {
                QAccessibleInterface *face = QAccessible::queryAccessibleInterface(button);
                if (button->isVisible() && face && face->text(QAccessible::Name) == name)
                    return button;
            }
            return static_cast<QPushButton *>(nullptr);
        };
        QVERIFY(named(bar, Resumption::discardCaption));
        auto *jobsButton = layout.findChild<JobsButton *>(QStringLiteral("jobsButton"));
        jobsButton->openList();
        QVERIFY(QTest::qWaitForWindowExposed(jobsButton->dialog()));
        QVERIFY(named(jobsButton->dialog(), Resumption::resumeCaption));
        QVERIFY(named(jobsButton->dialog(), Resumption::discardCaption));

        QPushButton *resume = named(bar, Resumption::resumeCaption);
        QVERIFY(resume);
        resume->setFocus();
        QTest::keyClick(resume, Qt::Key_Space);
        QCOMPARE(layout.state()->_selectedIndex, 4);
        QVERIFY(!bar->isVisible());
        QVERIFY(!named(jobsButton->dialog(), Resumption::resumeCaption));
        QVERIFY(waitUntil([&] { return QFileInfo::exists(videos.filePath(QStringLiteral("เรื่อง/เรื่อง.mkv"))); }));
        QVERIFY(waitUntil([&] { return recorded.test.jobs.running().isEmpty(); }));
        QCOMPARE(docker.callCount(), 3);
        QCOMPARE(recorded.test.notices.texts().filter(Resumption::offerText).size(), 1);
    }

    void signingOutClearsTheHistory()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("corvalo.sqlite"));
        recordEarlierSession(file, 3);
        Recorded recorded(file);
        SessionJobs &jobs = recorded.test.jobs;
        jobs.end(jobs.begin(QStringLiteral("แปลงไฟล์ movie.mkv"), {}, QStringLiteral("converter")));
        MainLayout layout(recorded.test.services);
        layout.show();
        recorded.test.navigator.shown.append(&layout);

        layout.findChild<QToolButton *>(QStringLiteral("logoutButton"))->click();
        QVERIFY(waitUntil([&] { return !recorded.test.navigator.replaced.isEmpty(); }));
        QVERIFY(recorded.record.history(0, 10).isEmpty());
        QVERIFY(jobs.ended().isEmpty());
        RecordingNotices notices;
        WorkRecord next(file);
        next.open(notices);
        QVERIFY(next.history(0, 10).isEmpty());
        QVERIFY(next.unfinishedWork().jobs.isEmpty());
    }
};

QTEST_MAIN(JobHistoryTest)
#include "job_history_test.moc"
