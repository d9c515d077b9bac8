#pragma once

#include "core/services.h"
#include "core/job_screen_state.h"

#include <QCoroTask>
#include <QStringList>

#include <optional>

namespace corvalo {

// The contact sheet's pure pieces: reading the typed numbers, the sheet's name and its command.
namespace thumbnail {

inline const QString customWidth = QStringLiteral("กำหนดเอง");

// The text, trimmed, read as a decimal whole number; `fallback` when it is not one.
// No range is tested: "0" and "-100" are read as they are.
int wholeNumberOr(const QString &text, int fallback);

// Columns first: 4 and 6 give "4x6".
QString gridText(int columns, int rows);

// The sheet's file name: the video's base name without its last extension, then
// "_thumb.jpg" ("trip.part1.mp4" gives "trip.part1_thumb.jpg", "trip" gives "trip_thumb.jpg").
QString sheetName(const QString &videoPath);

// The contact sheet of the video at `videoPath`, made beside it.
QStringList sheetArguments(const QString &videoPath, const QString &grid, int width);

} // namespace thumbnail

class ThumbnailScreenState : public JobScreenState
{
    Q_OBJECT
public:
    inline static const QString initialText = QStringLiteral("กรุณาเลือกไฟล์วิดีโอเพื่อเริ่มต้น");
    inline static const QStringList _widthOptions{QStringLiteral("1024"), QStringLiteral("1920"),
                                                  QStringLiteral("2048"), QStringLiteral("4096"),
                                                  thumbnail::customWidth};

    explicit ThumbnailScreenState(const Services &services, QObject *parent = nullptr);

    std::optional<QString> _selectedFilePath;
    bool _isGenerating = false;
    QString _statusMessage = initialText;
    std::optional<QString> _thumbnailPath;
    QString _columnsField = QStringLiteral("4");
    QString _rowsField = QStringLiteral("4");
    QString _selectedWidth = QStringLiteral("1024");
    QString _customWidthField = QStringLiteral("1024");

    // Asks for a video (or takes a dropped one); a chosen one forgets the sheet shown so far.
    QCoro::Task<> _pickFile();
    // Makes the contact sheet of the chosen video and shows it.
    QCoro::Task<> _generateThumbnail();
    // What the user types or chooses, each in one update.
    void _setColumns(const QString &text) { assign(_columnsField, text); }
    void _setRows(const QString &text) { assign(_rowsField, text); }
    void _setCustomWidth(const QString &text) { assign(_customWidthField, text); }
    void _selectWidth(const QString &option) { assign(_selectedWidth, option); }

protected:
    QString endSummary() const override { return _statusMessage; }
    bool isBusy() const override { return _isGenerating; }
    void choose(const QStringList &chosen) override;
    // The fetch's line is the status text while it lasts.
    void showFetch(const std::optional<QString> &line) override;

private:
    // The vcsi run and its outcome in the status text; a sheet made is offered to be shown.
    QCoro::Task<> makeSheet(QString video, QString grid, int width, Job *job);
};

} // namespace corvalo
