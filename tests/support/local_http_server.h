#pragma once

#include <QDir>
#include <QList>
#include <QMap>
#include <QPair>
#include <QPointer>
#include <QTcpServer>

namespace corvalo::testing {

// A plain HTTP/1.0 file server on 127.0.0.1 for tests: answers GET and HEAD for the
// files of one folder (404 for anything else, or the status set for a name with
// answerWith()) and records every request it reads. It may ask for a cookie, or for a
// proxy's user name and password (then it plays the proxy too: it answers a request
// for another host's address from its own folder), and it may hold a file back.
class LocalHttpServer : public QObject
{
    Q_OBJECT
public:
    struct Request
    {
        QString method;
        QString path;
        QMap<QByteArray, QByteArray> headers; // names in lower case
    };

    explicit LocalHttpServer(const QString &folder, QObject *parent = nullptr);

    bool listen();
    quint16 port() const;
    QString url(const QString &fileName) const;
    // Answers requests for `fileName` with `status` ("403 Forbidden") and no body.
    void answerWith(const QString &fileName, const QByteArray &status) { m_statuses.insert(fileName, status); }
    // Answers "403 Forbidden" to every request whose Cookie header lacks `cookie`
    // ("name=value"), as a site does to a visitor who is not signed in.
    void requireCookie(const QByteArray &cookie) { m_cookie = cookie; }
    // Answers "407 Proxy Authentication Required" to every request without these
    // credentials in its Proxy-Authorization header.
    void requireProxyCredentials(const QByteArray &user, const QByteArray &password)
    {
        m_proxyAuthorization = "Basic " + (user + ':' + password).toBase64();
    }
    // Sends the head and a quarter of `fileName`, then holds the rest back until
    // releaseHeld(): a download of it runs until then.
    void holdBack(const QString &fileName) { m_heldBack = fileName; }
    void releaseHeld();

    QList<Request> requests;

private:
    void serve(QTcpSocket *socket, const QByteArray &head);

    QDir m_folder;
    QMap<QString, QByteArray> m_statuses;
    QByteArray m_cookie;
    QByteArray m_proxyAuthorization;
    QString m_heldBack;
    QList<QPair<QPointer<QTcpSocket>, QByteArray>> m_held; // each socket, and what it still gets
    QTcpServer m_server;
};

} // namespace corvalo::testing
