#pragma once

#include <QCoroTask>
#include <QString>

class QWidget;

namespace corvalo {

class SessionJobs;

// What the window asks before it ends the running jobs, and its confirming button.
struct StopJobsQuestion
{
    QString question;
    QString confirmLabel;
};

inline const StopJobsQuestion quitQuestion{QStringLiteral("ต้องการหยุดงานและออกจากโปรแกรมหรือไม่?"),
                                           QStringLiteral("หยุดและออก")};
inline const StopJobsQuestion signOutQuestion{QStringLiteral("ต้องการหยุดงานและออกจากระบบหรือไม่?"),
                                              QStringLiteral("หยุดและออกจากระบบ")};
inline const QString cancelLabel = QStringLiteral("ยกเลิก");

// With no job running, yields true at once. Otherwise asks in a dialog titled "Corvalo"
// over `window` (without blocking the event loop) whether to stop every running job;
// on confirmation stops them all, waits until their containers have ended and yields
// true; on cancel yields false and everything runs on.
QCoro::Task<bool> stopJobsFirst(QWidget *window, SessionJobs &jobs, StopJobsQuestion question);

} // namespace corvalo
