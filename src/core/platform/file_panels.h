#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>

namespace corvalo {

// A labelled group of file types, shown in a panel's type menu: "Video files" with
// "mp4", "mkv", ... (extensions without the dot).
struct FileTypeGroup
{
    QString label;
    QStringList extensions;
};

namespace file_types {

// The videos that the thumbnail, poster and batch screens open.
inline FileTypeGroup videos()
{
    return {QStringLiteral("Video Files"),
            {QStringLiteral("mkv"), QStringLiteral("mp4"), QStringLiteral("avi"), QStringLiteral("webm")}};
}

// The videos that the converter re-wraps: more containers, under its own label.
inline FileTypeGroup convertibleVideos()
{
    return {QStringLiteral("Video files"),
            {QStringLiteral("mp4"), QStringLiteral("mkv"), QStringLiteral("webm"), QStringLiteral("avi"),
             QStringLiteral("mov"), QStringLiteral("ts")}};
}

} // namespace file_types

// The system's open, save and choose-folder panels. A cancelled panel yields nothing.
// Each opens in `startFolder` when one is given, else where the desktop chooses.
class FilePanels
{
public:
    virtual ~FilePanels() = default;

    virtual QCoro::Task<std::optional<QString>> openFile(std::optional<FileTypeGroup> group,
                                                         std::optional<QString> startFolder) = 0;
    // Several files; an empty list when cancelled.
    virtual QCoro::Task<QStringList> openFiles(std::optional<FileTypeGroup> group,
                                               std::optional<QString> startFolder) = 0;
    virtual QCoro::Task<std::optional<QString>> saveFile(FileTypeGroup group, QString suggestedName,
                                                         std::optional<QString> startFolder) = 0;
    virtual QCoro::Task<std::optional<QString>> chooseFolder(std::optional<QString> startFolder) = 0;
};

} // namespace corvalo
