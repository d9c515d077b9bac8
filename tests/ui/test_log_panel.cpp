// The log panel mirrors its log, colours lines by the screen's rule and scrolls to the
// end only while it is shown.

#include "tools/live_log.h"
#include "tools/log_panel.h"
#include "tools/scroll_controller.h"
#include "support/test_services.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>

using namespace corvalo;

namespace {
QStringList documentLines(LogPanel &panel)
{
    panel.flush();
    QStringList lines;
    for (QTextBlock block = panel.view()->document()->firstBlock(); block.isValid(); block = block.next())
        lines.append(block.text());
    if (lines == QStringList{QString()})
        lines.clear();
    return lines;
}
} // namespace

class LogPanelTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void mirrorsTheLog()
    {
        LiveLog log;
        ScrollController scroll;
        LogPanel panel(&log, &scroll, QStringLiteral("Live Terminal Log:"), LogPanel::uniform(LogPanel::green()));
        log.append(QStringLiteral("🚀 start"));
        log.append(QStringLiteral("❌ Error: two\nlines\n"));
        log.append(QStringLiteral("frame=1"));
        QCOMPARE(documentLines(panel).size(), 3); // a line with breaks stays one entry
        log.removeLast();
        log.append(QStringLiteral("frame=2"));
        log.removeLast();
        log.removeLast();
        log.append(QStringLiteral("size=3"));
        QCOMPARE(documentLines(panel), (QStringList{QStringLiteral("🚀 start"), QStringLiteral("size=3")}));
        log.clear();
        QCOMPARE(documentLines(panel), QStringList{});
        log.append(QStringLiteral("again"));
        QCOMPARE(documentLines(panel), QStringList{QStringLiteral("again")});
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
        panel.flush();
        const QTextBlock block = panel.view()->document()->lastBlock();
        QCOMPARE(block.begin().fragment().charFormat().foreground().color(), colour);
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
