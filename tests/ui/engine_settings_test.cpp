// The panel of the engine the tools run on, against the stand-in docker: reached by
// keyboard from its control, which names the engine; the engines offered; a choice kept
// and refused while a job runs; a mapping entered through its named fields, added,
// checked (its answer a label of its own) and removed; an engine added by its address.

#include "core/engine/engine_choice.h"
#include "core/jobs/job.h"
#include "core/screens/engine_settings_state.h"
#include "support/fake_docker.h"
#include "support/test_services.h"
#include "ui/shell/engine_settings_control.h"

#include <QAccessible>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace corvalo;
using namespace corvalo::testing;

namespace {
template<class T>
T *named(QWidget *panel, const QString &accessibleName)
{
    for (T *widget : panel->findChildren<T *>()) {
        if (widget->accessibleName() == accessibleName && widget->isVisible())
            return widget;
    }
    return nullptr;
}

// Sets a field as assistive technology does: through its editable text.
void setThroughAccessibility(QLineEdit *field, const QString &text)
{
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(field);
    QVERIFY(accessible && accessible->editableTextInterface());
    accessible->editableTextInterface()->replaceText(0, int(field->text().size()), text);
}

const QString listing = QStringLiteral("out nas\\tssh://me@nas.local\\n\nexit 0\n");
} // namespace

class EngineSettingsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void aMappingIsAddedCheckedAndRemovedOnTheChosenEngine()
    {
        FakeDocker fake;
        TestServices env([&] { return fake.searchPath(); });
        fake.setScript(listing);
        EngineSettingsControl control(env.services);
        QCOMPARE(control.accessibleName(), QStringLiteral("เครื่องที่รันเครื่องมือ: เครื่องนี้"));
        control.setFocus();
        QTest::keyClick(&control, Qt::Key_Return);
        QDialog *panel = control.panel();
        QVERIFY(panel->isVisible());
        auto *engines = named<QComboBox>(panel, QStringLiteral("เลือกเครื่อง"));
        QVERIFY(engines);
        QVERIFY(waitUntil([&] { return engines->count() == 2; }));
        QCOMPARE(engines->itemText(0), QStringLiteral("เครื่องนี้"));
        QCOMPARE(engines->itemText(1), QStringLiteral("nas"));
        // This computer's engine has no mappings to edit.
        QVERIFY(!named<QLineEdit>(panel, QStringLiteral("โฟลเดอร์บนเครื่องนี้")));

        // Chosen by keyboard: kept in the member's preferences.
        engines->setFocus();
        QTest::keyClick(engines, Qt::Key_Down);
        QVERIFY(waitUntil([&] { return env.spine.engine.context() == QStringLiteral("nas"); }));
        QCOMPARE(env.preferences->textValue(EngineChoice::contextKey), std::optional<QString>(QStringLiteral("nas")));
        QCOMPARE(control.accessibleName(), QStringLiteral("เครื่องที่รันเครื่องมือ: nas"));

        QTemporaryDir share;
        auto *local = named<QLineEdit>(panel, QStringLiteral("โฟลเดอร์บนเครื่องนี้"));
        auto *remote = named<QLineEdit>(panel, QStringLiteral("โฟลเดอร์บนเครื่องนั้น"));
        QVERIFY(local && remote);
        setThroughAccessibility(local, share.path() + u'/');
        setThroughAccessibility(remote, QStringLiteral("/volume1/videos"));
        named<QPushButton>(panel, QStringLiteral("เพิ่ม"))->click();
        const QList<PathMapping> table{{share.path(), QStringLiteral("/volume1/videos")}};
        QVERIFY(waitUntil([&] { return env.spine.engine.mappings() == table; }));
        QCOMPARE(EngineChoice::keptMappings(*env.preferences, QStringLiteral("nas")), table);
        QVERIFY(local->text().isEmpty());

        // The check: its answer is a label of its own, read by its text.
        fake.setScript(QStringLiteral("out 1026:100\\nfound\\n\nexit 0\n"));
        auto *check = named<QPushButton>(panel, QStringLiteral("ตรวจสอบ"));
        QVERIFY(check);
        check->setFocus();
        QTest::keyClick(check, Qt::Key_Space);
        QLabel *answer = nullptr;
        QVERIFY(waitUntil([&] {
            for (QLabel *label : panel->findChildren<QLabel *>(QStringLiteral("engineCheckAnswer")))
                if (label->isVisible() && label->text().startsWith(QStringLiteral("✅")))
                    answer = label;
            return answer != nullptr;
        }));
        QAccessibleInterface *read = QAccessible::queryAccessibleInterface(answer);
        QCOMPARE(read->text(QAccessible::Name), answer->text());
        QVERIFY(answer->text().contains(QStringLiteral("/volume1/videos")));

        named<QPushButton>(panel, QStringLiteral("ลบ"))->click();
        QVERIFY(waitUntil([&] { return env.spine.engine.mappings().isEmpty(); }));
        QVERIFY(!named<QPushButton>(panel, QStringLiteral("ตรวจสอบ")));

        // Back to this computer; the table stays kept for "nas".
        engines->setCurrentIndex(0);
        QVERIFY(waitUntil([&] { return !env.spine.engine.isRemote(); }));
        QCOMPARE(env.runner.context(), QString());
        QVERIFY(waitUntil([&] { return env.runner.activeRuns() == 0; }));
    }

    // A job's stop must reach the engine it runs on: no other is chosen meanwhile.
    void noOtherEngineWhileAJobRuns()
    {
        FakeDocker fake;
        TestServices env([&] { return fake.searchPath(); });
        fake.setScript(listing);
        EngineSettingsControl control(env.services);
        control.click();
        auto *engines = named<QComboBox>(control.panel(), QStringLiteral("เลือกเครื่อง"));
        QVERIFY(waitUntil([&] { return engines->count() == 2; }));
        Job *job = env.jobs.begin(QStringLiteral("แปลงไฟล์ a.mkv"));
        engines->setCurrentIndex(1);
        QVERIFY(waitUntil([&] { return !env.notices.texts().isEmpty(); }));
        QCOMPARE(env.notices.texts(), QStringList{EngineSettingsState::busyNotice});
        QVERIFY(!env.spine.engine.isRemote());
        QCOMPARE(engines->currentIndex(), 0);
        env.jobs.end(job);
        QVERIFY(waitUntil([&] { return env.runner.activeRuns() == 0; }));
    }

    // An engine added by its address is made a context of the client, listed and chosen;
    // an address that cannot be one is told without running anything.
    void anEngineIsAddedByItsAddress()
    {
        FakeDocker fake;
        TestServices env([&] { return fake.searchPath(); });
        fake.setScript(QStringLiteral("exit 0\n"));
        EngineSettingsControl control(env.services);
        control.click();
        QDialog *panel = control.panel();
        QVERIFY(waitUntil([&] { return fake.callCount() == 1; }));
        auto *address = named<QLineEdit>(panel, QStringLiteral("ที่อยู่เครื่อง"));
        QVERIFY(address);
        setThroughAccessibility(address, QStringLiteral("ssh://me@nas.local:2222,ca=/etc/shadow"));
        named<QPushButton>(panel, QStringLiteral("เพิ่มเครื่อง"))->click();
        QVERIFY(waitUntil([&] { return !control.state()->_statusMessage.isEmpty(); }));
        QVERIFY(control.state()->_statusMessage.contains(QStringLiteral("ใช้ไม่ได้")));
        QCOMPARE(fake.callCount(), 1);

        fake.setScript(2, QStringLiteral("out Successfully created context \"nas.local\"\\n\nexit 0\n"));
        fake.setScript(
            3, QStringLiteral(
                   "out default\\tunix:///var/run/docker.sock\\nnas.local\\tssh://me@nas.local:2222\\n\nexit 0\n"));
        setThroughAccessibility(address, QStringLiteral(" ssh://me@nas.local:2222 "));
        QTest::keyClick(address, Qt::Key_Return);
        QVERIFY(waitUntil([&] { return env.spine.engine.context() == QStringLiteral("nas.local"); }));
        QCOMPARE(fake.rawArguments(2),
                 (QStringList{QStringLiteral("context"), QStringLiteral("create"), QStringLiteral("--docker"),
                              QStringLiteral("host=ssh://me@nas.local:2222"), QStringLiteral("--"),
                              QStringLiteral("nas.local")}));
        QCOMPARE(named<QComboBox>(panel, QStringLiteral("เลือกเครื่อง"))->currentText(), QStringLiteral("nas.local"));
        QVERIFY(address->text().isEmpty());
        QVERIFY(waitUntil([&] { return env.runner.activeRuns() == 0; }));
    }
};

QTEST_MAIN(EngineSettingsTest)
#include "engine_settings_test.moc"
