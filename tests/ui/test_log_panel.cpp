// The log panel mirrors its log, colours lines by the screen's rule and scrolls to the
// end only while it is shown.

#include "tools/live_log.h"
#include "tools/log_panel.h"
#include "tools/log_view.h"
#include "tools/scroll_controller.h"
#include "support/test_services.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>

using namespace corvalo;


class LogPanelTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void followsTheLogAndFindsItsEnd()
    {
        LiveLog log;
        ScrollController scroll;
        LogPanel panel(&log, &scroll, QStringLiteral("Live Terminal Log:"), LogPanel::uniform(LogPanel::green()));
        panel.resize(500, 300);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        LogView *view = panel.view();
        for (int i = 0; i < 5000; ++i)
            log.append(i % 7 == 0 ? QStringLiteral("❌ Error: two\nlines %1 and a tail long enough to wrap at least once "
                                                   "in a panel of this width, yes").arg(i)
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

    void coloursLinesByOutcome_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("success") << "✅ เสร็จสิ้นเรื่อง: A" << LogPanel::green();
        QTest::newRow("failure") << "❌ เกิดข้อผิดพลาดกับเรื่อง A" << LogPanel::red();
        QTest::newRow("both: success wins") << "✅ ❌" << LogPanel::green();
        QTest::newRow("other") << "-----------------------------------------" << LogPanel::lightPurple();
    }
    void coloursLinesByOutcome()
    {
        QFETCH(QString, line);
        QFETCH(QColor, colour);
        QCOMPARE(LogPanel::byOutcome()(line), colour);

        LiveLog log;
        LogPanel panel(&log, nullptr, QStringLiteral("Live Status Log:"), LogPanel::byOutcome());
        log.append(QStringLiteral("first"));
        log.append(line);
        QCOMPARE(panel.view()->lineColour(1), colour);
    }

    void scrollsToTheEndOnlyWhileShown()
    {
        LiveLog log;
        ScrollController scroll;
        auto *panel = new LogPanel(&log, &scroll, QStringLiteral("Live Terminal Log:"), LogPanel::uniform(LogPanel::green()));
        panel->resize(400, 200);
        for (int i = 0; i < 500; ++i)
            log.append(QStringLiteral("line %1 with enough words to wrap in a narrow panel, again and again").arg(i));
        QScrollBar *bar = panel->view()->verticalScrollBar();

        // Not shown: the request does nothing.
        scroll.scrollToBottom();
        QTest::qWait(300);
        QCOMPARE(bar->value(), 0);

        panel->show();
        QVERIFY(QTest::qWaitForWindowExposed(panel));
        scroll.scrollToBottom();
        QVERIFY(testing::waitUntil([&] { return bar->maximum() > 0 && bar->value() == bar->maximum(); }, 3000));

        // Gone: the request neither scrolls nor crashes.
        delete panel;
        QVERIFY(!scroll.isAttached());
        scroll.scrollToBottom();
        QTest::qWait(50);
    }
};

QTEST_MAIN(LogPanelTest)
#include "test_log_panel.moc"
