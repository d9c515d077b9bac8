// The window as an assistive technology meets it: every control named, reached by Tab,
// every field taking and giving its text through the accessibility interface, the
// rail's destinations chosen however they are activated, and notices read out.

#include "core/job_screen_state.h"
#include "core/log/live_log.h"
#include "core/log_screen_state.h"
#include "ui/elided_text_label.h"
#include "ui/log/log_view.h"
#include "ui/platform/window_notices.h"
#include "ui/shell/main_layout.h"
#include "support/test_services.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleValueInterface>
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

using namespace corvalo;
using namespace corvalo::testing;

namespace {

QString accessibleName(QWidget *widget)
{
    QAccessibleInterface *interface = QAccessible::queryAccessibleInterface(widget);
    return interface ? interface->text(QAccessible::Name).trimmed() : QString();
}

// The controls a keyboard user can reach: shown, enabled or not, taking Tab focus.
QList<QWidget *> tabControls(QWidget *root)
{
    QList<QWidget *> controls;
    for (QWidget *widget : root->findChildren<QWidget *>())
        if (widget->isVisibleTo(root) && (widget->focusPolicy() & Qt::TabFocus) && !widget->focusProxy())
            controls.append(widget);
    return controls;
}

// One row per destination of the rail.
void addDestinationRows()
{
    QTest::addColumn<int>("destination");
    for (int i = 0; i < destinationCount; ++i)
        QTest::newRow(qPrintable(QString::number(i))) << i;
}

// Shows the main window at a usual size with `destination` chosen on its rail, and
// returns that screen; null when the window was never exposed.
QWidget *showDestination(MainLayout &main, int destination)
{
    main.resize(1200, 800);
    main.show();
    if (!QTest::qWaitForWindowExposed(&main))
        return nullptr;
    main.state()->_selectDestination(destination);
    return main.currentScreen();
}

QString describe(QWidget *widget)
{
    return QStringLiteral("%1 (%2)").arg(widget->objectName(), QString::fromLatin1(widget->metaObject()->className()));
}

} // namespace

class AccessibilityTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void everyControlOfEveryScreenIsNamedAndReachedByTab_data() { addDestinationRows(); }
    void everyControlOfEveryScreenIsNamedAndReachedByTab()
    {
        QFETCH(int, destination);
        TestServices test;
        MainLayout main(test.services);
        QWidget *screen = showDestination(main, destination);
        QVERIFY(screen);
        QVERIFY(QTest::qWaitFor([&] { return screen->isVisible(); }));
        // As after a job that ended well: the button that shows its output is there too.
        auto *state = screen->findChild<JobScreenState *>();
        QVERIFY(state);
        state->update([&] { state->_revealPath = QStringLiteral("/tmp/output.mp4"); });
        QVERIFY(screen->findChild<QWidget *>(QStringLiteral("revealButton"))->isVisibleTo(screen));

        const QList<QWidget *> controls = tabControls(&main);
        QVERIFY2(controls.size() > 9, qPrintable(QString::number(controls.size())));
        for (QWidget *control : controls)
            QVERIFY2(!accessibleName(control).isEmpty(),
                     qPrintable(describe(control) + QStringLiteral(" has no name")));
        // A button that takes no focus is still announced as one: a field's icon is none.
        for (QAbstractButton *button : main.findChildren<QAbstractButton *>())
            if (button->isVisibleTo(&main))
                QVERIFY2(!accessibleName(button).isEmpty(),
                         qPrintable(describe(button) + QStringLiteral(" has no name")));

        // Tab from the first destination visits every control once before it comes back.
        QList<QWidget *> visited;
        QWidget *first = main.findChild<QToolButton *>(QStringLiteral("destination0"));
        first->setFocus(Qt::TabFocusReason);
        for (QWidget *focused = first; visited.size() <= controls.size() + 1;) {
            visited.append(focused);
            focused = focused->nextInFocusChain();
            while (focused != first && !controls.contains(focused))
                focused = focused->nextInFocusChain();
            if (focused == first)
                break;
        }
        for (QWidget *control : controls)
            QVERIFY2(visited.count(control) == 1,
                     qPrintable(describe(control) + QStringLiteral(" is not reached once")));

        // Within the screen the chain reads from top to bottom: no control comes after
        // one that stands wholly below it in the same column.
        QList<QWidget *> onScreen;
        for (QWidget *control : visited)
            if (screen->isAncestorOf(control))
                onScreen.append(control);
        for (qsizetype i = 1; i < onScreen.size(); ++i) {
            const QRect before(onScreen[i - 1]->mapTo(screen, QPoint()), onScreen[i - 1]->size());
            const QRect after(onScreen[i]->mapTo(screen, QPoint()), onScreen[i]->size());
            const bool sameColumn = before.left() < after.right() && after.left() < before.right();
            QVERIFY2(!(sameColumn && after.bottom() < before.top()),
                     qPrintable(describe(onScreen[i]) + QStringLiteral(" comes after ") + describe(onScreen[i - 1])));
        }
    }

    // Screen readers, dictation and automation set a field's text through the interface,
    // not by keys (the field emits textChanged alone), and toggle a check box without a
    // click: the screen's next redraw must still show what was set, as its state took it.
    void everyFieldOfEveryScreenKeepsWhatIsSetThroughTheInterface_data() { addDestinationRows(); }
    void everyFieldOfEveryScreenKeepsWhatIsSetThroughTheInterface()
    {
        QFETCH(int, destination);
        TestServices test;
        MainLayout main(test.services);
        QWidget *screen = showDestination(main, destination);
        QVERIFY(screen);
        auto *state = screen->findChild<JobScreenState *>();
        QVERIFY(state);
        const auto redraw = [&] { state->update([] {}); };

        QList<QWidget *> fields;
        for (QLineEdit *line : screen->findChildren<QLineEdit *>())
            if (line->isVisibleTo(screen) && !line->isReadOnly() && !qobject_cast<QAbstractSpinBox *>(line->parent()))
                fields.append(line);
        for (QPlainTextEdit *text : screen->findChildren<QPlainTextEdit *>())
            if (text->isVisibleTo(screen) && !text->isReadOnly())
                fields.append(text);
        for (QWidget *field : fields) {
            QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(field);
            QAccessibleEditableTextInterface *editable = accessible->editableTextInterface();
            QAccessibleTextInterface *text = accessible->textInterface();
            QVERIFY2(editable && text, qPrintable(describe(field)));
            const auto shows = [&](const QString &expected) {
                const QString read = text->text(0, text->characterCount());
                return read == expected && accessible->text(QAccessible::Value) == expected;
            };
            const QString what = describe(field);

            editable->replaceText(0, text->characterCount(), QStringLiteral("ทดสอบ 12"));
            redraw();
            QVERIFY2(shows(QStringLiteral("ทดสอบ 12")), qPrintable(what + QStringLiteral(": replaced")));
            editable->insertText(text->characterCount(), QStringLiteral("3"));
            redraw();
            QVERIFY2(shows(QStringLiteral("ทดสอบ 123")), qPrintable(what + QStringLiteral(": inserted")));
            editable->deleteText(0, 6);
            redraw();
            QVERIFY2(shows(QStringLiteral("123")), qPrintable(what + QStringLiteral(": deleted")));
            accessible->setText(QAccessible::Value, QStringLiteral("45"));
            redraw();
            QVERIFY2(shows(QStringLiteral("45")), qPrintable(what + QStringLiteral(": set")));
        }
        for (QCheckBox *box : screen->findChildren<QCheckBox *>()) {
            if (!box->isVisibleTo(screen) || !box->isEnabled())
                continue;
            QAccessibleActionInterface *actions = QAccessible::queryAccessibleInterface(box)->actionInterface();
            QVERIFY2(actions, qPrintable(describe(box)));
            const bool before = box->isChecked();
            actions->doAction(QAccessibleActionInterface::toggleAction());
            redraw();
            QVERIFY2(box->isChecked() != before, qPrintable(describe(box) + QStringLiteral(": toggled")));
        }
        // A number is set through the value interface, as a screen reader's slider keys do.
        for (QSpinBox *spin : screen->findChildren<QSpinBox *>()) {
            if (!spin->isVisibleTo(screen) || !spin->isEnabled())
                continue;
            QAccessibleValueInterface *value = QAccessible::queryAccessibleInterface(spin)->valueInterface();
            QVERIFY2(value, qPrintable(describe(spin)));
            const int wanted = spin->value() == spin->maximum() ? spin->minimum() : spin->maximum();
            value->setCurrentValue(wanted);
            redraw();
            QVERIFY2(spin->value() == wanted && value->currentValue().toInt() == wanted,
                     qPrintable(describe(spin) + QStringLiteral(": set")));
        }
    }

    // What a screen shows is read as it shows: a label by its text (not a name that stands
    // for it), the log by its lines, a progress line as its latest state.
    void everyTextOfEveryScreenIsReadAsShown_data() { addDestinationRows(); }
    void everyTextOfEveryScreenIsReadAsShown()
    {
        QFETCH(int, destination);
        TestServices test;
        MainLayout main(test.services);
        QWidget *screen = showDestination(main, destination);
        QVERIFY(screen);
        if (auto *state = screen->findChild<LogScreenState *>()) {
            state->update([&] {
                state->_logs->append(QStringLiteral("🚀 เริ่ม"));
                state->_logs->append(QStringLiteral("frame=1\rframe=2"));
            });
            QAccessibleInterface *log = QAccessible::queryAccessibleInterface(screen->findChild<LogView *>());
            QAccessibleTextInterface *lines = log->textInterface();
            QVERIFY(lines);
            const QString shown = QStringLiteral("🚀 เริ่ม\nframe=2");
            QCOMPARE(lines->text(0, lines->characterCount()), shown);
            QCOMPARE(log->text(QAccessible::Value), shown);
            QVERIFY(log->state().readOnly);
        }
        for (QLabel *label : main.findChildren<QLabel *>()) {
            if (!label->isVisibleTo(&main) || label->text().isEmpty())
                continue;
            auto *elided = dynamic_cast<ElidedTextLabel *>(label);
            QCOMPARE(accessibleName(label), (elided ? elided->fullText() : label->text()).trimmed());
        }
    }

    void everyWayOfActivatingADestinationShowsItsScreen_data()
    {
        // clang-format off
        QTest::addColumn<QString>("how");
        for (const char *how : {"click", "space", "enter", "return", "assistive actions"})
            QTest::newRow(how) << QString::fromLatin1(how);
        // clang-format on
    }
    void everyWayOfActivatingADestinationShowsItsScreen()
    {
        QFETCH(QString, how);
        TestServices test;
        MainLayout main(test.services);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        for (int index : {3, 1, 5}) {
            QPointer<QWidget> before = main.currentScreen();
            auto *button = main.findChild<QToolButton *>(QStringLiteral("destination%1").arg(index));
            if (how == u"click") {
                QTest::mouseClick(button, Qt::LeftButton);
            } else if (how == u"assistive actions") {
                QAccessibleActionInterface *actions = QAccessible::queryAccessibleInterface(button)->actionInterface();
                QVERIFY(actions);
                QVERIFY(!actions->actionNames().isEmpty());
                // Whatever the technology offers (press, toggle) chooses the destination.
                actions->doAction(actions->actionNames().first());
            } else {
                button->setFocus(Qt::TabFocusReason);
                const Qt::Key key = how == u"space" ? Qt::Key_Space : how == u"enter" ? Qt::Key_Enter : Qt::Key_Return;
                QTest::keyClick(button, key);
            }
            QCOMPARE(main.state()->_selectedIndex, index);
            QVERIFY(button->isChecked());
            QVERIFY(main.currentScreen() && main.currentScreen() != before);
        }
    }

    void noticesAreReadOutWithTheirText()
    {
        // The bar's name is the notice itself (an Alert event goes out as it shows, for
        // the technologies that listen); one after another, each is read as it shows.
        QWidget window;
        window.resize(800, 600);
        window.show();
        WindowNotices notices(&window);
        const QStringList texts{QStringLiteral("❌ ออกจากระบบไม่สำเร็จ: the preferences file cannot be written"),
                                QStringLiteral("กรุณาเลือกไฟล์วิดีโอต้นฉบับก่อน")};
        // The bar is made for the first notice.
        QVERIFY(!window.findChild<QLabel *>(QStringLiteral("notice")));
        notices.show(texts[0]);
        notices.show(texts[1]);
        auto *bar = window.findChild<QLabel *>(QStringLiteral("notice"));
        QVERIFY(bar);
        QVERIFY(bar->isVisible());
        QCOMPARE(accessibleName(bar), texts[0]);
        QVERIFY(QTest::qWaitFor([&] { return accessibleName(bar) == texts[1]; }, 6000));
        QCOMPARE(QAccessible::queryAccessibleInterface(bar)->role(), QAccessible::StaticText);
    }
};

QTEST_MAIN(AccessibilityTest)
#include "accessibility_test.moc"
