#pragma once

#include "core/services.h"
#include "core/job_screen_state.h"

#include <QCoroTask>
#include <QSizeF>
#include <QStringList>

#include <chrono>
#include <optional>

namespace corvalo {

// Pulls 16 stills at random times out of a video, lets the user choose one, lays a
// title over it and saves the result as a PNG poster.
class PosterScreenState : public JobScreenState
{
    Q_OBJECT
public:
    inline static const QString initialText = QStringLiteral("กรุณาเลือกไฟล์วิดีโอเพื่อเริ่มสร้างโปสเตอร์");
    inline static const QString initialTitle = QStringLiteral("ใส่ชื่อเรื่อง หรือ ข้อความที่นี่");

    explicit PosterScreenState(const Services &services, QObject *parent = nullptr);

    std::optional<QString> _selectedVideoPath;
    QStringList _framePaths;
    std::optional<QString> _selectedFramePath;
    bool _isExtracting = false;
    bool _isSaving = false;
    QString _statusMessage = initialText;
    QString _titleField = initialTitle;
    QSizeF _posterBox; // the preview's 16:9 box in units, as the view lays it out

    // Asks for a video (or takes a dropped one); a chosen one empties the grid and
    // forgets the chosen still.
    QCoro::Task<> _pickVideo();
    // Probes the duration and extracts 16 stills at random times, one after another.
    QCoro::Task<> _generateFrames();
    // Asks where to save, then renders the poster at twice the preview box's size into a
    // PNG, which is then offered to be shown.
    QCoro::Task<> _captureAndSavePoster();
    // The clicked still and the typed title, each in one update.
    void _chooseFrame(const QString &path) { assign(_selectedFramePath, std::optional<QString>(path)); }
    void _setTitle(const QString &text) { assign(_titleField, text); }
    // The preview box's exact size, which the export renders at; the view reports it.
    void _setPosterBox(const QSizeF &size);

    // How long the export waits before it captures; tests may shorten it.
    std::chrono::milliseconds captureDelay{150};

protected:
    QString endSummary() const override { return _statusMessage; }
    bool isBusy() const override { return _isExtracting || _isSaving; }
    void choose(const QStringList &chosen) override;
    // The fetch's line is the status text while it lasts.
    void showFetch(const std::optional<QString> &line) override;

private:
    // The probe and the stills, up to the status text of the outcome.
    QCoro::Task<> extractFrames(QString video, Job *job);
};

} // namespace corvalo
