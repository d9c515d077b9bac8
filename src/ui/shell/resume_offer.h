#pragma once

#include <QFrame>

class QLabel;
class QPushButton;

namespace corvalo {

class Resumption;

// The offer of an earlier session's unfinished work: "มีงานค้างจากครั้งก่อน", what the
// work is and when it began, and the buttons "ทำต่อ" and "ทิ้ง" (so named for assistive
// technology too). Hidden while nothing is offered. The main window shows one above the
// tool screen, the jobs list one at its top; both act on the same offer.
class ResumeOfferBar : public QFrame
{
    Q_OBJECT
public:
    explicit ResumeOfferBar(Resumption &resumption, QWidget *parent = nullptr);

    // The text the bar shows of the offered work.
    QString text() const;

Q_SIGNALS:
    // "ทำต่อ" handed the work to the screen of `tool`.
    void resumed(const QString &tool);

private:
    void redraw();

    Resumption &m_resumption;
    QLabel *m_text;
    QPushButton *m_resume;
    QPushButton *m_discard;
};

} // namespace corvalo
