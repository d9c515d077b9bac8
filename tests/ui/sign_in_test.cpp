// Sign-in, restart and sign-out against the development membership service over real
// HTTPS on 127.0.0.1 and a real Secret Service of the test's own (tests/support/with-keyring).

#include "ui/shell/corvalo_app.h"
#include "ui/shell/pages.h"
#include "core/session/credential_store.h"
#include "core/session/sign_in.h"
#include "ui/screens/login_screen.h"
#include "ui/shell/auth_gate.h"
#include "ui/shell/main_layout.h"
#include "support/keyring.h"
#include "support/membership_service.h"
#include "support/test_services.h"

#include <QApplication>
#include <QCoroTask>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace corvalo;
using namespace corvalo::testing;

namespace {

const QString thaiName = QStringLiteral("สมชาย ใจดี");
const QString trickyPassword = QStringLiteral("a+b&c=d%e ไทย 20%20");

QJsonArray accounts()
{
    QJsonArray list{
        MembershipService::account(QStringLiteral("member@corvalo.test"), QStringLiteral("secret"), 17, thaiName),
        MembershipService::account(QStringLiteral("tricky@corvalo.test"), trickyPassword, QStringLiteral("u-9"),
                                   QStringLiteral("Tricky")),
        MembershipService::account(QStringLiteral("latin1@corvalo.test"), QStringLiteral("secret"), 5,
                                   QStringLiteral("José"), QStringLiteral("latin1")),
        MembershipService::account(QStringLiteral("bare@corvalo.test"), QStringLiteral("secret"), 6, thaiName,
                                   QStringLiteral("no-content-type")),
    };
    const QStringList failures{QStringLiteral("status-201"),     QStringLiteral("status-204"),
                               QStringLiteral("refused-plain"),  QStringLiteral("message-not-text"),
                               QStringLiteral("not-json"),       QStringLiteral("not-json-error"),
                               QStringLiteral("token-not-text"), QStringLiteral("user-not-object"),
                               QStringLiteral("missing-token"),  QStringLiteral("missing-user"),
                               QStringLiteral("missing-name"),   QStringLiteral("close"),
                               QStringLiteral("redirect-307"),   QStringLiteral("redirect-308")};
    for (const QString &answer : failures)
        list.append(MembershipService::account(answer + QStringLiteral("@corvalo.test"), QStringLiteral("secret"), 1,
                                               QStringLiteral("n"), answer));
    return list;
}

// Types `text` into `field` as key presses carrying the letters (Thai included).
void type(QLineEdit *field, const QString &text)
{
    for (const QChar letter : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(letter));
        QApplication::sendEvent(field, &press);
    }
}

std::optional<QString> storedToken(CredentialStore &store)
{
    return QCoro::waitFor(store.read(CredentialStore::tokenEntry));
}

} // namespace

class SignInTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<MembershipService> m_service;
    KeychainCredentialStore m_keychain{QStringLiteral("Corvalo test")};

    std::unique_ptr<TestServices> freshServices()
    {
        auto services = std::make_unique<TestServices>();
        services->services.settings.membershipHost = m_service->host();
        services->services.credentials = &m_keychain;
        return services;
    }

    // Types into the screen's fields, presses the button and waits until it is idle.
    void signIn(TestServices &test, LoginScreen &screen, const QString &email, const QString &password)
    {
        if (!test.navigator.shown.contains(&screen))
            test.navigator.shown.append(&screen);
        type(screen.findChild<QLineEdit *>(QStringLiteral("emailField")), email);
        type(screen.findChild<QLineEdit *>(QStringLiteral("passwordField")), password);
        auto *button = screen.findChild<QPushButton *>(QStringLiteral("loginButton"));
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(waitUntil([&] { return !screen.state()->_isLoading; }, 30000));
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_service = std::make_unique<MembershipService>(MembershipService::Options{accounts(), QString(), 0.0});
        QVERIFY2(m_service->isRunning(), qPrintable(m_service->startError()));
    }

    void init() { QCoro::waitFor(m_keychain.remove(CredentialStore::tokenEntry)); }

    void successStoresTheSessionAndARestartOpensTheMainWindow()
    {
        auto test = freshServices();
        LoginScreen screen(test->services, m_service->tls());
        const qsizetype before = m_service->requests().size();
        signIn(*test, screen, QStringLiteral("  member@corvalo.test \t"), QStringLiteral(" secret  "));

        QCOMPARE(test->navigator.replaced, QList<Page>{Page::Main});
        QVERIFY(test->notices.shown.isEmpty());
        PreferencesStore &store = *test->preferences;
        QCOMPARE(store.boolValue(PreferencesStore::isLoggedInKey), std::optional<bool>(true));
        QCOMPARE(store.textValue(PreferencesStore::userIdKey), std::optional<QString>(QStringLiteral("17")));
        QCOMPARE(store.textValue(PreferencesStore::usernameKey), std::optional<QString>(thaiName));
        const std::optional<QString> token = storedToken(m_keychain);
        QVERIFY(token && token->startsWith(QStringLiteral("dev-token-")));
        // The token stays out of the preferences.
        QFile file(store.location());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(!file.readAll().contains(token->toUtf8()));

        // What went over the wire: trimmed values, the form and the headers.
        const QList<QJsonObject> requests = m_service->requests();
        QCOMPARE(requests.size(), before + 1);
        const QJsonObject request = requests.last();
        QCOMPARE(request[QStringLiteral("method")].toString(), QStringLiteral("POST"));
        QCOMPARE(request[QStringLiteral("path")].toString(), QStringLiteral("/api/mobile/login"));
        QCOMPARE(request[QStringLiteral("body")].toString(),
                 QStringLiteral("email=member%40corvalo.test&password=secret"));
        const QJsonObject headers = request[QStringLiteral("headers")].toObject();
        QCOMPARE(headers[QStringLiteral("Accept")].toString(), QStringLiteral("application/json"));
        QCOMPARE(headers[QStringLiteral("Content-Type")].toString(),
                 QStringLiteral("application/x-www-form-urlencoded; charset=utf-8"));

        // A restart: a new gate over the same store goes straight to the main window,
        // which names the stored user.
        AuthGate gate(test->services, m_service->tls());
        QVERIFY(waitUntil([&] { return gate.chosen() != nullptr; }));
        auto *main = qobject_cast<MainLayout *>(gate.chosen());
        QVERIFY(main);
        QVERIFY(waitUntil([&] { return main->state()->_userName == thaiName; }));
    }

    void reservedLettersInThePasswordArriveIntact()
    {
        auto test = freshServices();
        LoginScreen screen(test->services, m_service->tls());
        signIn(*test, screen, QStringLiteral("tricky@corvalo.test"),
               QStringLiteral("  ") + trickyPassword + QStringLiteral(" "));
        const QJsonObject request = m_service->requests().last();
        QCOMPARE(request[QStringLiteral("form")].toObject()[QStringLiteral("password")].toString(), trickyPassword);
        QVERIFY(request[QStringLiteral("body")].toString().contains(QStringLiteral("a%2Bb%26c%3Dd%25e+")));
        QCOMPARE(test->preferences->textValue(PreferencesStore::userIdKey),
                 std::optional<QString>(QStringLiteral("u-9")));
        QVERIFY(test->notices.shown.isEmpty());
    }

    void answerIsDecodedByItsCharset_data()
    {
        // clang-format off
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("name");
        QTest::newRow("ISO-8859-1 named") << QStringLiteral("latin1@corvalo.test") << QStringLiteral("José");
        // No content type at all: ISO-8859-1, so UTF-8 Thai letters arrive as Latin-1 letters.
        QTest::newRow("no content type") << QStringLiteral("bare@corvalo.test")
                                         << QString::fromLatin1(thaiName.toUtf8());
        // clang-format on
    }
    void answerIsDecodedByItsCharset()
    {
        QFETCH(QString, email);
        QFETCH(QString, name);
        auto test = freshServices();
        LoginScreen screen(test->services, m_service->tls());
        signIn(*test, screen, email, QStringLiteral("secret"));
        QCOMPARE(test->preferences->textValue(PreferencesStore::usernameKey), std::optional<QString>(name));
    }

    void failuresStoreNothing_data()
    {
        // clang-format off
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("notice"); // exact text, or a prefix ending in ": "
        QTest::addColumn<bool>("red");
        const QString noAnswer = LoginScreenState::noAnswerText;
        QTest::newRow("wrong password") << QStringLiteral("member@corvalo.test") << QStringLiteral("nope")
                                        << QStringLiteral("อีเมลหรือรหัสผ่านไม่ถูกต้อง") << true;
        QTest::newRow("201 with token") << QStringLiteral("status-201@corvalo.test") << QStringLiteral("secret")
                                        << defaultSignInFailure << true;
        QTest::newRow("401 without message") << QStringLiteral("refused-plain@corvalo.test") << QStringLiteral("secret")
                                             << defaultSignInFailure << true;
        // A redirect is not followed: the password never reaches the other path.
        for (const char *redirect : {"redirect-307", "redirect-308"})
            QTest::newRow(redirect) << QString::fromLatin1(redirect) + QStringLiteral("@corvalo.test")
                                    << QStringLiteral("secret") << defaultSignInFailure << true;
        const QStringList broken{QStringLiteral("status-204"), QStringLiteral("message-not-text"),
                                 QStringLiteral("not-json"), QStringLiteral("not-json-error"),
                                 QStringLiteral("token-not-text"), QStringLiteral("user-not-object"),
                                 QStringLiteral("missing-token"), QStringLiteral("missing-user"),
                                 QStringLiteral("missing-name"), QStringLiteral("close")};
        for (const QString &answer : broken)
            QTest::newRow(qPrintable(answer)) << answer + QStringLiteral("@corvalo.test") << QStringLiteral("secret")
                                              << noAnswer << false;
        // clang-format on
    }
    void failuresStoreNothing()
    {
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(QString, notice);
        QFETCH(bool, red);
        auto test = freshServices();
        QCoro::waitFor(
            test->preferences->setText(PreferencesStore::savedAnnounceUrlKey, QStringLiteral("https://t/a")));
        LoginScreen screen(test->services, m_service->tls());
        test->navigator.shown.append(&screen);
        signIn(*test, screen, email, password);

        QCOMPARE(test->notices.shown.size(), 1);
        const RecordingNotices::Shown shown = test->notices.shown.first();
        if (notice.endsWith(QStringLiteral(": "))) {
            QVERIFY2(shown.text.startsWith(notice) && shown.text.size() > notice.size(), qPrintable(shown.text));
        } else {
            QCOMPARE(shown.text, notice);
        }
        QCOMPARE(shown.background.has_value(), red);
        if (red)
            QCOMPARE(*shown.background, Notices::errorRed());

        QVERIFY(test->navigator.replaced.isEmpty());
        QVERIFY(!test->preferences->boolValue(PreferencesStore::isLoggedInKey));
        QVERIFY(!test->preferences->textValue(PreferencesStore::userIdKey));
        QVERIFY(!test->preferences->textValue(PreferencesStore::usernameKey));
        QCOMPARE(test->preferences->textValue(PreferencesStore::savedAnnounceUrlKey),
                 std::optional<QString>(QStringLiteral("https://t/a")));
        QVERIFY(!storedToken(m_keychain));
        for (const QJsonObject &request : m_service->requests())
            QCOMPARE(request.value(QStringLiteral("path")).toString(), QStringLiteral("/api/mobile/login"));
        // The button is back and the typed texts stay.
        QVERIFY(screen.findChild<QPushButton *>(QStringLiteral("loginButton"))->isEnabled());
        QCOMPARE(screen.state()->_emailField, email);
        QCOMPARE(screen.findChild<QLineEdit *>(QStringLiteral("passwordField"))->text(), password);
    }

    void blankFieldsSendNothing_data()
    {
        // clang-format off
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::newRow("both empty") << QString() << QString();
        QTest::newRow("password only spaces") << QStringLiteral("member@corvalo.test") << QStringLiteral("   ");
        QTest::newRow("e-mail only white space") << QStringLiteral(" \t\u3000") << QStringLiteral("secret");
        // clang-format on
    }
    void blankFieldsSendNothing()
    {
        QFETCH(QString, email);
        QFETCH(QString, password);
        auto test = freshServices();
        LoginScreen screen(test->services, m_service->tls());
        const qsizetype before = m_service->requests().size();
        screen.state()->_emailField = email;
        screen.state()->_passwordField = password;
        QCoro::waitFor(screen.state()->_login());
        QCOMPARE(test->notices.texts(), QStringList{LoginScreenState::emptyFieldsText});
        QVERIFY(!screen.state()->_isLoading);
        QCOMPARE(m_service->requests().size(), before);
    }

    void signOutClearsTheStoreAndTheToken()
    {
        auto test = freshServices();
        LoginScreen screen(test->services, m_service->tls());
        signIn(*test, screen, QStringLiteral("member@corvalo.test"), QStringLiteral("secret"));
        QVERIFY(storedToken(m_keychain));
        QCoro::waitFor(
            test->preferences->setText(PreferencesStore::savedAnnounceUrlKey, QStringLiteral("https://t/a")));

        MainLayout main(test->services);
        test->navigator.shown.append(&main);
        QTest::mouseClick(main.findChild<QToolButton *>(QStringLiteral("logoutButton")), Qt::LeftButton);
        QVERIFY(waitUntil(
            [&] { return !test->navigator.replaced.isEmpty() && test->navigator.replaced.last() == Page::Login; }));
        for (const QString &key : {PreferencesStore::isLoggedInKey, PreferencesStore::userIdKey,
                                   PreferencesStore::usernameKey, PreferencesStore::savedAnnounceUrlKey})
            QVERIFY2(!test->preferences->textValue(key), qPrintable(key));
        QVERIFY(!storedToken(m_keychain));

        // After a restart the gate shows the sign-in screen.
        AuthGate gate(test->services, m_service->tls());
        QVERIFY(waitUntil([&] { return gate.chosen() != nullptr; }));
        QVERIFY(qobject_cast<LoginScreen *>(gate.chosen()));
    }

    void aSignOutThatCannotClearTheStoreKeepsTheMainWindow()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("preferences.ini"));
        auto store = PreferencesStore::atFile(path);
        auto test = freshServices();
        test->services.preferences = store.get();
        LoginScreen screen(test->services, m_service->tls());
        signIn(*test, screen, QStringLiteral("member@corvalo.test"), QStringLiteral("secret"));
        QVERIFY(store->boolValue(PreferencesStore::isLoggedInKey));

        // The file turns into a folder: nothing can be written any more.
        QVERIFY(QFile::rename(path, path + QStringLiteral(".kept")));
        QVERIFY(QDir().mkpath(path));
        MainLayout main(test->services);
        test->navigator.shown.append(&main);
        const qsizetype noticesBefore = test->notices.shown.size();
        QTest::mouseClick(main.findChild<QToolButton *>(QStringLiteral("logoutButton")), Qt::LeftButton);
        QVERIFY(waitUntil([&] { return test->notices.shown.size() > noticesBefore; }));

        const QString notice = test->notices.shown.last().text;
        QVERIFY2(notice.startsWith(MainLayoutState::signOutFailedText) && notice.contains(path), qPrintable(notice));
        QCOMPARE(test->navigator.replaced, QList<Page>{Page::Main}); // only the sign-in's own step
        // What could be cleared is: the token. What is read still matches the file.
        QVERIFY(!storedToken(m_keychain));
        QVERIFY(store->boolValue(PreferencesStore::isLoggedInKey));
        QCOMPARE(store->textValue(PreferencesStore::usernameKey), std::optional<QString>(thaiName));

        // The session is still stored: a restart opens the main window again, as shown.
        QVERIFY(QDir(path).removeRecursively());
        QVERIFY(QFile::rename(path + QStringLiteral(".kept"), path));
        auto reopened = PreferencesStore::atFile(path);
        QVERIFY(reopened->boolValue(PreferencesStore::isLoggedInKey));
    }

    void aPreferencesStoreThatCannotWriteTakesTheTokenBack()
    {
        // The store's file is a folder: every write fails after the token was kept.
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("preferences.ini"));
        QVERIFY(QDir().mkpath(path));
        auto broken = PreferencesStore::atFile(path);
        auto test = freshServices();
        test->services.preferences = broken.get();
        LoginScreen screen(test->services, m_service->tls());
        signIn(*test, screen, QStringLiteral("member@corvalo.test"), QStringLiteral("secret"));

        QCOMPARE(test->notices.shown.size(), 1);
        QVERIFY(test->notices.shown.first().text.startsWith(LoginScreenState::noAnswerText));
        QVERIFY(test->navigator.replaced.isEmpty());
        QVERIFY(!broken->boolValue(PreferencesStore::isLoggedInKey));
        QVERIFY(!storedToken(m_keychain));
    }

    void theButtonWaitsForASlowAnswer()
    {
        MembershipService slow({accounts(), QString(), 1.5});
        QVERIFY2(slow.isRunning(), qPrintable(slow.startError()));
        auto test = freshServices();
        test->services.settings.membershipHost = slow.host();
        LoginScreen screen(test->services, slow.tls());
        test->navigator.shown.append(&screen);
        screen.state()->_emailField = QStringLiteral("member@corvalo.test");
        screen.state()->_passwordField = QStringLiteral("secret");
        auto *button = screen.findChild<QPushButton *>(QStringLiteral("loginButton"));
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(screen.state()->_isLoading);
        QVERIFY(!button->isEnabled());
        QVERIFY(button->text().isEmpty());
        // Return in a field starts nothing more.
        QTest::keyClick(screen.findChild<QLineEdit *>(QStringLiteral("passwordField")), Qt::Key_Return);
        QVERIFY(waitUntil([&] { return !test->navigator.replaced.isEmpty(); }, 30000));
        QCOMPARE(test->navigator.replaced, QList<Page>{Page::Main});
        QCOMPARE(slow.requests().size(), 1);
    }

    void theWindowGoesFromTheGateToTheMainWindowAndBack()
    {
        auto test = freshServices();
        const QSslConfiguration tls = m_service->tls();
        CorvaloApp window(test->services, [tls](Page page, Services &services) -> QWidget * {
            if (page == Page::AuthGate)
                return new AuthGate(services, tls);
            if (page == Page::Login)
                return new LoginScreen(services, tls);
            return makePage(page, services);
        });
        test->services.navigator = &window;
        window.setPage(new AuthGate(test->services, tls));
        auto *gate = qobject_cast<AuthGate *>(window.page());
        QVERIFY(waitUntil([&] { return gate->chosen() != nullptr; }));
        auto *login = qobject_cast<LoginScreen *>(gate->chosen());
        QVERIFY(login);
        login->state()->_emailField = QStringLiteral("member@corvalo.test");
        login->state()->_passwordField = QStringLiteral("secret");
        login->state()->_login();
        QVERIFY(waitUntil([&] { return qobject_cast<MainLayout *>(window.page()) != nullptr; }, 30000));
        auto *main = qobject_cast<MainLayout *>(window.page());
        QVERIFY(waitUntil([&] { return main->state()->_userName == thaiName; }));

        QTest::mouseClick(main->findChild<QToolButton *>(QStringLiteral("logoutButton")), Qt::LeftButton);
        QVERIFY(waitUntil([&] { return qobject_cast<LoginScreen *>(window.page()) != nullptr; }));
        QVERIFY(!test->preferences->boolValue(PreferencesStore::isLoggedInKey));
        QVERIFY(!storedToken(m_keychain));
    }

    void returnInAFieldDoesNothing()
    {
        auto test = freshServices();
        LoginScreen screen(test->services, m_service->tls());
        const qsizetype before = m_service->requests().size();
        QTest::keyClicks(screen.findChild<QLineEdit *>(QStringLiteral("emailField")),
                         QStringLiteral("member@corvalo.test"));
        QTest::keyClicks(screen.findChild<QLineEdit *>(QStringLiteral("passwordField")), QStringLiteral("secret"));
        QTest::keyClick(screen.findChild<QLineEdit *>(QStringLiteral("passwordField")), Qt::Key_Return);
        QTest::keyClick(screen.findChild<QLineEdit *>(QStringLiteral("emailField")), Qt::Key_Enter);
        QVERIFY(!screen.state()->_isLoading);
        QTest::qWait(200); // a watch window: no request reaches the service
        QCOMPARE(m_service->requests().size(), before);
        QVERIFY(test->notices.shown.isEmpty());
    }
};

int main(int argc, char *argv[])
{
    const int rerun = rerunWithKeyring(argc, argv);
    if (rerun >= 0)
        return rerun;
    QApplication app(argc, argv);
    SignInTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "sign_in_test.moc"
