// The main window: the rail, the user's name, and the rule that only the selected tool
// screen exists; the sign-in gate's choice.

#include "ui/screens/login_screen.h"
#include "ui/shell/auth_gate.h"
#include "ui/shell/main_layout.h"
#include "ui/shell/resume_offer.h"
#include "support/test_services.h"

#include <QApplication>
#include <QButtonGroup>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace corvalo;
using namespace corvalo::testing;

// Each slot builds its own TestServices first and then the widget that uses it, so the widget is
// destroyed before the services it refers to. Stored preferences are written to completion before
// the widget is constructed; what the widget then reads arrives later, so the tests check the
// initial state at once and wait for the rest. Widgets are found by object name, which makes those
// names part of what is tested.
class MainLayoutTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void railShowsEveryDestinationWithItsLabel()
    {
        TestServices test;
        MainLayout main(test.services);
        // The six tools in their fixed order, then the media report.
        const QStringList labels{QStringLiteral("YTD Proxy"), QStringLiteral("Thumbnails"), QStringLiteral("mktorrent"),
                                 QStringLiteral("Poster"),    QStringLiteral("Auto Batch"), QStringLiteral("Converter"),
                                 QStringLiteral("MediaInfo")};
        // Indexes start at 0, so seven labels end at destination6; finding destination7 would mean
        // the rail has an entry this list doesn't know.
        QVERIFY(!main.findChild<QToolButton *>(QStringLiteral("destination%1").arg(labels.size())));
        for (int i = 0; i < labels.size(); ++i) {
            auto *button = main.findChild<QToolButton *>(QStringLiteral("destination%1").arg(i));
            QVERIFY(button);
            QCOMPARE(button->text(), labels[i]);
            QCOMPARE(button->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
            QVERIFY(!button->icon().isNull());
            // Only index 0 starts checked, in agreement with _selectedIndex below.
            QCOMPARE(button->isChecked(), i == 0);
        }
        auto *logout = main.findChild<QToolButton *>(QStringLiteral("logoutButton"));
        QCOMPARE(logout->text(), QStringLiteral("ออกระบบ"));
        QVERIFY(!logout->icon().isNull());
        QCOMPARE(main.state()->_selectedIndex, 0);
    }

    void nameIsUserUntilTheStoreAnswers_data()
    {
        // clang-format off
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("stored name") << QStringLiteral("สมชาย ใจดี") << QStringLiteral("สมชาย ใจดี");
        // An empty value means nothing is written, so this row covers the absent key.
        QTest::newRow("none stored") << QString() << QStringLiteral("Guest");
        // clang-format on
    }
    // The label goes through two states: a placeholder set during construction, then the stored
    // name or the fallback once the read is done.
    void nameIsUserUntilTheStoreAnswers()
    {
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        TestServices test;
        if (!stored.isEmpty())
            QCoro::waitFor(test.preferences->setText(PreferencesStore::usernameKey, stored));
        MainLayout main(test.services);
        auto *name = main.findChild<QLabel *>(QStringLiteral("userName"));
        // Must directly follow construction: a wait before this line could let the answer replace
        // the placeholder.
        QCOMPARE(name->text(), QStringLiteral("User"));
        // Neither expected name is "User", so the wait can't succeed on the placeholder.
        QVERIFY(waitUntil([&] { return name->text() == shown; }));
        QCOMPARE(main.state()->_userName, shown);
        QVERIFY(name->font().bold());
    }

    // Follows one screen through three clicks: same destination, another, and back. The QPointer
    // turns null when its widget is deleted, which shows that the old screen is really gone and
    // not just hidden.
    void onlyTheSelectedScreenExists()
    {
        TestServices test;
        MainLayout main(test.services);
        QPointer<QWidget> first = main.currentScreen();
        QVERIFY(first);
        // The mark tells the first screen from a later one even if the new widget lands at the
        // same address.
        first->setObjectName(QStringLiteral("marked"));

        // Choosing the selected destination keeps its screen.
        QTest::mouseClick(main.findChild<QToolButton *>(QStringLiteral("destination0")), Qt::LeftButton);
        // Runs any pending deleteLater now. Had the click replaced the screen, first would be null
        // here and the comparison would fail.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(main.currentScreen(), first.data());

        // Another destination: the old screen goes, the new one is made.
        QTest::mouseClick(main.findChild<QToolButton *>(QStringLiteral("destination5")), Qt::LeftButton);
        QCOMPARE(main.state()->_selectedIndex, 5);
        QVERIFY(main.findChild<QToolButton *>(QStringLiteral("destination5"))->isChecked());
        QVERIFY(!main.findChild<QToolButton *>(QStringLiteral("destination0"))->isChecked());
        // A screen released with deleteLater lives on until this event is delivered, so the null
        // check has to come after it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(first.isNull());
        QVERIFY(main.currentScreen());

        // Back again: made afresh, not the old one.
        QTest::mouseClick(main.findChild<QToolButton *>(QStringLiteral("destination0")), Qt::LeftButton);
        QVERIFY(main.currentScreen());
        QVERIFY(main.currentScreen()->objectName() != QStringLiteral("marked"));
        // Without this, the screen just left could still be counted among the children below.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The screen, and the offer of unfinished work (hidden while there is none).
        const QList<QWidget *> children = main.findChild<QWidget *>(QStringLiteral("toolScreenArea"))
                                              ->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
        QCOMPARE(children.size(), 2);
        QVERIFY(children.contains(main.currentScreen()));
        QVERIFY(children.contains(main.resumeOffer()));
        QVERIFY(!main.resumeOffer()->isVisible());
    }

    void gateShowsWhatTheFlagSays_data()
    {
        // clang-format off
        QTest::addColumn<int>("flag"); // -1 missing, 0 false, 1 true
        // The expected outcome: true for MainLayout, false for LoginScreen.
        QTest::addColumn<bool>("main");
        QTest::newRow("missing") << -1 << false;
        QTest::newRow("false") << 0 << false;
        QTest::newRow("true") << 1 << true;
        // clang-format on
    }
    // An absent flag must lead to the same screen as a stored false. The gate starts out checking
    // with nothing chosen, and settles once its read is done.
    void gateShowsWhatTheFlagSays()
    {
        QFETCH(int, flag);
        QFETCH(bool, main);
        TestServices test;
        // The -1 row skips the write, leaving the key absent.
        if (flag >= 0)
            QCoro::waitFor(test.preferences->setBool(PreferencesStore::isLoggedInKey, flag == 1));
        AuthGate gate(test.services);
        QVERIFY(gate.state()->_isChecking);
        QVERIFY(!gate.chosen());
        QVERIFY(waitUntil([&] { return gate.chosen() != nullptr; }));
        QCOMPARE(gate.state()->_isLoggedIn, main);
        // Both casts are checked, so a widget of some third type fails in either case.
        QCOMPARE(qobject_cast<MainLayout *>(gate.chosen()) != nullptr, main);
        QCOMPARE(qobject_cast<LoginScreen *>(gate.chosen()) != nullptr, !main);

        // The gate reads the flag once.
        QWidget *chosen = gate.chosen();
        // Stores the opposite of the outcome just seen, so a second read would call for the other
        // screen; in the "true" row this writes false.
        QCoro::waitFor(test.preferences->setBool(PreferencesStore::isLoggedInKey, !main));
        QTest::qWait(50); // a watch window: nothing reads the changed flag
        QCOMPARE(gate.chosen(), chosen);
    }

    // The host is set before the screen is built, and the subtitle must contain it.
    void loginScreenLooksAsItShould()
    {
        TestServices test;
        test.services.settings.membershipHost = QStringLiteral("members.example");
        LoginScreen screen(test.services);
        QCOMPARE(screen.findChild<QLabel *>(QStringLiteral("loginTitle"))->text(), QStringLiteral("เข้าสู่ระบบ Corvalo"));
        QCOMPARE(screen.findChild<QLabel *>(QStringLiteral("loginSubtitle"))->text(),
                 QStringLiteral("ใช้บัญชีเดียวกับ Pelmora (members.example)"));
        auto *password = screen.findChild<QLineEdit *>(QStringLiteral("passwordField"));
        QCOMPARE(password->echoMode(), QLineEdit::Password);
        // Each field is named by its caption.
        const QList<QLabel *> labels = screen.findChildren<QLabel *>();
        QStringList captions;
        for (QLabel *label : labels) {
            // A buddy is the field a label belongs to, so this picks out the captions and passes
            // over the title and subtitle.
            if (label->buddy())
                captions.append(label->text());
        }
        // Compares the order too: email before password.
        QCOMPARE(captions, (QStringList{QStringLiteral("อีเมล (Email)"), QStringLiteral("รหัสผ่าน (Password)")}));
        QCOMPARE(screen.findChild<QPushButton *>(QStringLiteral("loginButton"))->text(), QStringLiteral("เข้าสู่ระบบ"));
    }
};

QTEST_MAIN(MainLayoutTest)
#include "main_layout_test.moc"
