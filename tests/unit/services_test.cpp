// A fresh set of services has a stand-in for every adapter: no caller checks for null,
// and a missing store fails the way the missing service would.
#include "core/failure.h"
#include "core/platform/absent_adapters.h"
#include "core/services.h"
#include "support/test_services.h"

#include <QTest>

using namespace corvalo;
using namespace corvalo::testing;
using namespace Qt::StringLiterals;

class ServicesTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void everyAdapterHasAStandIn()
    {
        Services services;
        QVERIFY(services.preferences && services.credentials && services.panels && services.notices && services.urls
                && services.runner && services.navigator);
        QVERIFY(!services.urls->canOpen(QUrl(u"https://example.org"_s)));
        QVERIFY(!services.navigator->isShown(services.runner));
        QCOMPARE(await(services.panels->openFile(std::nullopt, std::nullopt)), std::nullopt);
        QCOMPARE(await(services.panels->openFiles(std::nullopt, std::nullopt)), QStringList());
        QCOMPARE(await(services.panels->chooseFolder(std::nullopt)), std::nullopt);
        services.notices->show(u"nowhere"_s);
    }

    void missingStoresHoldNothingAndRefuseWrites()
    {
        Services services;
        PreferencesStore &preferences = *services.preferences;
        QVERIFY(!preferences.isAvailable());
        QCOMPARE(preferences.textValue(PreferencesStore::usernameKey), std::nullopt);
        QCOMPARE(preferences.boolValue(PreferencesStore::isLoggedInKey), std::nullopt);
        try {
            await(preferences.setText(PreferencesStore::usernameKey, u"Ann"_s));
            QFAIL("a write to the missing preferences store succeeded");
        } catch (const Failure &failure) {
            QCOMPARE(failure.description(), u"the preferences store is not available"_s);
        }
        await(preferences.clear()); // nothing to clear

        CredentialStore &credentials = *services.credentials;
        QCOMPARE(await(credentials.read(CredentialStore::tokenEntry)), std::nullopt);
        await(credentials.remove(CredentialStore::tokenEntry));
        try {
            await(credentials.write(CredentialStore::tokenEntry, u"secret"_s));
            QFAIL("a write to the missing credential store succeeded");
        } catch (const Failure &failure) {
            QCOMPARE(failure.description(), u"the secure credential store is not available"_s);
        }
    }
};

QTEST_GUILESS_MAIN(ServicesTest)
#include "services_test.moc"
