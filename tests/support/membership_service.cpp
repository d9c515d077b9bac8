#include "support/membership_service.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSslCertificate>

namespace corvalo::testing {

MembershipService::MembershipService(const Options &options)
    : m_process(std::make_unique<QProcess>())
{
    const QString accountsFile = m_folder.filePath(QStringLiteral("accounts.json"));
    QFile accounts(accountsFile);
    if (!accounts.open(QIODevice::WriteOnly)) {
        m_error = QStringLiteral("cannot write ") + accountsFile;
        return;
    }
    accounts.write(QJsonDocument(options.accounts).toJson());
    accounts.close();

    QStringList arguments{QStringLiteral(CORVALO_SOURCE_DIR "/dev/membership-service/serve"),
                          QStringLiteral("--port"),
                          QStringLiteral("0"),
                          QStringLiteral("--accounts"),
                          accountsFile,
                          QStringLiteral("--cert-dir"),
                          m_folder.filePath(QStringLiteral("tls")),
                          QStringLiteral("--record"),
                          m_folder.filePath(QStringLiteral("requests.jsonl"))};
    if (!options.answer.isEmpty())
        arguments << QStringLiteral("--answer") << options.answer;
    if (options.delay > 0)
        arguments << QStringLiteral("--delay") << QString::number(options.delay);
    m_process->setProcessChannelMode(QProcess::SeparateChannels);
    m_process->start(QStringLiteral("python3"), arguments);

    // It prints "listening on 127.0.0.1:PORT" once it accepts connections.
    QByteArray output;
    QDeadlineTimer deadline(30000);
    static const QRegularExpression listening(QStringLiteral("listening on 127\\.0\\.0\\.1:(\\d+)"));
    while (!deadline.hasExpired() && m_process->state() != QProcess::NotRunning) {
        m_process->waitForReadyRead(100);
        output += m_process->readAllStandardOutput();
        const QRegularExpressionMatch match = listening.match(QString::fromUtf8(output));
        if (match.hasMatch()) {
            m_port = match.captured(1).toInt();
            break;
        }
    }
    if (m_port == 0) {
        m_error = QStringLiteral("the membership service did not start: ")
                  + QString::fromUtf8(output + m_process->readAllStandardError());
        return;
    }
    m_tls = QSslConfiguration::defaultConfiguration();
    m_tls.setCaCertificates(QSslCertificate::fromPath(m_folder.filePath(QStringLiteral("tls/cert.pem"))));
}

MembershipService::~MembershipService()
{
    if (m_process->state() != QProcess::NotRunning) {
        m_process->terminate();
        if (!m_process->waitForFinished(5000)) {
            m_process->kill();
            m_process->waitForFinished(5000);
        }
    }
}

QString MembershipService::host() const
{
    return QStringLiteral("127.0.0.1:%1").arg(m_port);
}

QList<QJsonObject> MembershipService::requests() const
{
    QList<QJsonObject> result;
    QFile file(m_folder.filePath(QStringLiteral("requests.jsonl")));
    if (!file.open(QIODevice::ReadOnly))
        return result;
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (const QByteArray &line : lines) {
        if (!line.trimmed().isEmpty())
            result.append(QJsonDocument::fromJson(line).object());
    }
    return result;
}

QJsonObject MembershipService::account(const QString &email, const QString &password, const QJsonValue &id,
                                       const QString &name, const QString &answer)
{
    QJsonObject entry{{QStringLiteral("email"), email},
                      {QStringLiteral("password"), password},
                      {QStringLiteral("id"), id},
                      {QStringLiteral("name"), name}};
    if (!answer.isEmpty())
        entry.insert(QStringLiteral("answer"), answer);
    return entry;
}

} // namespace corvalo::testing
