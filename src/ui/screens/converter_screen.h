#pragma once

#include "core/screens/converter_screen_state.h"

#include "core/services.h"
#include "core/log_screen_state.h"
#include <QCoroTask>
#include <QStringList>
#include <QWidget>
#include <optional>
class QComboBox;
class QPushButton;

namespace corvalo {

class BusyButton;
class ElidedTextLabel;

class ConverterScreen : public QWidget
{
    Q_OBJECT
public:
    explicit ConverterScreen(Services &services, QWidget *parent = nullptr);

    ConverterScreenState *state() const { return m_state; }

private:
    void redraw();

    ConverterScreenState *m_state;
    QPushButton *m_pickButton;
    ElidedTextLabel *m_fileLabel;
    QComboBox *m_formatBox;
    BusyButton *m_startButton;
};

} // namespace corvalo
