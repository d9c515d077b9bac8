#pragma once

#include "core/screens/mediainfo_screen_state.h"
#include "core/services.h"

#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace corvalo {

// The MediaInfo screen: a video's technical report in a read-only monospace view, with
// buttons that copy it to the clipboard or save it as a text file.
class MediaInfoScreen : public QWidget
{
    Q_OBJECT
public:
    explicit MediaInfoScreen(const Services &services, QWidget *parent = nullptr);

    MediaInfoScreenState *state() const { return m_state; }

private:
    void redraw();

    MediaInfoScreenState *m_state;
    QPushButton *m_pick;
    QPushButton *m_start;
    QLabel *m_status;
    QPlainTextEdit *m_report;
    QPushButton *m_copy;
    QPushButton *m_save;
};

} // namespace corvalo
