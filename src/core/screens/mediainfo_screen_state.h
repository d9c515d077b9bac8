#pragma once

#include "core/job_screen_state.h"
#include "core/services.h"

#include <QCoroTask>
#include <QString>

#include <optional>

namespace corvalo {

// The MediaInfo screen: the technical report of one video, as trackers ask for it
// beside the torrent, shown whole, copied to the clipboard or saved as a text file.
// The report names the video alone, never its folder.
class MediaInfoScreenState : public JobScreenState
{
    Q_OBJECT
public:
    inline static const QString initialText = QStringLiteral("กรุณาเลือกไฟล์วิดีโอเพื่อเริ่มต้น");
    inline static const QString readingText = QStringLiteral("กำลังอ่านข้อมูลไฟล์ด้วย MediaInfo...");
    inline static const QString doneText = QStringLiteral("อ่านข้อมูลเสร็จสมบูรณ์! คัดลอกหรือบันทึกรายงานได้เลย");
    inline static const QString copiedNotice = QStringLiteral("📋 คัดลอกรายงาน MediaInfo แล้ว");
    inline static const QString savedText = QStringLiteral("✅ บันทึกรายงาน MediaInfo แล้ว: ");
    inline static const QString saveFailedText = QStringLiteral("❌ เกิดข้อผิดพลาดในการบันทึก: ");

    explicit MediaInfoScreenState(const Services &services, QObject *parent = nullptr);

    std::optional<QString> _selectedFilePath;
    bool _isReading = false;
    QString _statusMessage = initialText;
    // The last report made for the chosen video, as shown, copied and saved.
    std::optional<QString> _report;

    // Asks for a video (or takes a dropped one); a chosen one forgets the report shown.
    QCoro::Task<> _pickFile();
    // Makes the report of the chosen video and shows it.
    QCoro::Task<> _readMediaInfo();
    // Puts the whole report on the system's clipboard and says so in a notice.
    void _copyReport();
    // Writes the report, as shown, in UTF-8 to a file the user chooses in the save
    // panel; the panel asks before a file of that name is replaced.
    QCoro::Task<> _saveReport();

protected:
    QString endSummary() const override { return _statusMessage; }
    bool isBusy() const override { return _isReading; }
    void choose(const QStringList &chosen) override;
    // The fetch's line is the status text while it lasts.
    void showFetch(const std::optional<QString> &line) override;

private:
    // The mediainfo run and its outcome in the status text; a report made is shown.
    QCoro::Task<> readReport(QString video, Job *job);
};

} // namespace corvalo
