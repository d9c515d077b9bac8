#pragma once

#include "core/services.h"
#include "core/screen_state.h"

#include <QCoroTask>

#include <chrono>

namespace corvalo {

// The start-up screen's state: probes the container engine and tells the user whether
// it is missing or not running.
class SplashScreenState : public ScreenState
{
    Q_OBJECT
public:
    inline static const QString checkingText = QStringLiteral("กำลังตรวจสอบความพร้อมของระบบ...");
    inline static const QString notRunningText = QStringLiteral(
        "พบระบบทำงานเบื้องหลังแล้ว\nแต่คุณยังไม่ได้เปิดใช้งาน (กรุณาเปิด OrbStack หรือ Docker)");
    inline static const QString missingText = QStringLiteral(
        "คอมพิวเตอร์ของคุณยังไม่มี 'ระบบประมวลผลเบื้องหลัง'\nกรุณาติดตั้ง OrbStack เพื่อให้แอปทำงานได้ 100%");
    // An engine that takes the question and never answers (hung, or still starting):
    // the not-running warning, and a line that says it did not answer in time.
    inline static const QString notAnsweringText = QStringLiteral(
        "พบระบบทำงานเบื้องหลังแล้ว\nแต่คุณยังไม่ได้เปิดใช้งาน (กรุณาเปิด OrbStack หรือ Docker)\n"
        "ระบบเบื้องหลังไม่ตอบสนองภายใน 10 วินาที");

    // With another machine's engine chosen (EngineChoice), the page names it while it
    // checks, and when it does not answer says so with why, and offers this computer's.
    static QString checkingRemoteText(const QString &engine);
    static QString remoteNotAnsweringText(const QString &engine, bool timedOut);

    // Takes the member's choice of engine from the preferences first.
    SplashScreenState(const Services &services, QObject *parent = nullptr);

    QString _statusMessage = checkingText;
    bool _needsSetup = false;
    // The engine checked: empty for this computer's, else the context chosen.
    QString _engineName;
    // The chosen engine of another machine did not answer: "เครื่องนี้" is offered.
    bool _offersThisComputer = false;

    // The readiness probe: waits, runs `docker info`, and either announces that the
    // engine is ready or shows one of the warnings: not running, not answering, missing.
    QCoro::Task<> _checkSystemRequirements();
    // Opens the OrbStack download page when the system can open it.
    void _downloadOrbStack();
    // "เครื่องนี้": this computer's engine is chosen (and kept), and checked.
    QCoro::Task<> _useThisComputer();

    // How long the probe waits first; tests shorten it.
    std::chrono::milliseconds probeDelay{1500};
    // How long `docker info` has to answer before its client is ended and the engine is
    // told as one that does not answer (notAnsweringText says 10 seconds); tests shorten it.
    std::chrono::milliseconds probeLimit{10000};

Q_SIGNALS:
    // The engine answered: the start-up screen gives way to the sign-in gate.
    void engineReady();

private:
    const Services &m_services;
};

} // namespace corvalo
