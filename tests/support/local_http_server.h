#pragma once

#include <QDir>
#include <QList>
#include <QMap>
#include <QTcpServer>

namespace corvalo::testing {

// A plain HTTP/1.0 file server on 127.0.0.1 for tests: answers GET and HEAD for the
// files of one folder (404 for anything else, or the status set for a name with
// answerWith()) and records every request it reads.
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

    QList<Request> requests;

private:
    void serve(QTcpSocket *socket, const QByteArray &head);

    QDir m_folder;
    QMap<QString, QByteArray> m_statuses;
    QTcpServer m_server;
};

} // namespace corvalo::testing
