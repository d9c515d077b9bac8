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
    // The cookies file's buttons; the explanations of a site's refusals name the first.
    inline static const QString pickCookiesText = QStringLiteral("เลือกไฟล์คุกกี้");
    inline static const QString clearCookiesText = QStringLiteral("ล้าง");

    explicit YtdScreenState(Services &services, QObject *parent = nullptr);

    QString _urlField;   // the user's typing changes it directly
    QString _proxyField; // likewise
    std::optional<QString> _outputDirectory;
    const QStringList _qualities;
    QString _selectedQuality;
    const QStringList _formats;
    QString _selectedFormat = QStringLiteral("MKV");
    bool _isDownloading = false;
    // The user's cookies file, for sites that serve only someone signed in; kept in the
    // preferences. Taken when a run starts; each address of the run gets a fresh copy.
    std::optional<QString> _cookiesFile;

    // Asks for the destination folder (or takes a dropped one); a cancelled panel
    // changes nothing.
    QCoro::Task<> _pickDirectory();
    // Downloads every address of the address field, one after another; when any of them
    // came down, the destination folder is offered to be shown.
    QCoro::Task<> _startDownload();
    // Asks for a cookies file; one that is not a Netscape cookies file is refused with a
    // notice and changes nothing, as does a cancelled panel.
    QCoro::Task<> _pickCookiesFile();
    // Downloads without cookies from now on.
    void _clearCookiesFile();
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
    QCoro::Task<> download(QStringList queue, QString proxy, std::optional<QString> cookiesFile, Job *job);
};

} // namespace corvalo
