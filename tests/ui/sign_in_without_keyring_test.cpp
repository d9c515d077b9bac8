// Sign-in when the platform has no secure credential store: the service says yes, the
// token cannot be kept, and nothing may say that a user is signed in.

#include "core/platform/absent_adapters.h"
#include "core/session/credential_store.h"
#include "ui/screens/login_screen.h"
#include "support/keyring.h"
#include "support/membership_service.h"
#include "support/test_services.h"

#include <QApplication>
#include <QTest>

using namespace corvalo;
using namespace corvalo::testing;

namespace {
// QCoro::waitFor does not carry an exception out: catch it inside.
QCoro::Task<QString> writeFailure(CredentialStore &store)
{
    try {
        co_await store.write(CredentialStore::tokenEntry, QStringLiteral("t"));
    } catch (const Failure &error) {
        co_return error.description();
    }
    co_return QString();
}
} // namespace

class SignInWithoutKeyringTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void theCredentialStoreFailsCleanly()
    {
        KeychainCredentialStore keychain(QStringLiteral("Corvalo test"));
        QVERIFY(!QCoro::waitFor(writeFailure(keychain)).isEmpty());
    }

    void signInFailsAndStoresNothing_data()
    {
        // clang-format off
        QTest::addColumn<bool>("withStore");
        QTest::newRow("no Secret Service") << true;
        QTest::newRow("no credential store registered") << false;
        // clang-format on
    }
    void signInFailsAndStoresNothing()
    {
        QFETCH(bool, withStore);
        const QJsonArray accounts{MembershipService::account(QStringLiteral("member@corvalo.test"),
                                                             QStringLiteral("secret"), 17, QStringLiteral("สมชาย"))};
        MembershipService service({accounts, QString(), 0.0});
        QVERIFY2(service.isRunning(), qPrintable(service.startError()));
        KeychainCredentialStore keychain(QStringLiteral("Corvalo test"));
        TestServices test;
        test.services.settings.membershipHost = service.host();
        test.services.credentials = withStore ? static_cast<CredentialStore *>(&keychain)
                                              : &test.services.absent().credentials;
        LoginScreen screen(test.services, service.tls());
        test.navigator.shown.append(&screen);
        screen.state()->_emailField = QStringLiteral("member@corvalo.test");
        screen.state()->_passwordField = QStringLiteral("secret");
        QCoro::waitFor(screen.state()->_login());

        QCOMPARE(service.requests().size(), 1);
        QCOMPARE(test.notices.shown.size(), 1);
        const QString notice = test.notices.shown.first().text;
        QVERIFY2(notice.startsWith(LoginScreenState::noAnswerText)
                     && notice.size() > LoginScreenState::noAnswerText.size(),
                 qPrintable(notice));
        QVERIFY(!test.notices.shown.first().background);
        QVERIFY(test.navigator.replaced.isEmpty());
        QVERIFY(!screen.state()->_isLoading);
        for (const QString &key :
             {PreferencesStore::isLoggedInKey, PreferencesStore::userIdKey, PreferencesStore::usernameKey})
            QVERIFY2(!test.preferences->textValue(key), qPrintable(key));
    }
};

int main(int argc, char *argv[])
{
    hideSecretService();
    QApplication app(argc, argv);
    SignInWithoutKeyringTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "sign_in_without_keyring_test.moc"
