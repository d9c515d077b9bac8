#pragma once

#include "core/services.h"
#include "core/log_screen_state.h"

#include <QCoroTask>
#include <QStringList>

#include <optional>

namespace corvalo {

// The converter's state: one source video, the target format, and a job that copies
// the video's streams into a new file of that format beside it.
class ConverterScreenState : public LogScreenState
{
    Q_OBJECT
public:
    inline static const QString startLine = QStringLiteral("🚀 เริ่มระบบแปลงนามสกุลไฟล์วิดีโอ (Remux)...");
    inline static const QString noFileNotice = QStringLiteral("กรุณาเลือกไฟล์วิดีโอต้นฉบับก่อน");
    inline static const QString separatorLine = QStringLiteral("-----------------------------------------");
    inline static const QString successLine = QStringLiteral("🎉 แปลงไฟล์สำเร็จ! ไฟล์ใหม่ถูกบันทึกไว้ที่เดียวกับไฟล์ต้นฉบับ");
    inline static const QString startFailurePrefix = QStringLiteral("❌ ไม่สามารถรันระบบได้: ");

    explicit ConverterScreenState(Services &services, QObject *parent = nullptr);

    std::optional<QString> _selectedFilePath;
    QString _selectedFormat = QStringLiteral("MP4");
    const QStringList _formats{QStringLiteral("MP4"), QStringLiteral("MKV"), QStringLiteral("WEBM")};
    bool _isConverting = false;

    // Asks for a video in the open panel; a cancelled panel changes nothing. A dropped
    // video is taken the same way.
    QCoro::Task<> _pickFile();
    // Runs one conversion of the chosen file into the chosen format.
    QCoro::Task<> _startConversion();
    // The drop-down's choice; a running conversion keeps the format it started with.
    void _selectFormat(const QString &format);

protected:
    bool isBusy() const override { return _isConverting; }
    void choose(const QStringList &chosen) override;

private:
    // The conversion itself, from its place lines to its closing line; a finished one
    // offers the new file to be shown.
    QCoro::Task<> convert(QString sourcePath, QString format, Job *job);
};

} // namespace corvalo
