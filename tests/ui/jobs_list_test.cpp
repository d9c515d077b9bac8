// The list of every job of the session: the rail's control, the running rows with their
// progress and stop buttons, the ended rows with their end line, explanation, what was
// left undone and "เปิดโฟลเดอร์", all found by accessible names and worked by keyboard;
// and quitting, which stops every job, also one begun while the question was open.

#include "core/jobs/container_runner.h"
#include "core/jobs/job.h"
#include "ui/shell/corvalo_app.h"
#include "ui/shell/jobs_list.h"
#include "ui/shell/main_layout.h"
#include "ui/theme.h"
#include "support/test_services.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

using namespace corvalo;
using namespace corvalo::testing;

namespace {
template<class T>
QList<T *> named(QWidget *parent, const QString &accessibleName)
{
    QList<T *> found;
    for (T *widget : parent->findChildren<T *>()) {
        if (widget->accessibleName() == accessibleName && widget->isVisible())
            found.append(widget);
    }
    return found;
}

QStringList texts(QWidget *parent, const QString &objectName)
{
    QStringList found;
    for (QLabel *label : parent->findChildren<QLabel *>(objectName))
        found.append(label->text());
    return found;
}

QMessageBox *question()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *box = qobject_cast<QMessageBox *>(widget); box && box->isVisible())
            return box;
    }
    return nullptr;
}
} // namespace

class JobsListTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { theme::apply(*qApp); }

    void theListShowsEveryJobOfTheSession()
    {
        TestServices test;
        MainLayout layout(test.services);
        layout.show();
        const QList<QToolButton *> controls = named<QToolButton>(&layout, QStringLiteral("งานที่กำลังทำ"));
        QCOMPARE(controls.size(), 1);
        QToolButton *control = controls.first();
        QCOMPARE(control->text(), QStringLiteral("งาน")); // quiet: nothing runs
        QCOMPARE(control->accessibleDescription(), QStringLiteral("ไม่มีงานที่กำลังทำ"));

        Job *remux = test.jobs.begin(QStringLiteral("แปลงไฟล์ movie.mkv"));
        Job *queue = test.jobs.begin(QStringLiteral("ดาวน์โหลด 5 รายการ"));
        queue->setProgress({50.0, 90.0, QStringLiteral("[2/5]")});
        QCOMPARE(control->text(), QStringLiteral("งาน 2"));
        QCOMPARE(control->accessibleDescription(), QStringLiteral("กำลังทำ 2 งาน"));

        // Enter on the control opens the list, as a click does.
        control->setFocus();
        QTest::keyClick(control, Qt::Key_Return);
        auto *dialog = static_cast<JobsButton *>(control)->dialog();
        QVERIFY(dialog);
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QCOMPARE(dialog->windowTitle(), QStringLiteral("งานที่กำลังทำ"));
        QCOMPARE(texts(dialog, QStringLiteral("jobDescription")),
                 (QStringList{QStringLiteral("แปลงไฟล์ movie.mkv"), QStringLiteral("ดาวน์โหลด 5 รายการ")}));
        const QStringList progress = texts(dialog, QStringLiteral("jobProgressText"));
        QVERIFY2(progress.value(1).startsWith(QStringLiteral("[2/5] · 50% · เหลือ 1:30 · ทำมาแล้ว 0:")),
                 qPrintable(progress.join(u'|')));
        QVERIFY(progress.value(0).startsWith(QStringLiteral("ทำมาแล้ว 0:")));
        queue->setProgress({75.0, 30.0, QStringLiteral("[3/5]")});
        QVERIFY(texts(dialog, QStringLiteral("jobProgressText")).value(1).startsWith(QStringLiteral("[3/5] · 75%")));

        // One stop button per running job; Space on the first stops that job alone.
        QList<QPushButton *> stops = named<QPushButton>(dialog, QStringLiteral("หยุด"));
        QCOMPARE(stops.size(), 2);
        QCOMPARE(stops.first()->accessibleDescription(), QStringLiteral("แปลงไฟล์ movie.mkv"));
        stops.first()->setFocus();
        QTest::keyClick(stops.first(), Qt::Key_Space);
        QVERIFY(remux->isStopRequested());
        QVERIFY(!queue->isStopRequested());
        QVERIFY(!stops.first()->isEnabled());

        // Ended: the end line, the explanation, what was left undone, and the output.
        remux->end(
            {JobOutcome::Stopped,
             QStringLiteral(
                 "⏹️ หยุดการทำงานแล้ว (ผู้ใช้สั่งหยุด)"),
             {}});
        test.jobs.end(remux);
        queue->end({JobOutcome::Failed, QStringLiteral("❌ ดาวน์โหลด 5 รายการ: network down"),
                    QStringLiteral("💡 ตรวจสอบการเชื่อมต่อ")});
        queue->setNotRun(3);
        queue->setOutput(QStringLiteral("/home/u/Downloads"));
        test.jobs.end(queue);
        QCOMPARE(control->text(), QStringLiteral("งาน"));
        QVERIFY(named<QPushButton>(dialog, QStringLiteral("หยุด")).isEmpty());
        QCOMPARE(
            texts(dialog, QStringLiteral("jobEndLine")),
            (QStringList{
                QStringLiteral("❌ ดาวน์โหลด 5 รายการ: network down"),
                QStringLiteral(
                    "⏹️ หยุดการทำงานแล้ว (ผู้ใช้สั่งหยุด)")})); // newest first
        QCOMPARE(texts(dialog, QStringLiteral("jobExplanation")), QStringList{QStringLiteral("💡 ตรวจสอบการเชื่อมต่อ")});
        QCOMPARE(texts(dialog, QStringLiteral("jobNotRun")), QStringList{Job::notRunLine(3)});
        const QList<QPushButton *> reveals = named<QPushButton>(dialog, QStringLiteral("เปิดโฟลเดอร์"));
        QCOMPARE(reveals.size(), 1); // the stopped job made nothing to show
        reveals.first()->setFocus();
        QTest::keyClick(reveals.first(), Qt::Key_Space);
        QCOMPARE(test.urls.revealed, QStringList{QStringLiteral("/home/u/Downloads")});

        // CORVALO_SCREENSHOTS=<folder> keeps a picture of the list for a look.
        if (const QString folder = qEnvironmentVariable("CORVALO_SCREENSHOTS"); !folder.isEmpty()) {
            Job *running = test.jobs.begin(QStringLiteral("Auto Batch 3 เรื่อง"));
            running->setProgress({40.0, 200.0, QStringLiteral("[2/3]")});
            QVERIFY(waitUntil([&] { return dialog->findChild<QWidget *>(QStringLiteral("runningJobRow")); }));
            dialog->grab().save(folder + QStringLiteral("/jobs-list.png"));
            layout.grab().save(folder + QStringLiteral("/jobs-rail.png"));
            test.jobs.end(running);
        }
    }

    // Quitting stops every job: the one that ran when the question was asked, one begun
    // while it was open, and any begun once it was answered (it starts nothing).
    void quittingStopsEveryJobAlsoOnesBegunMeanwhile()
    {
        TestServices test;
        CorvaloApp window(test.services, [](Page, Services &) { return new QWidget; });
        window.show();
        Job *first = test.jobs.begin(QStringLiteral("แปลงไฟล์ movie.mkv"));
        QCloseEvent close;
        QApplication::sendEvent(&window, &close);
        QMessageBox *box = nullptr;
        QVERIFY(waitUntil([&] { return (box = question()) != nullptr; }));
        Job *meanwhile = test.jobs.begin(QStringLiteral("สร้าง Thumbnail movie.mkv"));
        QTest::mouseClick(box->findChild<QPushButton *>(QStringLiteral("confirmStopButton")), Qt::LeftButton);
        QVERIFY(waitUntil([&] { return !window.isVisible(); }));
        QVERIFY(first->isStopRequested());
        QVERIFY(meanwhile->isStopRequested());
        Job *later = test.jobs.begin(QStringLiteral("ดึงภาพจาก movie.mkv"));
        QVERIFY(later->isStopRequested());
    }
};

QTEST_MAIN(JobsListTest)
#include "jobs_list_test.moc"
