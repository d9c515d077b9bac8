/*
 * Gives the rail's foot controls their shared look and key handling, leaving the caption and the
 * click's action to the derived control, as ToolUpdateControl does.
 */
#include "ui/shell/rail_foot_button.h"

#include "ui/icons.h"
#include "ui/theme.h"
#include "ui/view_pieces.h"

#include <QKeyEvent>

namespace corvalo {

RailFootButton::RailFootButton(const QString &objectName, const QString &icon, QWidget *parent)
    : QToolButton(parent)
{
    setObjectName(objectName);
    setIcon(icons::icon(icon, theme::onSurface()));
    setIconSize(QSize(18, 18));
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    setAutoRaise(true);
    pieces::makeClickable(this);
    // A tool button keeps its hint's width by default; Expanding lets it fill the rail.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setStyleSheet(
        QStringLiteral("QToolButton { color: #c4cacd; font-size: 11px; border-radius: 10px; padding: 4px 2px; }"
                       "QToolButton:hover { background: #222b30; }"));
}

void RailFootButton::keyPressEvent(QKeyEvent *event)
{
    // click() emits clicked, so keys and mouse reach the same slot; Ctrl+Return falls through to
    // the base class.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier)
        click();
    else
        QToolButton::keyPressEvent(event);
}

} // namespace corvalo
