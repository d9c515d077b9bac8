#include "core/screens/splash_screen_state.h"

#include "core/commands/docker.h"
#include "core/platform/url_opener.h"
#include "core/jobs/container_runner.h"
#include "core/jobs/container_user.h"
#include "core/jobs/explanations.h"
#include "core/engine/engine_choice.h"

#include <QCoroTimer>
#include <QPointer>

namespace corvalo {

SplashScreenState::SplashScreenState(const Services &services, QObject *parent)
    : ScreenState(parent)
    , m_services(services)
{
    services.engine->load(*services.preferences);
    _engineName = services.engine->context();
    if (!_engineName.isEmpty())
        _statusMessage = checkingRemoteText(_engineName);
}

QString SplashScreenState::checkingRemoteText(const QString &engine)
{
    return QStringLiteral("กำลังตรวจสอบความพร้อมของเครื่อง \"%1\" ที่รันเครื่องมือ...").arg(engine);
}

QString SplashScreenState::remoteNotAnsweringText(const QString &engine, bool timedOut)
{
    return timedOut ? QStringLiteral("เครื่อง \"%1\" ที่เลือกไว้สำหรับรันเครื่องมือไม่ตอบภายใน 10 วินาที").arg(engine)
                    : QStringLiteral("เครื่อง \"%1\" ที่เลือกไว้สำหรับรันเครื่องมือไม่ตอบ").arg(engine);
}

QCoro::Task<> SplashScreenState::_useThisComputer()
{
    EngineChoice &engine = *m_services.engine;
    engine.choose(QString(), {});
    co_await engine.keep(m_services.preferences);
    update([&] {
        _engineName.clear();
        _offersThisComputer = false;
        _needsSetup = false;
        _statusMessage = checkingText;
    });
    co_await _checkSystemRequirements();
}

QCoro::Task<> SplashScreenState::_checkSystemRequirements()
{
    QPointer<SplashScreenState> self(this);
    ContainerRunner *runner = m_services.runner;
    co_await QCoro::sleepFor(probeDelay);
    if (!self)
        co_return;

    bool ready = false;
    bool started = true;
    bool answered = true;
    QString said;
    try {
        const QStringList arguments = commands::engineInfo();
        // Bounded: an engine that accepts the question and never answers would otherwise
        // keep the screen on its checking text for good.
        const RunResult result = co_await runner->runToCompletion(arguments, nullptr,
                                                                  static_cast<int>(probeLimit.count()));
        ready = result.exitCode == 0 && !result.timedOut;
        answered = !result.timedOut;
        // `docker info` writes an engine it cannot reach into its report, on standard
        // output, and only a short word on its error stream.
        said = result.standardError + u'\n' + result.standardOutput;
        // The runner tells from the same report whose account the containers write as.
        if (ready && m_services.engine->isRemote())
            m_services.engine->learnEngine(result.standardOutput);
        else if (ready)
            m_services.containerUser->learnEngine(result.standardOutput);
    } catch (const std::exception &) {
        started = false;
    }
    if (!self)
        co_return;

    if (ready) {
        Q_EMIT engineReady();
        co_return;
    }
    if (started && m_services.engine->isRemote()) {
        // Another machine's engine: its name, why it did not answer when the client said
        // something a rule knows (an SSH failure, a refused key), and this computer's
        // engine offered instead.
        QString text = remoteNotAnsweringText(m_services.engine->context(), !answered);
        const explain::ToolFailure failure{explain::Tool::Ffmpeg, 1, said, {}, false, {}};
        if (const std::optional<QString> why = explain::forRun(failure))
            text += u'\n' + *why;
        else if (const QString last = said.trimmed().section(u'\n', -1).trimmed(); !last.isEmpty())
            text += u'\n' + last;
        update([&] {
            _engineName = m_services.engine->context();
            _statusMessage = text;
            _needsSetup = true;
            _offersThisComputer = true;
        });
        co_return;
    }
    update([&] {
        _statusMessage = !started ? missingText : answered ? notRunningText : notAnsweringText;
        _needsSetup = true;
        _offersThisComputer = false;
    });
}

void SplashScreenState::_downloadOrbStack()
{
    const QUrl url(m_services.settings.orbStackDownloadUrl);
    if (m_services.urls && m_services.urls->canOpen(url))
        m_services.urls->open(url);
}
} // namespace corvalo
