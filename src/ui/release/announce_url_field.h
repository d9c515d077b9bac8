#pragma once

#include "core/release/announce_url_state.h"

#include "core/services.h"
#include <QByteArray>
#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>
class QLabel;
class QLineEdit;
class QToolButton;

namespace corvalo {

// The announce address field: a caption, an outlined line with a link icon in front and
// two icon buttons at its end (load from a file, save to a file). It is enabled at all
// times, also while its screen runs a job.
class AnnounceUrlField : public QWidget
{
    Q_OBJECT
public:
    AnnounceUrlField(AnnounceUrlState *state, const QString &caption, QWidget *parent = nullptr);

    // Shows the state's text, leaving the cursor alone when it is already shown.
    void redraw();

    QLineEdit *lineEdit() const { return m_edit; }
    QToolButton *loadButton() const { return m_load; }
    QToolButton *saveButton() const { return m_save; }

private:
    QPointer<AnnounceUrlState> m_state;
    QLabel *m_caption;
    QLineEdit *m_edit;
    QToolButton *m_load;
    QToolButton *m_save;
};

} // namespace corvalo
