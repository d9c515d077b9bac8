#pragma once

#include "core/job_screen_state.h"
#include "core/screen_state.h"
#include "core/services.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QStringList>

namespace corvalo {

class Job;

// Bringing the tool images up to date, from the control at the foot of the rail:
// each image fetched in turn with its progress, then a line for each that says whether a
// newer one came and when the image there was made. It waits until no job runs (a
// notice says so), and no job starts while it runs. It is listed with the jobs while it
// runs, so quitting asks first and stops it.
class ToolUpdateState : public ScreenState
{
    Q_OBJECT
public:
    inline static const QString description = QStringLiteral("อัปเดตเครื่องมือ");
    inline static const QString newerText = QStringLiteral("มีรุ่นใหม่");
    inline static const QString currentText = QStringLiteral("เป็นรุ่นล่าสุดแล้ว");
    inline static const QString busyNotice = QStringLiteral("มีงานที่กำลังทำอยู่ อัปเดตเครื่องมือได้เมื่องานเสร็จแล้ว");
    inline static const QString refusalNotice = QStringLiteral("กำลังอัปเดตเครื่องมือ เริ่มงานใหม่ได้เมื่ออัปเดตเสร็จแล้ว");
    inline static const QString doneText = QStringLiteral("อัปเดตเครื่องมือเสร็จแล้ว");
    // An image the engine said nothing of after its fetch.
    inline static const QString unknownText = QStringLiteral("ไม่ทราบสถานะหลังอัปเดต (Docker ไม่ตอบว่ามีรุ่นใด)");
    // How an update in which some fetches failed ended: how many of all failed, with a
    // ⚠️, or with a ❌ when none succeeded.
    static QString failedText(qsizetype failed, qsizetype total);

    explicit ToolUpdateState(const Services &services, QObject *parent = nullptr);
    ~ToolUpdateState() override;

    // The images, in the order they are fetched (the table of tools' updated ones).
    static QStringList images();

    bool _isUpdating = false;
    QString _statusMessage; // what is being done now, or how the last update ended
    QStringList _results;   // a line for each image of the last update
    JobProgress _progress;  // the fetch in flight; its position is "[2/4]"
    QPointer<Job> _job;

    // Fetches each image in turn, unless a job runs (then a notice, nothing else).
    QCoro::Task<> _updateTools();
    // Stops the update: the fetch in flight ends, the images not reached yet stay as
    // they are.
    void _stop();

private:
    const Services &m_services;
};

} // namespace corvalo
