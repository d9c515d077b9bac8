#pragma once

#include "core/screens/batch_screen_state.h"

#include "core/services.h"
#include "core/log_screen_state.h"
#include <QCoroTask>
#include <QStringList>
#include <QWidget>
#include <optional>
class QCheckBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QPushButton;

namespace corvalo {

class AnnounceUrlField;
class BusyButton;

class BatchScreen : public QWidget
{
    Q_OBJECT
public:
    explicit BatchScreen(Services &services, QWidget *parent = nullptr);

    // The name, for assistive technology too, of the control of how many videos run at once.
    inline static const QString concurrencyName = QStringLiteral("ทำพร้อมกัน");

    BatchScreenState *state() const { return m_state; }

private:
    void redraw();

    BatchScreenState *m_state;
    AnnounceUrlField *m_announce;
    QPushButton *m_pick;
    QLabel *m_count;
    QCheckBox *m_mediaInfo;
    QCheckBox *m_autoPieceSize;
    QSpinBox *m_concurrency;
    QLineEdit *m_source;
    BusyButton *m_start;
};

} // namespace corvalo
