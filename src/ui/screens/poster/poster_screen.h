#pragma once

#include "core/screens/poster_screen_state.h"

#include "core/services.h"
#include "core/screen_state.h"
#include <QCoroTask>
#include <QSizeF>
#include <QStringList>
#include <QWidget>
#include <optional>
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QStackedLayout;

namespace corvalo {

class BusyButton;
class FrameGrid;
class PosterPreview;

class PosterScreen : public QWidget
{
    Q_OBJECT
public:
    explicit PosterScreen(const Services &services, QWidget *parent = nullptr);

    PosterScreenState *state() const { return m_state; }

private:
    void redraw();
    QWidget *buildLeftColumn();
    QWidget *buildRightColumn();

    PosterScreenState *m_state;
    QPushButton *m_pick = nullptr;
    QLabel *m_status = nullptr;
    BusyButton *m_extract = nullptr;
    QStackedLayout *m_framesStack = nullptr;
    QScrollArea *m_framesScroll = nullptr;
    FrameGrid *m_grid = nullptr;
    QLineEdit *m_title = nullptr;
    PosterPreview *m_preview = nullptr;
    QPushButton *m_save = nullptr;
};

} // namespace corvalo
