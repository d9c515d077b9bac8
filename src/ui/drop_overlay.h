#pragma once

#include "core/picking.h"

#include <QString>
#include <QStringList>
#include <QWidget>

class QDropEvent;
class QMimeData;

namespace corvalo {

class JobScreenState;

// The drop target of a tool screen: a dashed outline over the whole screen while local
// files are dragged over it, in the accent colour with what a drop would choose, or in
// red with why it would be refused. It answers the screen's drag-and-drop events: the
// dragged paths are weighed by the screen's state as they come in and handed to it when
// dropped, so a refused drop still lands and its notice is shown. A drop is always
// taken as a copy: the source never removes what it dragged.
class DropOverlay : public QWidget
{
    Q_OBJECT
public:
    inline static const QString areaName = QStringLiteral("พื้นที่วางไฟล์");
    inline static const QString chooseOneText = QStringLiteral("ปล่อยเพื่อเลือก %1");
    inline static const QString chooseSeveralText = QStringLiteral("ปล่อยเพื่อเลือก %1 ไฟล์");

    // Covers `screen` and takes its drops for `state`.
    DropOverlay(JobScreenState *state, QWidget *screen);

    // The local files and folders a drag carries, in order; empty when it carries none.
    static QStringList localPaths(const QMimeData *data);

    // What the outline says now; accepting when the dragged paths would be taken.
    QString hint() const { return m_hint; }
    bool isAccepting() const { return m_accepting; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // Shows the outline for what a drop of `paths` would come to.
    void showFor(const QStringList &paths);
    // Takes the drag as a copy when its source allows one; false when it does not.
    static bool takeAsCopy(QDropEvent *event);

    JobScreenState *m_state;
    QWidget *m_screen;
    QString m_hint;
    bool m_accepting = false;
};

} // namespace corvalo
