// Transient notices: four seconds each at the bottom of the window, later ones queued.

#include "ui/platform/window_notices.h"
#include "support/test_services.h"

#include <QLabel>
#include <QTest>

using namespace corvalo;

class NoticesTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void showsEachNoticeForFourSecondsInTurn()
    {
        QWidget window;
        window.resize(800, 600);
        WindowNotices notices(&window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        notices.show(QStringLiteral("กรุณาเลือกไฟล์วิดีโอต้นฉบับก่อน"));
        notices.show(QStringLiteral("รหัสผ่านไม่ถูกต้อง"), Notices::errorRed());
        QCOMPARE(notices.currentText(), QStringLiteral("กรุณาเลือกไฟล์วิดีโอต้นฉบับก่อน"));
        QCOMPARE(notices.pendingCount(), 1);

        auto *bar = window.findChild<QLabel *>(QStringLiteral("notice"));
        QVERIFY(bar->geometry().bottom() > window.height() / 2); // at the bottom of the window
        QVERIFY(!bar->styleSheet().contains(Notices::errorRed().name()));

        QTest::qWait(3500); // a watch window: the first notice stays for its four seconds
        QCOMPARE(notices.currentText(), QStringLiteral("กรุณาเลือกไฟล์วิดีโอต้นฉบับก่อน"));
        QVERIFY(testing::waitUntil([&] { return notices.currentText() == QStringLiteral("รหัสผ่านไม่ถูกต้อง"); }, 1500));
        QVERIFY(bar->styleSheet().contains(Notices::errorRed().name()));
        QVERIFY(testing::waitUntil([&] { return notices.currentText().isEmpty(); }, 4500));
        QCOMPARE(notices.pendingCount(), 0);
    }
};

QTEST_MAIN(NoticesTest)
#include "notices_test.moc"
