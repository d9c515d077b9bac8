#include "ui/shell/resume_offer.h"

#include "core/record/resumption.h"
#include "ui/view_pieces.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace corvalo {

ResumeOfferBar::ResumeOfferBar(Resumption &resumption, QWidget *parent)
    : QFrame(parent)
    , m_resumption(resumption)
    , m_text(new QLabel(this))
    , m_resume(new QPushButton(Resumption::resumeCaption, this))
    , m_discard(new QPushButton(Resumption::discardCaption, this))
{
    setObjectName(QStringLiteral("resumeOffer"));
    setAccessibleName(Resumption::offerText);
    setStyleSheet(QStringLiteral("#resumeOffer { background: #33402a; border-radius: 10px; }"
                                 "#resumeOffer QLabel { color: #e0e4e6; }"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 10, 10, 10);
    row->setSpacing(8);
    m_text->setObjectName(QStringLiteral("resumeOfferText"));
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    row->addWidget(m_text, 1);
    for (QPushButton *button : {m_resume, m_discard}) {
        button->setAccessibleName(button->text());
        button->setAutoDefault(false);
        pieces::makeClickable(button);
        row->addWidget(button);
    }
    m_resume->setObjectName(QStringLiteral("resumeButton"));
    m_resume->setAccessibleDescription(QStringLiteral("ทำงานที่ค้างไว้ต่อจากที่หยุด"));
    m_discard->setObjectName(QStringLiteral("discardButton"));
    m_discard->setAccessibleDescription(QStringLiteral("ลบเฉพาะไฟล์ที่ทำค้างไว้ ไฟล์ที่เสร็จแล้วยังอยู่"));
    connect(m_resume, &QPushButton::clicked, this, [this] {
        const QString tool = m_resumption.resume();
        if (!tool.isEmpty())
            Q_EMIT resumed(tool);
    });
    connect(m_discard, &QPushButton::clicked, this, [this] { m_resumption.discard(); });
    connect(&m_resumption, &Resumption::changed, this, &ResumeOfferBar::redraw);
    redraw();
}

QString ResumeOfferBar::text() const
{
    const std::optional<RecordedJob> &offered = m_resumption.offered();
    if (!offered)
        return {};
    return Resumption::offerText + QStringLiteral(": ") + offered->description + QStringLiteral(" (เริ่ม ")
           + offered->started.toLocalTime().toString(QStringLiteral("d/M/yyyy HH:mm")) + QStringLiteral(")");
}

void ResumeOfferBar::redraw()
{
    const QString shown = text();
    m_text->setText(shown);
    m_text->setAccessibleName(shown);
    setVisible(!shown.isEmpty());
}

} // namespace corvalo
