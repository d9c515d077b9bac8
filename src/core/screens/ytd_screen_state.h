#pragma once

#include "core/services.h"
#include "core/log_screen_state.h"

#include <QCoroTask>
#include <QStringList>

#include <optional>

namespace corvalo {

// The downloader's state: addresses, proxy, quality, container and folder, and a job
// that downloads the addresses one after another into the folder.
class YtdScreenState : public LogScreenState
{
    Q_OBJECT
public:
    inline static const QString noAddressNotice = QStringLiteral("กรุณากรอก URL วิดีโอ อย่างน้อย 1 ลิงก์");
    inline static const QString noFolderNotice = QStringLiteral("กรุณาเลือกโฟลเดอร์ปลายทาง");
    inline static const QString separatorLine = QStringLiteral("-----------------------------------------");
    inline static const QString startFailurePrefix = QStringLiteral("❌ ไม่สามารถรันระบบได้: ");
    inline static const QString errorPrefix = QStringLiteral("❌ Error: ");

    explicit YtdScreenState(Services &services, QObject *parent = nullptr);

    QString _urlField;   // the user's typing changes it directly
    QString _proxyField; // likewise
    std::optional<QString> _outputDirectory;
    const QStringList _qualities;
    QString _selectedQuality;
    const QStringList _formats;
    QString _selectedFormat = QStringLiteral("MKV");
    bool _isDownloading = false;

    // Asks for the destination folder (or takes a dropped one); a cancelled panel
    // changes nothing.
    QCoro::Task<> _pickDirectory();
    // Downloads every address of the address field, one after another; when any of them
    // came down, the destination folder is offered to be shown.
    QCoro::Task<> _startDownload();
    // What the user types, each in one update.
    void _setUrlText(const QString &text) { assign(_urlField, text); }
    void _setProxy(const QString &text) { assign(_proxyField, text); }
    // The drop-downs' choices; they apply from the next address of a running queue on.
    void _selectQuality(const QString &quality);
    void _selectFormat(const QString &format);

protected:
    bool isBusy() const override { return _isDownloading; }
    void choose(const QStringList &chosen) override;

private:
    // The queue itself, one address after another, up to its closing line.
    QCoro::Task<> download(QStringList queue, QString proxy, Job *job);
};

} // namespace corvalo
