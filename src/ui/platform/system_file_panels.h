#pragma once

#include "core/platform/file_panels.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <optional>
class QWidget;

namespace corvalo {

// The panels of the desktop, opened as window-modal sheets of `window` without
// blocking the event loop, each in its start folder when one is given.
class SystemFilePanels : public FilePanels
{
public:
    explicit SystemFilePanels(QWidget *window);

    QCoro::Task<std::optional<QString>> openFile(std::optional<FileTypeGroup> group,
                                                 std::optional<QString> startFolder) override;
    QCoro::Task<QStringList> openFiles(std::optional<FileTypeGroup> group, std::optional<QString> startFolder) override;
    QCoro::Task<std::optional<QString>> saveFile(FileTypeGroup group, QString suggestedName,
                                                 std::optional<QString> startFolder) override;
    QCoro::Task<std::optional<QString>> chooseFolder(std::optional<QString> startFolder) override;

    // "Video files (*.mp4 *.mkv)": the name filter of a group.
    static QString nameFilter(const FileTypeGroup &group);

private:
    QWidget *m_window;
};

} // namespace corvalo
