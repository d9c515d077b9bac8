#pragma once

#include "core/screens/thumbnail_screen_state.h"

#include "core/services.h"
#include "core/screen_state.h"
#include <QCoroTask>
#include <QStringList>
#include <QWidget>
#include <optional>
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedLayout;

namespace corvalo {

class SheetView;
class Spinner;

class ThumbnailScreen : public QWidget
{
    Q_OBJECT
public:
    explicit ThumbnailScreen(const Services &services, QWidget *parent = nullptr);

    ThumbnailScreenState *state() const { return m_state; }

private:
    void redraw();

    ThumbnailScreenState *m_state;
    QLineEdit *m_columns;
    QLineEdit *m_rows;
    QComboBox *m_width;
    QWidget *m_customRow;
    QLineEdit *m_customWidth;
    QPushButton *m_pick;
    QPushButton *m_start;
    QLabel *m_status;
    QStackedLayout *m_pictureStack;
    Spinner *m_spinner;
    SheetView *m_sheet;
};

} // namespace corvalo
