#pragma once

#include <QObject>

class QBoxLayout;
class QLabel;
class QProgressBar;
class QPushButton;
class QWidget;

namespace corvalo {

class JobScreenState;

// The stop button and the progress row of a screen's job, drawn from the screen's
// state and shown only while a job runs. The view places the button beside its busy
// main button and the row under it.
class JobControls : public QObject
{
    Q_OBJECT
public:
    inline static const QString stopText = QStringLiteral("⏹️ หยุด");
    inline static const QString stopName = QStringLiteral("หยุด");
    inline static const QString progressName = QStringLiteral("ความคืบหน้า");

    JobControls(JobScreenState *state, QWidget *parent);

    QPushButton *stopButton() const { return m_stop; }
    QWidget *progressRow() const { return m_row; }
    // The usual arrangement: `mainButton` with the stop button beside it (the main
    // button takes the row's width when `stretch`), the progress row under both.
    QBoxLayout *around(QWidget *mainButton, bool stretch = true);

private:
    void redraw();

    JobScreenState *m_state;
    QPushButton *m_stop;
    QWidget *m_row;
    QProgressBar *m_bar;
    QLabel *m_text;
};

} // namespace corvalo
