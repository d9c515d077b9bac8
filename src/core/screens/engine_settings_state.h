#pragma once

#include "core/engine/engine_choice.h"
#include "core/screen_state.h"
#include "core/services.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

namespace corvalo {

// The panel of the engine the tools run on ("เครื่องที่รันเครื่องมือ"): this computer's
// ("เครื่องนี้", the client's own choice) or a Docker context of the client's, one that
// the panel can make from an address; and, for another machine's engine, its remote
// path mappings, each with a check. A choice or a change is kept in the member's
// preferences at once (cleared at sign-out with the rest).
class EngineSettingsState : public ScreenState
{
    Q_OBJECT
public:
    inline static const QString thisComputer = QStringLiteral("เครื่องนี้");
    inline static const QString busyNotice = QStringLiteral("มีงานที่กำลังทำอยู่ เปลี่ยนเครื่องที่รันเครื่องมือได้เมื่องานเสร็จแล้ว");

    explicit EngineSettingsState(const Services &services, QObject *parent = nullptr);

    // "เครื่องนี้", then the contexts of the client other than its current one.
    QStringList _engines{thisComputer};
    // The context chosen; empty for this computer.
    QString _selectedEngine;
    // It is another machine's engine: its folders are mapped.
    bool _isRemote = false;
    bool _isListing = false;
    // The mappings of the chosen engine, each with the answer of its last check (empty
    // until checked) and whether its check runs.
    QList<PathMapping> _mappings;
    QStringList _checkAnswers;
    QList<bool> _isChecking;
    // The fields of a new mapping.
    QString _localFolder;
    QString _remoteFolder;
    // The fields of a new engine: its address (ssh://user@host[:port] or
    // tcp://host:port), an optional name, and for tcp:// the folder of its TLS files
    // (ca.pem, cert.pem, key.pem, as Docker's DOCKER_CERT_PATH holds them).
    QString _address;
    QString _engineName;
    QString _tlsFolder;
    bool _isAdding = false;
    // What the panel did last, or why it could not.
    QString _statusMessage;

    // Lists the engines again (the client's contexts, bounded).
    QCoro::Task<> _loadEngines();
    // Chooses the engine named as in _engines ("เครื่องนี้" or a context), unless a job
    // runs: its stop must reach the engine it runs on.
    QCoro::Task<> _selectEngine(QString name);
    // Adds the mapping of the two fields to the chosen engine's (one whose local folder
    // is mapped already is replaced), or says why it cannot be kept.
    QCoro::Task<> _addMapping();
    QCoro::Task<> _removeMapping(int index);
    QCoro::Task<> _checkMapping(int index);
    // The folder panel for the local folder of a new mapping, or the TLS files' folder.
    QCoro::Task<> _pickLocalFolder();
    QCoro::Task<> _pickTlsFolder();
    // Makes a Docker context from the address (so the user's command line sees it too),
    // lists the engines again and chooses it.
    QCoro::Task<> _addEngine();

    // The context name for `address` when none is given: its host, in the characters a
    // context name may hold ("nas.local", "192.168.1.20").
    static QString nameFor(const QString &address);

private:
    void showChoice();
    QCoro::Task<> keep();

    const Services &m_services;
};

} // namespace corvalo
