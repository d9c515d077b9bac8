#pragma once

#include <QList>
#include "ui/shell/rail_foot_button.h"

class QDialog;
class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace corvalo {

struct Services;
class ToolUpdateState;

// The control at the foot of the rail that brings the tools up to date ("อัปเดตเครื่องมือ"):
// a click (or Space, Enter, Return) starts the update and opens a small window with its
// progress, a line for each image (a label of its own, which assistive technology reads
// by its text), and a stop button. While jobs run the update is
// refused with a notice and the window stays closed.
class ToolUpdateControl : public RailFootButton
{
    Q_OBJECT
public:
    inline static const QString name = QStringLiteral("อัปเดตเครื่องมือ");

    explicit ToolUpdateControl(Services &services, QWidget *parent = nullptr);

    ToolUpdateState *state() const { return m_state; }
    QDialog *panel() const { return m_panel; }

private:
    void start();
    void redraw();
    void showAnswers(const QStringList &answers);

    ToolUpdateState *m_state;
    QDialog *m_panel;
    QLabel *m_status;
    QProgressBar *m_bar;
    QWidget *m_results; // the answers under one accessible name
    QVBoxLayout *m_answerRows;
    QList<QLabel *> m_answers; // one for each image, in the update's order
    QPushButton *m_stop;
    QPushButton *m_close;
};

} // namespace corvalo
