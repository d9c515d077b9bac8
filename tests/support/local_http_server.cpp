#include "support/local_http_server.h"

#include <QFile>
#include <QFileInfo>
#include <QTcpSocket>

#include <algorithm>
#include <memory>

namespace corvalo::testing {

LocalHttpServer::LocalHttpServer(const QString &folder, QObject *parent)
    : QObject(parent)
    , m_folder(folder)
{
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            auto head = std::make_shared<QByteArray>();
            connect(socket, &QTcpSocket::readyRead, this, [this, socket, head] {
                *head += socket->readAll();
                if (!head->contains("\r\n\r\n")) // waits for the whole head; no body is expected
                    return;
                disconnect(socket, &QTcpSocket::readyRead, this, nullptr);
                serve(socket, *head);
            });
        }
    });
}

bool LocalHttpServer::listen()
{
    return m_server.listen(QHostAddress::LocalHost, 0);
}

quint16 LocalHttpServer::port() const
{
    return m_server.serverPort();
}

QString LocalHttpServer::url(const QString &fileName) const
{
    return QStringLiteral("http://127.0.0.1:%1/%2").arg(port()).arg(fileName);
}

void LocalHttpServer::serve(QTcpSocket *socket, const QByteArray &head)
{
    Request request;
    const QList<QByteArray> lines = head.left(head.indexOf("\r\n\r\n")).split('\n');
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    request.method = QString::fromLatin1(first.value(0));
    QByteArray target = first.value(1);
    if (target.startsWith("http://")) // a proxy passes the absolute form on as is
        target = target.mid(target.indexOf('/', 7));
    request.path = QString::fromUtf8(QByteArray::fromPercentEncoding(target));
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines.at(i).indexOf(':');
        if (colon > 0)
            request.headers.insert(lines.at(i).left(colon).trimmed().toLower(), lines.at(i).mid(colon + 1).trimmed());
    }
    requests.append(request);

    const QString name = request.path.mid(1).section(u'?', 0, 0);
    QFile file(m_folder.filePath(name));
    QByteArray answer;
    const QList<QByteArray> cookies = request.headers.value("cookie").split(';');
    const bool signedIn = m_cookie.isEmpty()
                          || std::any_of(cookies.begin(), cookies.end(),
                                         [this](const QByteArray &cookie) { return cookie.trimmed() == m_cookie; });
    if (!m_proxyAuthorization.isEmpty() && request.headers.value("proxy-authorization") != m_proxyAuthorization) {
        answer = "HTTP/1.0 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic realm=\"test\"\r\n"
                 "Content-Length: 0\r\nConnection: close\r\n\r\n";
    } else if (!signedIn) {
        answer = "HTTP/1.0 403 Forbidden\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    } else if (m_statuses.contains(name)) {
        answer = "HTTP/1.0 " + m_statuses.value(name) + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    } else if (!name.isEmpty() && !name.contains(u'/') && file.open(QIODevice::ReadOnly)) {
        const QByteArray body = file.readAll();
        const QString suffix = QFileInfo(name).suffix();
        const QByteArray type = suffix == QLatin1String("mp4")   ? "video/mp4"
                                : suffix == QLatin1String("mkv") ? "video/x-matroska"
                                                                 : "application/octet-stream";
        answer = "HTTP/1.0 200 OK\r\nContent-Type: " + type + "\r\nContent-Length: " + QByteArray::number(body.size())
                 + "\r\nConnection: close\r\n\r\n";
        if (request.method != QLatin1String("HEAD") && name == m_heldBack) {
            const qsizetype sent = body.size() / 4;
            socket->write(answer + body.left(sent));
            m_held.append({socket, body.mid(sent)});
            return;
        }
        if (request.method != QLatin1String("HEAD"))
            answer += body;
    } else {
        answer = "HTTP/1.0 404 Not Found\r\nContent-Type: text/plain\r\nContent-Length: 9\r\nConnection: close\r\n\r\n"
                 "not found";
    }
    socket->write(answer);
    socket->disconnectFromHost();
}

void LocalHttpServer::releaseHeld()
{
    m_heldBack.clear();
    for (const auto &[socket, rest] : std::as_const(m_held)) {
        if (!socket)
            continue;
        socket->write(rest);
        socket->disconnectFromHost();
    }
    m_held.clear();
}

} // namespace corvalo::testing
