// The pure parts of the sign-in exchange: the form body, the decoding of the answer by
// its content type, and the reading of the answer.

#include "core/session/sign_in.h"

#include <QJsonValue>
#include <QTest>

using namespace corvalo;

class SignInExchangeTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void formEncoding_data()
    {
        // clang-format off
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("encoded");
        QTest::newRow("plain") << QStringLiteral("abcXYZ019") << QByteArray("abcXYZ019");
        QTest::newRow("unreserved") << QStringLiteral("a-b.c_d~e") << QByteArray("a-b.c_d~e");
        QTest::newRow("space is plus") << QStringLiteral("a b  c") << QByteArray("a+b++c");
        QTest::newRow("plus") << QStringLiteral("a+b") << QByteArray("a%2Bb");
        QTest::newRow("reserved") << QStringLiteral("&=%@/?#:;,$!*'()[]")
                                  << QByteArray("%26%3D%25%40%2F%3F%23%3A%3B%2C%24%21%2A%27%28%29%5B%5D");
        QTest::newRow("percent twenty stays") << QStringLiteral("%20") << QByteArray("%2520");
        QTest::newRow("thai") << QStringLiteral("รหัส") << QByteArray("%E0%B8%A3%E0%B8%AB%E0%B8%B1%E0%B8%AA");
        QTest::newRow("line break") << QStringLiteral("a\nb") << QByteArray("a%0Ab");
        // clang-format on
    }
    void formEncoding()
    {
        QFETCH(QString, value);
        QFETCH(QByteArray, encoded);
        QCOMPARE(formEncode(value), encoded);
    }

    void formBodyAndAddress()
    {
        QCOMPARE(signInForm(QStringLiteral("me@x.th"), QStringLiteral("p w+")),
                 QByteArray("email=me%40x.th&password=p+w%2B"));
        QCOMPARE(signInUrl(QStringLiteral("127.0.0.1:8443")).toString(),
                 QStringLiteral("https://127.0.0.1:8443/api/mobile/login"));
    }

    void decoding_data()
    {
        // clang-format off
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QString>("text");
        const QByteArray thai = QStringLiteral("{\"name\":\"สมชาย\"}").toUtf8();
        const QByteArray jose = QByteArray("{\"name\":\"Jos\xe9\"}");
        QTest::newRow("json without charset is UTF-8") << thai << QByteArray("application/json")
                                                       << QStringLiteral("{\"name\":\"สมชาย\"}");
        QTest::newRow("media type in capitals") << thai << QByteArray("Application/JSON")
                                                << QStringLiteral("{\"name\":\"สมชาย\"}");
        QTest::newRow("named UTF-8") << thai << QByteArray("application/json; charset=utf-8")
                                     << QStringLiteral("{\"name\":\"สมชาย\"}");
        QTest::newRow("named ISO-8859-1") << jose << QByteArray("application/json; charset=iso-8859-1")
                                          << QStringLiteral("{\"name\":\"José\"}");
        QTest::newRow("quoted charset") << jose << QByteArray("application/json;charset=\"ISO-8859-1\"")
                                        << QStringLiteral("{\"name\":\"José\"}");
        QTest::newRow("charset names UTF-8 on text") << thai << QByteArray("text/plain; charset=UTF-8")
                                                     << QStringLiteral("{\"name\":\"สมชาย\"}");
        QTest::newRow("no content type is ISO-8859-1") << thai << QByteArray()
                                                       << QString::fromLatin1(thai);
        QTest::newRow("other type without charset") << thai << QByteArray("text/html")
                                                    << QString::fromLatin1(thai);
        QTest::newRow("unknown charset") << thai << QByteArray("application/json; charset=x-nonesuch")
                                         << QString::fromLatin1(thai);
        // clang-format on
    }
    void decoding()
    {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, contentType);
        QFETCH(QString, text);
        QCOMPARE(decodeAnswer(body, contentType), text);
    }

    void identifierText_data()
    {
        // clang-format off
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("text");
        QTest::newRow("integer") << QStringLiteral("17") << QStringLiteral("17");
        QTest::newRow("negative") << QStringLiteral("-3") << QStringLiteral("-3");
        QTest::newRow("large integer") << QStringLiteral("9007199254740991") << QStringLiteral("9007199254740991");
        QTest::newRow("fraction") << QStringLiteral("17.5") << QStringLiteral("17.5");
        QTest::newRow("text") << QStringLiteral("\"u-42\"") << QStringLiteral("u-42");
        QTest::newRow("bool") << QStringLiteral("true") << QStringLiteral("true");
        QTest::newRow("null") << QStringLiteral("null") << QStringLiteral("null");
        // clang-format on
    }
    void identifierText()
    {
        QFETCH(QString, json);
        QFETCH(QString, text);
        const SignInAnswer answer = readAnswer(
            200, QStringLiteral("{\"token\":\"t\",\"user\":{\"id\":%1,\"name\":\"n\"}}").arg(json));
        QVERIFY(answer.member);
        QCOMPARE(answer.member->userId, text);
    }

    void answers_data()
    {
        // clang-format off
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("outcome"); // "member", "message:TEXT" or "failure"
        const QString member = QStringLiteral("{\"token\":\"abc\",\"user\":{\"id\":17,\"name\":\"สมชาย\"}}");
        QTest::newRow("200 member") << 200 << member << QStringLiteral("member");
        QTest::newRow("201 with token") << 201 << member << QStringLiteral("message:") + defaultSignInFailure;
        QTest::newRow("401 with message") << 401 << QStringLiteral("{\"message\":\"ผิด\"}")
                                          << QStringLiteral("message:ผิด");
        QTest::newRow("401 without message") << 401 << QStringLiteral("{}")
                                             << QStringLiteral("message:") + defaultSignInFailure;
        QTest::newRow("401 with an array") << 401 << QStringLiteral("[1]")
                                           << QStringLiteral("message:") + defaultSignInFailure;
        QTest::newRow("401 message not a text") << 401 << QStringLiteral("{\"message\":42}") << QStringLiteral("failure");
        QTest::newRow("401 message null") << 401 << QStringLiteral("{\"message\":null}") << QStringLiteral("failure");
        QTest::newRow("500 not JSON") << 500 << QStringLiteral("<html></html>") << QStringLiteral("failure");
        QTest::newRow("204 empty") << 204 << QString() << QStringLiteral("failure");
        QTest::newRow("200 not JSON") << 200 << QStringLiteral("OK") << QStringLiteral("failure");
        QTest::newRow("200 array") << 200 << QStringLiteral("[]") << QStringLiteral("failure");
        QTest::newRow("token missing") << 200 << QStringLiteral("{\"user\":{\"id\":1,\"name\":\"n\"}}")
                                       << QStringLiteral("failure");
        QTest::newRow("token a number") << 200 << QStringLiteral("{\"token\":5,\"user\":{\"id\":1,\"name\":\"n\"}}")
                                        << QStringLiteral("failure");
        QTest::newRow("user missing") << 200 << QStringLiteral("{\"token\":\"t\"}") << QStringLiteral("failure");
        QTest::newRow("user a text") << 200 << QStringLiteral("{\"token\":\"t\",\"user\":\"n\"}")
                                     << QStringLiteral("failure");
        QTest::newRow("id missing") << 200 << QStringLiteral("{\"token\":\"t\",\"user\":{\"name\":\"n\"}}")
                                    << QStringLiteral("failure");
        QTest::newRow("name missing") << 200 << QStringLiteral("{\"token\":\"t\",\"user\":{\"id\":1}}")
                                      << QStringLiteral("failure");
        QTest::newRow("name a number") << 200 << QStringLiteral("{\"token\":\"t\",\"user\":{\"id\":1,\"name\":2}}")
                                       << QStringLiteral("failure");
        // clang-format on
    }
    void answers()
    {
        QFETCH(int, status);
        QFETCH(QString, body);
        QFETCH(QString, outcome);
        try {
            const SignInAnswer answer = readAnswer(status, body);
            if (outcome == QStringLiteral("member")) {
                QVERIFY(answer.member);
                QCOMPARE(answer.member->token, QStringLiteral("abc"));
                QCOMPARE(answer.member->userId, QStringLiteral("17"));
                QCOMPARE(answer.member->name, QStringLiteral("สมชาย"));
            } else {
                QVERIFY(!answer.member);
                QCOMPARE(QStringLiteral("message:") + answer.message, outcome);
            }
        } catch (const Failure &error) {
            QVERIFY2(outcome == QStringLiteral("failure"), qPrintable(error.description()));
            QVERIFY(!error.description().isEmpty());
        }
    }
};

QTEST_GUILESS_MAIN(SignInExchangeTest)
#include "sign_in_exchange_test.moc"
