// The controls of a running job (stop button and progress row) on every kind of screen,
// and the question asked before the window closes or the user signs out while jobs run.

#include "core/jobs/container_runner.h"
#include "core/platform/desktop_notifier.h"
#include "core/log/live_log.h"
#include "core/release/announce_url_state.h"
#include "core/screens/batch_screen_state.h"
#include "support/files.h"
#include "ui/screens/converter_screen.h"
#include "ui/screens/poster/poster_screen.h"
#include "ui/shell/corvalo_app.h"
#include "ui/shell/main_layout.h"
#include "ui/shell/stop_jobs_question.h"
#include "ui/theme.h"
#include "support/fake_docker.h"
#include "support/test_services.h"

#include <QApplication>
#include <QFileInfo>
#include <QCloseEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace corvalo;
using namespace corvalo::testing;

namespace {
// Searches the whole tree below the parent, not just direct children, and gives null when no
// descendant has both that type and that object name. Some callers use the result unchecked, so a
// renamed widget ends those tests in a crash rather than a failed check.
template<class T>
T *child(QObject *parent, const char *name)
{
    return parent->findChild<T *>(QString::fromLatin1(name));
}

// Message boxes are windows of their own, so the search goes through the application's top-level
// widgets. A box that is hidden but not yet deleted is passed over. Null means no question is
// open, which lets callers poll this inside waitUntil.
QMessageBox *question()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *box = qobject_cast<QMessageBox *>(widget); box && box->isVisible())
            return box;
    }
    return nullptr;
}

// The lambda keeps a pointer to this Env and reads the fake through it, so the fake is declared
// first: it is built before the services and destroyed after them. The fake's folder leads the
// search path and is therefore looked in before the system's.
struct Env
{
    FakeDocker fake;
    TestServices env{[this] { return fake.searchPath() + QStringLiteral(":/usr/bin:/bin"); }};
};
} // namespace

