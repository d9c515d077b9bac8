// The busy button's spinner, the thin progress bar and the log view while a job runs:
// they move without laying the window out again, draw a log fed line by line at most
// once a frame, and stop drawing altogether once the job is over.

#include "core/log/live_log.h"
#include "ui/log/log_view.h"
#include "ui/spinner.h"
#include "ui/theme.h"
#include "ui/thin_progress_bar.h"

#include <QElapsedTimer>
#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

using namespace corvalo;

namespace {

// Counts the paints of one widget and the layout requests of another.
struct EventCounter : QObject
{
    EventCounter(QWidget *painted, QWidget *laidOut = nullptr)
    {
        painted->installEventFilter(this);
        if (laidOut)
            laidOut->installEventFilter(this);
    }
    bool eventFilter(QObject *, QEvent *event) override
    {
        paints += event->type() == QEvent::Paint;
        layouts += event->type() == QEvent::LayoutRequest;
        return false;
    }
    int paints = 0;
    int layouts = 0;
};

} // namespace

class BusyIndicatorsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void spinnerTurnsWithoutLayingTheWindowOut()
    {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *button = new BusyButton(QIcon(), QStringLiteral("เริ่มแปลงไฟล์ (Convert)"), &window);
        layout->addWidget(button);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        button->setBusy(true, QStringLiteral("กำลังแปลงไฟล์..."));
        QTest::qWait(100); // the busy label's own layout settles, then a watch window
        EventCounter events(button, &window);
        QTest::qWait(400);
        QVERIFY2(events.paints >= 2, "the spinner does not turn");
        QCOMPARE(events.layouts, 0);

        button->setBusy(false);
        QCOMPARE(button->text(), QStringLiteral("เริ่มแปลงไฟล์ (Convert)"));
        QVERIFY(button->isEnabled());
        QTest::qWait(100); // its last paints, then a watch window
        events.paints = 0;
        QTest::qWait(300);
        QCOMPARE(events.paints, 0); // an idle button wakes nothing
    }

    void spinnerTurnsWhereTheIconWas_data()
    {
        QTest::addColumn<QString>("styleSheet");
        QTest::addColumn<QString>("busyLabel");
        QTest::newRow("the window's look") << QString() << QStringLiteral("กำลังแปลงไฟล์...");
        QTest::newRow("a filled button") << theme::primaryButtonStyle() << QStringLiteral("กำลังสร้าง...");
        QTest::newRow("no busy label") << QString() << QString();
    }
    void spinnerTurnsWhereTheIconWas()
    {
        QFETCH(QString, styleSheet);
        QFETCH(QString, busyLabel);
        theme::apply(*qApp);
        QPixmap red(20, 20);
        red.fill(Qt::red);
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        // The busy label is the idle one, so that the icon stays where it was.
        auto *button = new BusyButton(QIcon(red), busyLabel, &window);
        button->setStyleSheet(styleSheet);
        layout->addWidget(button);
        window.resize(600, 100);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        // The icon's place, from the pixels the style drew it with.
        const QImage idle = button->grab().toImage();
        QRect icon;
        for (int y = 0; y < idle.height(); ++y)
            for (int x = 0; x < idle.width(); ++x)
                if (idle.pixelColor(x, y) == QColor(Qt::red))
                    icon |= QRect(x, y, 1, 1);
        QCOMPARE(icon.size(), QSize(20, 20));

        button->setBusy(true, busyLabel);
        QCOMPARE(button->spinnerRect(), icon);
        // The arc is drawn there, in white, and the red icon is gone.
        const QImage busy = button->grab().toImage();
        int white = 0;
        for (int y = 0; y < busy.height(); ++y) {
            for (int x = 0; x < busy.width(); ++x) {
                QVERIFY(busy.pixelColor(x, y) != QColor(Qt::red));
                if (busy.pixelColor(x, y) == QColor(Qt::white)) {
                    QVERIFY2(icon.contains(x, y), qPrintable(QStringLiteral("white at %1,%2").arg(x).arg(y)));
                    ++white;
                }
            }
        }
        QVERIFY(white > 0);
    }

    void barSlidesOnlyWhileBusyAndShown()
    {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *bar = new ThinProgressBar(&window);
        bar->setFixedHeight(6);
        layout->addWidget(bar);
        bar->setRange(0, 0);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        EventCounter events(bar);
        QTest::qWait(300); // a watch window: the bar moves on its own
        QVERIFY2(events.paints >= 2, "a busy bar does not move");

        // Measurable: drawn when the value changes, still otherwise.
        bar->setRange(0, 100);
        bar->setValue(40);
        QTest::qWait(100); // the value drawn, then a watch window
        events.paints = 0;
        QTest::qWait(300);
        QCOMPARE(events.paints, 0);
        bar->setValue(41);
        QTRY_VERIFY(events.paints > 0);

        // Busy again but hidden: nothing runs.
        bar->setRange(0, 0);
        QTest::qWait(100); // busy and moving for a while before it is hidden
        bar->hide();
        QTest::qWait(50); // paints already asked for land, then a watch window
        events.paints = 0;
        bar->show();
        bar->hide();
        QTest::qWait(300);
        QCOMPARE(events.paints, 0);
    }

    void logFedLineByLineIsDrawnOncePerFrame()
    {
        LiveLog log;
        LogView view(&log, [](const QString &) { return QColor(Qt::green); });
        view.resize(500, 300);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        EventCounter events(view.viewport());

        // A tool that writes a line every 2 ms for half a second, each in a chunk of
        // its own: one paint a line would be 250 paints.
        QElapsedTimer clock;
        clock.start();
        int lines = 0;
        while (clock.elapsed() < 500) {
            log.append(QStringLiteral("frame=%1 fps=0.0 q=-1.0 size=N/A time=00:00:01.00").arg(++lines));
            QTest::qWait(2); // the pace of the tool's lines, not a wait for something
        }
        const qint64 elapsed = clock.elapsed();
        QTest::qWait(3 * LogView::frameMilliseconds); // the frames still due are counted too
        // Two paints a frame at most: new lines, and the scroll to the end that their
        // exact heights may ask for.
        QVERIFY2(events.paints <= 2 * (elapsed / LogView::frameMilliseconds + 2),
                 qPrintable(
                     QStringLiteral("%1 paints for %2 lines in %3 ms").arg(events.paints).arg(lines).arg(elapsed)));
        QVERIFY(events.paints > 0);
        // The scroll range has caught up with the last line.
        view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
        QCOMPARE(view.lastVisibleLine(), lines - 1);
    }
};

QTEST_MAIN(BusyIndicatorsTest)
#include "busy_indicators_test.moc"
