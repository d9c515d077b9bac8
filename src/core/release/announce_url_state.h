#pragma once

#include "core/services.h"

#include <QByteArray>
#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

namespace corvalo {

class ScreenState;

// The content of an announce address file: strict UTF-8, trimmed at both ends of
// Unicode white space and the byte-order mark. Nothing when the bytes are not valid
// UTF-8.
std::optional<QString> decodeAnnounceFile(const QByteArray &bytes);

// The announce address of a screen that makes torrents: the text of its field and the
// operations that remember it, save it to a text file and load it from one. It lives
// inside its screen's state and makes its changes as that state's updates.
class AnnounceUrlState : public QObject
{
    Q_OBJECT
public:
    inline static const QString nothingToSaveText = QStringLiteral(
        "⚠️ ไม่มี URL ให้บันทึก");
    inline static const QString savedText = QStringLiteral("✅ บันทึก URL เป็นไฟล์ .txt สำเร็จแล้ว");
    inline static const QString saveFailedText = QStringLiteral("❌ เกิดข้อผิดพลาดในการบันทึก: ");
    inline static const QString loadedText = QStringLiteral("✅ โหลด URL และบันทึกเป็นค่าเริ่มต้นสำเร็จ");
    inline static const QString loadFailedText = QStringLiteral("❌ เกิดข้อผิดพลาดในการอ่านไฟล์: ");
    inline static const QString suggestedFileName = QStringLiteral("announce_url.txt");

    AnnounceUrlState(const Services &services, ScreenState *owner);

    // The field's text; starts as the configured default address.
    QString _announceUrlField;

    // The field's text without white space at its ends.
    QString trimmedText() const;
    // The user typed: only the field changes, nothing is stored.
    void setText(const QString &text);

    // The start-up load: a stored address that is not empty replaces the default.
    QCoro::Task<> loadStored();
    // Writes the trimmed address to a text file the user chooses.
    QCoro::Task<> _saveAnnounceUrl();
    // Reads the address from a text file the user chooses and stores it.
    QCoro::Task<> _loadAnnounceUrl();
    // Stores a trimmed address as the one to show next time; throws Failure.
    QCoro::Task<> store(QString trimmedAddress);
    // Stores the address a run is about to use. True once stored; otherwise the user is
    // told why in a notice, and the run does not begin.
    QCoro::Task<bool> keepForRun(QString trimmedAddress);

private:
    void notify(const QString &text);

    const Services &m_services;
    QPointer<ScreenState> m_owner;
};

} // namespace corvalo
