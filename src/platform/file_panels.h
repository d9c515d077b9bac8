#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

namespace corvalo {

// A labelled group of file types, shown in a panel's type menu: "Video files" with
// "mp4", "mkv", ... (extensions without the dot).
struct FileTypeGroup
{
    QString label;
    QStringList extensions;
};

// The system's open, save and choose-folder panels. A cancelled panel yields nothing.
class FilePanels
{
public:
    virtual ~FilePanels() = default;

    virtual QCoro::Task<std::optional<QString>> openFile(std::optional<FileTypeGroup> group) = 0;
    // Several files; an empty list when cancelled.
    virtual QCoro::Task<QStringList> openFiles(std::optional<FileTypeGroup> group) = 0;
    virtual QCoro::Task<std::optional<QString>> saveFile(FileTypeGroup group, QString suggestedName) = 0;
    virtual QCoro::Task<std::optional<QString>> chooseFolder() = 0;
};

// The panels of the desktop, opened as window-modal sheets of `window` without
// blocking the event loop.
class SystemFilePanels : public FilePanels
{
public:
    explicit SystemFilePanels(QWidget *window);

    QCoro::Task<std::optional<QString>> openFile(std::optional<FileTypeGroup> group) override;
    QCoro::Task<QStringList> openFiles(std::optional<FileTypeGroup> group) override;
    QCoro::Task<std::optional<QString>> saveFile(FileTypeGroup group, QString suggestedName) override;
    QCoro::Task<std::optional<QString>> chooseFolder() override;

    // "Video files (*.mp4 *.mkv)": the name filter of a group.
    static QString nameFilter(const FileTypeGroup &group);

private:
    QWidget *m_window;
};

} // namespace corvalo
