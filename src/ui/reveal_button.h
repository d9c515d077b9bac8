#pragma once

#include <QPushButton>
#include <QString>

namespace corvalo {

class JobScreenState;

// "เปิดโฟลเดอร์": shows the last job's output in the file manager. Shown only while the
// screen's state offers an output; the view places it after the log's last line or
// beside the status text.
class RevealButton : public QPushButton
{
    Q_OBJECT
public:
    inline static const QString caption = QStringLiteral("เปิดโฟลเดอร์");

    RevealButton(JobScreenState *state, QWidget *parent);

private:
    void redraw();

    JobScreenState *m_state;
};

} // namespace corvalo
