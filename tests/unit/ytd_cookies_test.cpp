// The downloader's cookies file as the check takes it: the forms browsers' exports come
// in, the files and lines the downloader would refuse or write into its output, the copy
// it gets, and the notices, which name a file but never show what it holds.

#include "core/screens/ytd_cookies.h"
#include "support/files.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace corvalo;
using namespace corvalo::ytd;
using namespace corvalo::testing;

Q_DECLARE_METATYPE(corvalo::ytd::CookiesProblem)

namespace {
// What no notice may show: the value of the cookie in every line below.
const QByteArray secret = QByteArrayLiteral("SECRETVALUE");
const QByteArray header = QByteArrayLiteral("# Netscape HTTP Cookie File\n");
const QByteArray cookie = QByteArrayLiteral(".example.com\tTRUE\t/\tTRUE\t1900000000\tsid\tSECRETVALUE\n");
} // namespace

class YtdCookiesTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void contents_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<CookiesProblem>("problem");
        QTest::addColumn<int>("line");
        QTest::addColumn<QByteArray>("copy");
        using enum CookiesProblem;
        // clang-format off
        // What browsers' exports look like, and what the downloader reads whole.
        QTest::newRow("header and a cookie") << header + cookie << None << 0 << header + cookie;
        QTest::newRow("the short header") << "# HTTP Cookie File\n" + cookie << None << 0
                                          << "# HTTP Cookie File\n" + cookie;
        QTest::newRow("the header with more words")
            << "# Netscape HTTP Cookie File - exported\n# https://curl.se/docs/http-cookies.html\n\n" + cookie
            << None << 0 << "# Netscape HTTP Cookie File - exported\n# https://curl.se/docs/http-cookies.html\n\n" + cookie;
        QTest::newRow("http-only, session, host-only and nameless cookies")
            << header + "#HttpOnly_.example.com\tTRUE\t/\tFALSE\t0\ta\tb\nexample.com\tFALSE\t/x\tFALSE\t\tc\td\n"
                        "127.0.0.1\tFALSE\t/\tFALSE\t0\t\tv\n"
            << None << 0
            << header + "#HttpOnly_.example.com\tTRUE\t/\tFALSE\t0\ta\tb\nexample.com\tFALSE\t/x\tFALSE\t\tc\td\n"
                        "127.0.0.1\tFALSE\t/\tFALSE\t0\t\tv\n";
        QTest::newRow("Windows line ends, old Mac line ends, no line end at all")
            << "# Netscape HTTP Cookie File\r\n" + cookie.chopped(1) + "\r" + cookie.chopped(1)
            << None << 0 << "# Netscape HTTP Cookie File\r\n" + cookie.chopped(1) + "\r" + cookie.chopped(1);
        // The downloader reads no file without a header, nor one behind a byte-order mark.
        QTest::newRow("cookie lines alone: the copy gets the header") << cookie + cookie << None << 0
                                                                     << header + cookie + cookie;
        QTest::newRow("a comment, then cookies: the header goes first") << "# mine\n" + cookie << None << 0
                                                                       << header + "# mine\n" + cookie;
        QTest::newRow("byte-order mark: left out of the copy") << "\xEF\xBB\xBF" + header + cookie << None << 0
                                                              << header + cookie;
        // Found by the fuzzer: the downloader reads the second mark as a letter before the header.
        QTest::newRow("two byte-order marks") << "\xEF\xBB\xBF\xEF\xBB\xBF" + header + cookie << NotCookies << 0
                                             << QByteArray();

        // No cookies at all, or no cookies file.
        QTest::newRow("a header and comments only") << header + "# nothing\n\n" << NoCookies << 0 << QByteArray();
        QTest::newRow("empty") << QByteArray() << NotCookies << 0 << QByteArray();
        QTest::newRow("a browser's JSON export")
            << QByteArray(R"([{"domain": ".example.com", "name": "sid", "value": "SECRETVALUE"}])") << NotCookies << 0
            << QByteArray();
        QTest::newRow("binary data") << QByteArray("\x1a\x45\xdf\xa3\0\0\0\x01", 8) + secret << NotCookies << 0
                                     << QByteArray();
        QTest::newRow("text that is not UTF-8") << header + "# caf\xe9\n" + cookie << NotCookies << 0 << QByteArray();
        QTest::newRow("a cut-off UTF-8 letter at the end") << header + cookie + "# \xe0\xb8" << NotCookies << 0
                                                           << QByteArray();
        QTest::newRow("words, then a cookie: no cookies file") << "sid=SECRETVALUE; path=/\n" + cookie << NotCookies
                                                              << 0 << QByteArray();

        // Lines the downloader would write into its output, with the cookie in them: the
        // file is refused and the notice names the line by its number.
        QTest::newRow("six fields") << header + cookie + ".example.com\tTRUE\t/\tTRUE\t1900000000\tSECRETVALUE\n"
                                    << NotCookies << 3 << QByteArray();
        QTest::newRow("spaces where tabs belong")
            << header + ".example.com TRUE / TRUE 1900000000 sid SECRETVALUE\n" << NotCookies << 2 << QByteArray();
        QTest::newRow("an expiry that is not whole seconds")
            << header + ".example.com\tTRUE\t/\tTRUE\t1.9e9\tsid\tSECRETVALUE\n" << NotCookies << 2 << QByteArray();
        QTest::newRow("an expiry of too many digits")
            << header + ".example.com\tTRUE\t/\tTRUE\t9999999999999999999\tsid\tSECRETVALUE\n" << NotCookies << 2
            << QByteArray();
        QTest::newRow("the shared-domain flag against the leading dot")
            << header + ".example.com\tFALSE\t/\tTRUE\t0\tsid\tSECRETVALUE\n" << NotCookies << 2 << QByteArray();
        QTest::newRow("a comment after spaces is no comment")
            << header + cookie + "  # SECRETVALUE\n" << NotCookies << 3 << QByteArray();
        QTest::newRow("a value no HTTP header carries")
            << header + ".example.com\tTRUE\t/\tTRUE\t0\tsid\tSECRET\xe0\xb8\x81VALUE\n" << NotCookies << 2
            << QByteArray();
        QTest::newRow("a control character in a value")
            << header + QByteArray(".example.com\tTRUE\t/\tTRUE\t0\tsid\tSECRET\0VALUE\n", 44) << NotCookies << 2
            << QByteArray();
        QTest::newRow("without a header, after a cookie") << cookie + "sid SECRETVALUE\n" << NotCookies << 2
                                                          << QByteArray();
        // clang-format on
    }
    void contents()
    {
        QFETCH(QByteArray, contents);
        QFETCH(CookiesProblem, problem);
        QFETCH(int, line);
        QFETCH(QByteArray, copy);
        const CookiesCheck check = checkCookies(contents);
        QCOMPARE(check.problem, problem);
        QCOMPARE(check.line, qsizetype(line));
        QCOMPARE(check.copy, copy);
        const QString notice = cookiesNotice(check, QStringLiteral("/home/u/Downloads/cookies.txt"));
        QCOMPARE(notice.isEmpty(), check.usable());
        if (!check.usable()) {
            QVERIFY2(notice.contains(QStringLiteral("\"cookies.txt\"")), qPrintable(notice));
            QVERIFY2(!notice.contains(QString::fromLatin1(secret)), qPrintable(notice));
            QVERIFY(!notice.contains(QStringLiteral("/home/u")));
        }
    }

    void filesAreReadOnceAndNeverChanged()
    {
        QTemporaryDir dir;
        const QString good = dir.filePath(QStringLiteral("cookies.txt"));
        writeFile(good, cookie);
        const CookiesCheck check = checkCookiesFile(good);
        QVERIFY(check.usable());
        QCOMPARE(check.copy, header + cookie);
        QCOMPARE(readFile(good), cookie);

        QCOMPARE(checkCookiesFile(dir.filePath(QStringLiteral("gone.txt"))).problem, CookiesProblem::Missing);
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("gone.txt")), dir.filePath(QStringLiteral("link.txt"))));
        QCOMPARE(checkCookiesFile(dir.filePath(QStringLiteral("link.txt"))).problem, CookiesProblem::Missing);
        QCOMPARE(checkCookiesFile(dir.path()).problem, CookiesProblem::NotCookies);

        // A file far larger than any browser's cookies (a video chosen by mistake) is not
        // read into memory.
        QFile large(dir.filePath(QStringLiteral("clip.mkv")));
        QVERIFY(large.open(QIODevice::WriteOnly));
        QVERIFY(large.resize(cookiesFileLimit + 1));
        large.close();
        const CookiesCheck tooLarge = checkCookiesFile(large.fileName());
        QCOMPARE(tooLarge.problem, CookiesProblem::TooLarge);
        QVERIFY(cookiesNotice(tooLarge, large.fileName()).contains(QStringLiteral("\"clip.mkv\"")));
    }

    void aNameIsShownAsItIs()
    {
        // A name holding "%2" stays itself next to the line's number.
        const CookiesCheck check = checkCookies(header + "x\n");
        const QString notice = cookiesNotice(check, QStringLiteral("/d/100%2 cookies.txt"));
        QVERIFY2(notice.contains(QStringLiteral("\"100%2 cookies.txt\"")), qPrintable(notice));
        QVERIFY(notice.contains(QStringLiteral("บรรทัดที่ 2 ")));
    }
};

QTEST_GUILESS_MAIN(YtdCookiesTest)
#include "ytd_cookies_test.moc"