// Qt Test runs the private slots one by one, and each builds its own services, so no job carries
// over to the next. Tests of real runs go through Env and its scripted docker; those of the
// closing, sign-out and announcement begin and end jobs by hand on plain TestServices.
class JobControlsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void stopButtonEndsTheRunningJob()
    {
        Env e;
        // The duration is 1 min 40 s, 100 seconds, and the one progress line stands at 25 seconds,
        // which gives the 25% awaited below. The wait for a file that never comes keeps the run
        // alive until it is stopped.
        e.fake.setScript(1, QStringLiteral("err Duration: 00:01:40.00, start: 0.000000, bitrate: 1 kb/s\\n\n"
                                           "err frame=  10 fps=0.0 q=-1.0 size=N/A time=00:00:25.00 bitrate=N/A "
                                           "speed=5x    \\r\nwait-file never\n"));
        e.fake.setScript(QStringLiteral("exit 0\n"));
        if (qEnvironmentVariableIsSet("CORVALO_SCREENSHOTS"))
            theme::apply(*qApp); // the picture in the app's own colours
        ConverterScreen screen(e.env.services);
        screen.resize(900, 700);
        // A child of a window that isn't shown reports itself invisible, so without this the
        // checks for a hidden button and bar would pass for the wrong reason.
        screen.show();
        auto *stop = child<QPushButton>(&screen, "stopButton");
        auto *bar = child<QProgressBar>(&screen, "progressBar");
        QVERIFY(stop && bar);
        QCOMPARE(stop->text(), QStringLiteral("⏹️ หยุด"));
        QCOMPARE(stop->accessibleName(), QStringLiteral("หยุด"));
        QCOMPARE(bar->accessibleName(), QStringLiteral("ความคืบหน้า"));
        QVERIFY(!stop->isVisible());
        QVERIFY(!bar->isVisible());

        ConverterScreenState *state = screen.state();
        state->_selectedFilePath = QStringLiteral("/v/clip.mkv");
        // The call comes back while the conversion is still under way. The event loop turned
        // inside waitUntil carries it on.
        auto conversion = state->_startConversion();
        QVERIFY(waitUntil([&] { return bar->value() == 25; }));
        QVERIFY(stop->isVisible());
        QVERIFY(bar->isVisible());
        QVERIFY(child<QLabel>(&screen, "progressText")->text().startsWith(QStringLiteral("25%")));
        // CORVALO_SCREENSHOTS=<folder> keeps a picture of the screen mid-job for a look.
        if (const QString folder = qEnvironmentVariable("CORVALO_SCREENSHOTS"); !folder.isEmpty())
            screen.grab().save(folder + QStringLiteral("/converter-running.png"));

        // Keyboard activation does what a click does.
        stop->setFocus();
        // Space presses a focused button, hence the focus set just before.
        QTest::keyClick(stop, Qt::Key_Space);
        QVERIFY(waitUntil([&] { return !state->_isConverting; }));
        QCOMPARE(state->_logs->lines().last(), JobScreenState::stoppedLine);
        QVERIFY(!stop->isVisible());
        QVERIFY(!bar->isVisible());
        // The stop has to clear both records of the work: the runner's count of runs and the
        // session's list of jobs.
        QCOMPARE(e.env.runner.runningCount(), 0);
        QVERIFY(e.env.jobs.running().isEmpty());
    }

    void stillsCountTowardsTheBar()
    {
        // The poster's stills: a still per call, each measured as one sixteenth.
        Env e;
        // The first call answers with a length of 30.0; the calls after it succeed without output.
        e.fake.setScript(1, QStringLiteral("out 30.0\\n\nexit 0\n"));
        e.fake.setScript(QStringLiteral("exit 0\n"));
        PosterScreen screen(e.env.services);
        screen.show();
        PosterScreenState *state = screen.state();
        QList<int> seen;
        auto *bar = child<QProgressBar>(&screen, "progressBar");
        // Connected before the work starts so that no early value is missed. A change with no
        // percentage set is skipped, and int() cuts off the fraction: one still of sixteen, 6.25,
        // is kept as 6.
        connect(state, &ScreenState::changed, this, [&] {
            if (state->_progress.percent)
                seen.append(int(*state->_progress.percent));
        });
        state->_selectedVideoPath = e.env.folder.filePath(QStringLiteral("clip.mkv"));
        // Turns the event loop until the coroutine has finished, so the values below are complete
        // without a further wait.
        QCoro::waitFor(state->_generateFrames());
        QVERIFY2(!seen.isEmpty(), qPrintable(state->_statusMessage));
        QCOMPARE(seen.last(), 100);
        // Equal neighbours still count as sorted, so a change that leaves the percentage alone is
        // allowed; a bar that jumps back is not.
        QVERIFY(std::is_sorted(seen.begin(), seen.end()));
        QVERIFY(!bar->isVisible());
    }

    void aStoppedBatchLeavesEveryVideoInOnePlace()
    {
        // The first video's contact sheet stalls after writing part of its file; the stop
        // ends it there: that video is in its title folder without the incomplete sheet,
        // the second one was never touched and stays chosen.
        Env e;
        e.fake.setScript(1, QStringLiteral("make-output\nwait-file never\n"));
        const QString first = e.env.folder.filePath(QStringLiteral("First.mkv"));
        const QString second = e.env.folder.filePath(QStringLiteral("Second.mkv"));
        writeFile(first, "one");
        writeFile(second, "two");
        BatchScreenState state(e.env.services);
        state.announce()->setText(QStringLiteral("https://t.example/announce"));
        state._selectedFiles = {first, second};
        auto batch = state._startBatchProcess();
        const QString sheet = e.env.folder.filePath(QStringLiteral("First/First_thumb.jpg"));
        // Waiting for the sheet itself makes sure the stop arrives after the first video was moved
        // into its folder and its output begun, not before the work started.
        QVERIFY(waitUntil([&] { return QFileInfo::exists(sheet); }));
        QCOMPARE(state._progress.position, QStringLiteral("[1/2]"));

        state._stop();
        QVERIFY(waitUntil([&] { return !state._isProcessing; }));
        QCOMPARE(state._logs->last(), JobScreenState::stoppedLine);
        QVERIFY(!QFileInfo::exists(sheet));
        QCOMPARE(readFile(e.env.folder.filePath(QStringLiteral("First/First.mkv"))), QByteArray("one"));
        QVERIFY(!QFileInfo::exists(first));
        QCOMPARE(readFile(second), QByteArray("two"));
        QVERIFY(!QFileInfo::exists(e.env.folder.filePath(QStringLiteral("Second"))));
        // The stopped video has left the selection, so starting again would take up just the
        // second one.
        QCOMPARE(state._selectedFiles, QStringList{second});
        // After the stop only the container of the stopped run is killed and removed, by
        // its name.
        QCOMPARE(e.fake.callCount(), 3);
        // The third argument of the run, after "run" and "--name", is the container's name. It is
        // read from the call itself, and the kill and the rm must both name that same container.
        const QStringList run = e.fake.rawArguments(1);
        QCOMPARE(run.mid(0, 2), (QStringList{QStringLiteral("run"), QStringLiteral("--name")}));
        QCOMPARE(e.fake.arguments(2), (QStringList{QStringLiteral("kill"), run.at(2)}));
        QCOMPARE(e.fake.arguments(3), (QStringList{QStringLiteral("rm"), QStringLiteral("-f"), run.at(2)}));
        QVERIFY(e.env.jobs.running().isEmpty());
    }

    void closingAsksWhileJobsRun()
    {
        TestServices test;
        CorvaloApp window(test.services, [](Page, Services &) { return new QWidget; });
        window.show();
        Job *job = test.jobs.begin(QStringLiteral("แปลงไฟล์ movie.mkv"));

        // A new close event counts as accepted until a handler ignores it, so finding it not
        // accepted shows that the window refused to close. sendEvent delivers at once, which is
        // why the event can be read on the next line, while the question itself is waited for.
        QCloseEvent first; // the window system's close, as the title bar's button sends it
        QApplication::sendEvent(&window, &first);
        QVERIFY(!first.isAccepted());
        QMessageBox *box = nullptr;
        QVERIFY(waitUntil([&] { return (box = question()) != nullptr; }));
        QCOMPARE(box->windowTitle(), QStringLiteral("Corvalo"));
        QCOMPARE(box->text(), QStringLiteral("ยังมีงานที่กำลังทำอยู่: \nแปลงไฟล์ movie.mkv\n\n"
                                             "ต้องการหยุดงานและออกจากโปรแกรมหรือไม่?"));
        auto *cancel = child<QPushButton>(box, "cancelStopButton");
        QCOMPARE(cancel->text(), QStringLiteral("ยกเลิก"));
        QCOMPARE(child<QPushButton>(box, "confirmStopButton")->text(), QStringLiteral("หยุดและออก"));
        // The QPointer turns null when the box is deleted. Waiting for that also makes sure that
        // the later search finds the second question and not this one.
        QPointer<QMessageBox> asked(box);
        QTest::mouseClick(cancel, Qt::LeftButton);
        QVERIFY(waitUntil([&] { return asked.isNull(); })); // the question is over
        QVERIFY(window.isVisible());
        QVERIFY(!job->isStopRequested());

        QCloseEvent second; // the window system's close, as the title bar's button sends it
        QApplication::sendEvent(&window, &second);
        QVERIFY(!second.isAccepted());
        QVERIFY(waitUntil([&] { return (box = question()) != nullptr; }));
        QTest::mouseClick(child<QPushButton>(box, "confirmStopButton"), Qt::LeftButton);
        QVERIFY(waitUntil([&] { return job->isStopRequested(); }));
        // The test has not ended the job yet, so the window must go on the request to stop alone,
        // without the job leaving the list.
        QVERIFY(waitUntil([&] { return !window.isVisible(); }));
        test.jobs.end(job);
    }

    void aLongJobEndingElsewhereIsAnnounced_data()
    {
        // clang-format off
        QTest::addColumn<qint64>("threshold");
        QTest::addColumn<bool>("active");
        QTest::addColumn<bool>("announced");
        QTest::addColumn<QString>("explanation");
        // An announcement needs both a job longer than the threshold and a window that isn't
        // active; the next two rows each break one of these. The last row repeats this one's
        // conditions and adds an explanation.
        QTest::newRow("long, window in the background") << qint64(0) << false << true << QString();
        QTest::newRow("long, window active") << qint64(0) << true << false << QString();
        // 3600000 milliseconds is one hour, far beyond the few moments the job lasts.
        QTest::newRow("short, window in the background") << qint64(3600000) << false << false << QString();
        QTest::newRow("long, a failure explained") << qint64(0) << false << true << QStringLiteral("💡 พื้นที่ดิสก์เต็ม");
        // clang-format on
    }
    void aLongJobEndingElsewhereIsAnnounced()
    {
        QFETCH(qint64, threshold);
        QFETCH(bool, active);
        QFETCH(bool, announced);
        QFETCH(QString, explanation);
        // Keeps each notification as a pair of title and body. It is declared before the services
        // and the window, so it outlives both while the services hold its address.
        struct Recording : DesktopNotifier
        {
            void notify(const QString &title, const QString &body) override { shown.append({title, body}); }
            QList<QStringList> shown;
        } notifier;
        TestServices test;
        test.services.notifier = &notifier;
        CorvaloApp window(test.services, [](Page, Services &) { return new QWidget; });
        window.setLongJobMilliseconds(threshold);
        window.show();
        QWidget elsewhere; // another window the user works in
        elsewhere.show();
        QWidget *front = active ? static_cast<QWidget *>(&window) : &elsewhere;
        front->activateWindow();
        // Activation is a request that the window system answers later, so the job must not begin
        // until the chosen window really is in front.
        QVERIFY(QTest::qWaitForWindowActive(front));
        Job *job = test.jobs.begin(QStringLiteral("แปลงไฟล์ movie.mkv"));
        QVERIFY(waitUntil([&] { return job->elapsed() > 0; })); // longer than the threshold of 0
        // The job gets its result first and is then taken off the running list, so the summary and
        // explanation are there when its end is handled.
        job->end({JobOutcome::Done, QStringLiteral("แปลงไฟล์เสร็จแล้ว: movie_converted.mp4"), explanation});
        test.jobs.end(job);
        // The explanation of a failure, when there is one, stands under the summary.
        const QString body = QStringLiteral("แปลงไฟล์เสร็จแล้ว: movie_converted.mp4")
                             + (explanation.isEmpty() ? QString() : u'\n' + explanation);
        const QList<QStringList> expected{{QStringLiteral("Corvalo"), body}};
        // Comparing the whole list also catches a second announcement of the same job. Nothing is
        // waited for here, so the notification has to be sent within the two end calls.
        QCOMPARE(notifier.shown, announced ? expected : QList<QStringList>());
    }

    void closingWithNothingRunningAsksNothing()
    {
        TestServices test;
        CorvaloApp window(test.services, [](Page, Services &) { return new QWidget; });
        window.show();
        // close() returns true when the window accepted the event, so here it closes on the first
        // try.
        QVERIFY(window.close());
        QVERIFY(question() == nullptr);
    }

    void signingOutAsksWhileJobsRun()
    {
        TestServices test;
        MainLayout layout(test.services);
        layout.show();
        Job *job = test.jobs.begin(QStringLiteral("Auto Batch 3 เรื่อง"));
        QTest::mouseClick(child<QToolButton>(&layout, "logoutButton"), Qt::LeftButton);
        QMessageBox *box = nullptr;
        QVERIFY(waitUntil([&] { return (box = question()) != nullptr; }));
        // The line breaks on both sides check that the job's title has a line to itself.
        QVERIFY(box->text().contains(QStringLiteral("\nAuto Batch 3 เรื่อง\n")));
        QCOMPARE(child<QPushButton>(box, "confirmStopButton")->text(), QStringLiteral("หยุดและออกจากระบบ"));
        QPointer<QMessageBox> asked(box);
        QTest::mouseClick(child<QPushButton>(box, "cancelStopButton"), Qt::LeftButton);
        QVERIFY(waitUntil([&] { return asked.isNull(); })); // the question is over
        QVERIFY(!job->isStopRequested());
        // Signing out replaces what the navigator shows, so an empty list means the user is still
        // signed in after the cancel.
        QVERIFY(test.navigator.replaced.isEmpty());
        test.jobs.end(job);
    }

    void theWindowRestsOnceAJobIsOver()
    {
        // The whole window after a conversion with progress, a spinner, a busy bar and
        // a log that scrolled: once it is over nothing is drawn and no timer fires, so an
        // idle window takes no processor time.
        Env e;
        // One second of two puts the bar at 50%. The short sleeps before and after it give the
        // window time to draw and animate while the job runs.
        e.fake.setScript(QStringLiteral("err Duration: 00:00:02.00, start: 0.000000, bitrate: 1 kb/s\\n\n"
                                        "sleep 0.2\n"
                                        "err frame=  10 fps=0.0 q=-1.0 size=N/A time=00:00:01.00 bitrate=N/A "
                                        "speed=5x    \\r\n"
                                        "sleep 0.2\nexit 0\n"));
        MainLayout layout(e.env.services);
        layout.resize(1100, 800);
        layout.show();
        QVERIFY(QTest::qWaitForWindowExposed(&layout));
        // The converter screen is looked up after this click, which brings it up in the layout.
        QTest::mouseClick(child<QToolButton>(&layout, "destination5"), Qt::LeftButton);
        auto *screen = layout.findChild<ConverterScreen *>();
        QVERIFY(screen);
        const QString video = e.env.folder.filePath(QStringLiteral("clip.mkv"));
        writeFile(video, "x");
        screen->state()->_selectedFilePath = video;
        QTest::mouseClick(child<QPushButton>(screen, "startConversionButton"), Qt::LeftButton);
        QVERIFY(screen->state()->_isConverting);
        QVERIFY(waitUntil([&] { return !screen->state()->_isConverting; }));
        // The log's last glide to its end (200 ms, its timer not visible from here), then
        // a watch window: nothing drawn, no timer.
        QTest::qWait(400);

        // Set on the application, this filter sees the events of all objects in the main thread,
        // so a timer or repaint in an unexpected widget is noticed too.
        struct Activity : QObject
        {
            bool eventFilter(QObject *object, QEvent *event) override
            {
                // Noted as type number, class and object name, for example "12 QLabel
                // progressText" for a paint; timers have type 1. The list becomes the failure
                // message and points to the widget that kept busy.
                if (event->type() == QEvent::Paint || event->type() == QEvent::Timer)
                    seen.append(QStringLiteral("%1 %2 %3")
                                    .arg(int(event->type()))
                                    .arg(QString::fromLatin1(object->metaObject()->className()), object->objectName()));
                // False passes the event on, so watching does not change what the window does.
                return false;
            }
            QStringList seen;
        } activity;
        qApp->installEventFilter(&activity);
        QTest::qWait(1500); // the watch window
        // Removed before the list is read, and before the filter object goes out of scope.
        qApp->removeEventFilter(&activity);
        QVERIFY2(activity.seen.isEmpty(), qPrintable(activity.seen.join(u'\n')));
    }
};

QTEST_MAIN(JobControlsTest)
#include "job_controls_test.moc"
