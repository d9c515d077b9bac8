// The log panel mirrors its log, colours lines by the screen's rule and scrolls to the
// end only while it is shown.

#include "ui/theme.h"
#include "core/log/live_log.h"
#include "ui/log/log_panel.h"
#include "ui/log/log_view.h"
#include "core/log_screen_state.h"
#include "support/test_services.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>

using namespace corvalo;

using namespace Qt::StringLiterals;

namespace {

// Counts the paint events a widget receives.
struct PaintCounter : QObject
{
    explicit PaintCounter(QWidget *widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject *, QEvent *event) override
    {
        count += event->type() == QEvent::Paint;
        return false;
    }
    int count = 0;
};

} // namespace

class LogPanelTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // The application's style and fonts: emoji lines are taller than the estimate.
        theme::apply(*qApp);
    }

    void followsTheLogAndFindsItsEnd()
    {
        LiveLog log;
        LogPanel panel(&log, QStringLiteral("Live Terminal Log:"), LogPanel::uniform(LogPanel::green()));
        panel.resize(500, 300);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        LogView *view = panel.view();
        for (int i = 0; i < 5000; ++i)
            log.append(i % 7 == 0
                           ? QStringLiteral("❌ Error: two\nlines %1 and a tail long enough to wrap at least once "
                                            "in a panel of this width, yes")
                                 .arg(i)
                           : QStringLiteral("frame=%1").arg(i));
        QCOMPARE(view->lineCount(), 5000);
        log.removeLast();
        log.removeLast();
        log.append(QStringLiteral("size=last"));
        QCOMPARE(view->lineCount(), 4999);

        QScrollBar *bar = view->verticalScrollBar();
        view->updateScrollRange();
        bar->setValue(bar->maximum());
        view->viewport()->repaint(); // lays out the lines in view, exact heights
        bar->setValue(bar->maximum());
        QCOMPARE(view->lastVisibleLine(), 4998);
        bar->setValue(0);
        QCOMPARE(view->firstVisibleLine(), 0);
        bar->setValue(bar->maximum() / 2);
        const qsizetype middle = view->firstVisibleLine();
        QVERIFY2(middle > 1500 && middle < 3500, qPrintable(QString::number(middle)));

        log.clear();
        QCOMPARE(view->lineCount(), 0);
        view->updateScrollRange();
        QCOMPARE(bar->maximum(), 0);
        log.append(QStringLiteral("again"));
        QCOMPARE(view->lineCount(), 1);
        QCOMPARE(view->text(), QStringLiteral("again"));
    }

    void layoutSettlesAtEveryHeight_data()
    {
        // clang-format off
        QTest::addColumn<int>("width");
        QTest::addColumn<QStringList>("lines");
        // A finished download of two addresses, as the downloader leaves its log.
        QStringList download{u"🚀 พบลิงก์ทั้งหมด 2 รายการ กำลังเริ่มคิวดาวน์โหลด..."_s};
        for (int k = 1; k <= 2; ++k)
            download << u"⏳ [%1/2] กำลังดึงข้อมูล: http://127.0.0.1:8000/clip-%1.mp4"_s.arg(k)
                     << u"[generic] Extracting URL: http://127.0.0.1:8000/clip-%1.mp4"_s.arg(k)
                     << u"[download] Destination: clip-%1.mp4"_s.arg(k)
                     << u"[download] 100% of  204.67KiB in 00:00:00 at 61.12MiB/s"_s
                     << u"✅ คิวที่ %1 เสร็จสมบูรณ์!"_s.arg(k);
        download << u"-----------------------------------------"_s << u"🎉 ดาวน์โหลดทั้งหมดเสร็จสิ้น!"_s;
        QStringList wrapping;
        for (int i = 0; i < 12; ++i)
            wrapping << (i % 2 ? u"frame=%1 fps=0.0 q=-1.0 size=N/A time=00:00:0%1.00 bitrate=N/A speed=   0x"_s.arg(i)
                               : u"❌ Error: ไม่พบไฟล์ %1 — a long description that wraps in a narrow panel"_s.arg(i));
        QTest::newRow("download, wide") << 620 << download;
        QTest::newRow("download, narrow") << 340 << download;
        QTest::newRow("wrapping lines") << 420 << wrapping;
        // Words so long that each row holds one: more rows than the letters suggest.
        QStringList words;
        for (int i = 0; i < 12; ++i)
            words << (u"%1 "_s.arg(i) + QString(26, QChar(u'a' + i)) + u' ' + QString(26, u'x') + u' ' + QString(26, u'y'));
        QTest::newRow("long words") << 420 << words;
        // clang-format on
    }
    void layoutSettlesAtEveryHeight()
    {
        // Whatever the panel's height, the view reaches one layout and then rests: no
        // scroll bar that comes and goes, no paint while nothing changes.
        QFETCH(int, width);
        QFETCH(QStringList, lines);
        LiveLog log;
        LogPanel panel(&log, u"Live Terminal Log:"_s, LogPanel::uniform(LogPanel::green()));
        panel.resize(width, 500);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        LogView *view = panel.view();
        PaintCounter paints(view->viewport());
        for (const QString &line : lines)
            log.append(line);
        QVERIFY(testing::waitUntil([&] { return paints.count > 0; })); // new lines are drawn at the next frame

        int barShownAt = -1; // the tallest height at which the scroll bar shows
        for (int height = 120; height <= 720; height += 6) {
            panel.resize(width, height);
            QTest::qWait(30); // the resize drawn, then a watch window: no paint while nothing changes
            paints.count = 0;
            QTest::qWait(60);
            QVERIFY2(paints.count == 0, qPrintable(u"still painting at height %1"_s.arg(height)));
            if (view->verticalScrollBar()->isVisible())
                barShownAt = height;
        }
        QVERIFY(barShownAt > 120 && barShownAt < 720);
        // Around the height where the bar comes and goes: a whole second of rest.
        for (int height = barShownAt - 2; height <= barShownAt + 4; height += 2) {
            panel.resize(width, height);
            QTest::qWait(50); // the resize drawn, then a watch window of a second
            paints.count = 0;
            QTest::qWait(1000);
            QVERIFY2(paints.count == 0,
                     qPrintable(u"%1 paints in a second at height %2"_s.arg(paints.count).arg(height)));
        }
    }

    void coloursLinesByOutcome_data()
    {
        // clang-format off
        QTest::addColumn<QString>("line");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("success") << "✅ เสร็จสิ้นเรื่อง: A" << LogPanel::green();
        QTest::newRow("failure") << "❌ เกิดข้อผิดพลาดกับเรื่อง A" << LogPanel::red();
        QTest::newRow("both: success wins") << "✅ ❌" << LogPanel::green();
        QTest::newRow("other") << "-----------------------------------------" << LogPanel::lightPurple();
        // clang-format on
    }
    void coloursLinesByOutcome()
    {
        QFETCH(QString, line);
        QFETCH(QColor, colour);
        QCOMPARE(LogPanel::byOutcome()(line), colour);

        LiveLog log;
        LogPanel panel(&log, QStringLiteral("Live Status Log:"), LogPanel::byOutcome());
        log.append(QStringLiteral("first"));
        log.append(line);
        QCOMPARE(panel.view()->lineColour(1), colour);
    }

    void scrollsToTheEndOnlyWhileShown()
    {
        LogScreenState state;
        LiveLog &log = *state._logs;
        auto *panel = new LogPanel(&state, QStringLiteral("Live Terminal Log:"), LogPanel::uniform(LogPanel::green()));
        panel->resize(400, 200);
        for (int i = 0; i < 500; ++i)
            log.append(QStringLiteral("line %1 with enough words to wrap in a narrow panel, again and again").arg(i));
        QScrollBar *bar = panel->view()->verticalScrollBar();

        // Not shown: the request does nothing.
        state._scrollToBottom();
        QTest::qWait(300); // a watch window: no scroll comes
        QCOMPARE(bar->value(), 0);

        panel->show();
        QVERIFY(QTest::qWaitForWindowExposed(panel));
        state._scrollToBottom();
        QVERIFY(testing::waitUntil([&] { return bar->maximum() > 0 && bar->value() == bar->maximum(); }, 3000));

        // Gone: the request neither scrolls nor crashes.
        delete panel;
        state._scrollToBottom();
        QTest::qWait(50); // a watch window: the request's zero timer finds no panel
    }
};

QTEST_MAIN(LogPanelTest)
#include "log_panel_test.moc"
