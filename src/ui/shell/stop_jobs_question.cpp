#include "ui/shell/stop_jobs_question.h"

#include "core/jobs/session_jobs.h"
#include "core/jobs/job.h"

#include <QCoroSignal>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

namespace corvalo {

QCoro::Task<bool> stopJobsFirst(QWidget *window, SessionJobs &jobs, StopJobsQuestion question)
{
    QStringList running;
    for (const Job *job : jobs.running())
        running.append(job->description());
    if (running.isEmpty())
        co_return true;

    QPointer<QMessageBox> dialog = new QMessageBox(window);
    dialog->setObjectName(QStringLiteral("stopJobsQuestion"));
    dialog->setIcon(QMessageBox::Warning);
    dialog->setWindowTitle(QStringLiteral("Corvalo"));
    dialog->setText(runningJobsText(running, question.question));
    QPushButton *confirm = dialog->addButton(question.confirmLabel, QMessageBox::DestructiveRole);
    confirm->setObjectName(QStringLiteral("confirmStopButton"));
    QPushButton *cancel = dialog->addButton(cancelLabel, QMessageBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancelStopButton"));
    dialog->setDefaultButton(cancel);
    dialog->setEscapeButton(cancel);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->open();
    co_await qCoro(dialog.data(), &QMessageBox::finished);
    const bool confirmed = dialog && dialog->clickedButton() == confirm;
    if (dialog)
        dialog->deleteLater();
    if (!confirmed)
        co_return false;
    co_await jobs.stopAll();
    co_return true;
}

} // namespace corvalo
