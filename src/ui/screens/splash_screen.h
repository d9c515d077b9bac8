#pragma once

#include "core/screens/splash_screen_state.h"

#include "core/services.h"
#include "core/screen_state.h"
#include <QCoroTask>
#include <QWidget>
class QLabel;
class QPushButton;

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

    SplashScreenState *m_state;
    Spinner *m_spinner;
    QLabel *m_status;
    QPushButton *m_download;
    QPushButton *m_retry;
    bool m_probeStarted = false;
};

} // namespace corvalo
