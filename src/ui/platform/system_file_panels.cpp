#include "ui/platform/system_file_panels.h"

#include <QCoroSignal>
#include <QFileDialog>
#include <QPointer>

namespace corvalo {

SystemFilePanels::SystemFilePanels(QWidget *window)
    : m_window(window)
{
}

QString SystemFilePanels::nameFilter(const FileTypeGroup &group)
{
    QStringList patterns;
    for (const QString &extension : group.extensions)
        patterns.append(QStringLiteral("*.") + extension);
    return group.label + QStringLiteral(" (") + patterns.join(u' ') + u')';
}

namespace {

// Shows the dialog without a nested event loop and yields the chosen paths, or an
// empty list when the user cancelled.
QCoro::Task<QStringList> runDialog(QFileDialog *dialog)
{
    QPointer<QFileDialog> guard(dialog);
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    dialog->open();
    const int result = co_await qCoro(dialog, &QFileDialog::finished);
    QStringList chosen;
    if (guard && result == QDialog::Accepted)
        chosen = guard->selectedFiles();
    if (guard)
        guard->deleteLater();
    co_return chosen;
}

QFileDialog *makeDialog(QWidget *window, QFileDialog::FileMode mode, const std::optional<FileTypeGroup> &group,
                        const std::optional<QString> &startFolder)
{
    auto *dialog = new QFileDialog(window);
    dialog->setFileMode(mode);
    if (group)
        dialog->setNameFilter(SystemFilePanels::nameFilter(*group));
    if (startFolder)
        dialog->setDirectory(*startFolder);
    return dialog;
}

} // namespace

QCoro::Task<std::optional<QString>> SystemFilePanels::openFile(std::optional<FileTypeGroup> group,
                                                               std::optional<QString> startFolder)
{
    const QStringList chosen = co_await runDialog(makeDialog(m_window, QFileDialog::ExistingFile, group, startFolder));
    co_return chosen.isEmpty() ? std::nullopt : std::optional<QString>(chosen.first());
}

QCoro::Task<QStringList> SystemFilePanels::openFiles(std::optional<FileTypeGroup> group,
                                                     std::optional<QString> startFolder)
{
    co_return co_await runDialog(makeDialog(m_window, QFileDialog::ExistingFiles, group, startFolder));
}

QCoro::Task<std::optional<QString>> SystemFilePanels::saveFile(FileTypeGroup group, QString suggestedName,
                                                               std::optional<QString> startFolder)
{
    QFileDialog *dialog = makeDialog(m_window, QFileDialog::AnyFile, group, startFolder);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->selectFile(suggestedName);
    const QStringList chosen = co_await runDialog(dialog);
    co_return chosen.isEmpty() ? std::nullopt : std::optional<QString>(chosen.first());
}

QCoro::Task<std::optional<QString>> SystemFilePanels::chooseFolder(std::optional<QString> startFolder)
{
    QFileDialog *dialog = makeDialog(m_window, QFileDialog::Directory, std::nullopt, startFolder);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    const QStringList chosen = co_await runDialog(dialog);
    co_return chosen.isEmpty() ? std::nullopt : std::optional<QString>(chosen.first());
}

} // namespace corvalo
