#pragma once

#include "core/screens/splash_screen_state.h"

#include "core/services.h"
#include "core/screen_state.h"
#include <QCoroTask>
#include <QWidget>
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace corvalo {

class Spinner;

class SplashScreen : public QWidget
{
    Q_OBJECT
public:
    explicit SplashScreen(const Services &services, QWidget *parent = nullptr);

    SplashScreenState *state() const { return m_state; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void redraw();
    // The download and retry buttons, made when the engine check first asks for a setup:
    // most starts never show them, and the start's first window need not build them.
    void addSetupButtons();

    SplashScreenState *m_state;
    QVBoxLayout *m_layout;
    Spinner *m_spinner;
    QLabel *m_status;
    QPushButton *m_download = nullptr;
    QPushButton *m_thisComputer = nullptr; // offered when another machine's engine did not answer
    QPushButton *m_retry = nullptr;
    bool m_probeStarted = false;
};

} // namespace corvalo
