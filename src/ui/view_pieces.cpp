#include "ui/view_pieces.h"

#include "ui/theme.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QPalette>
#include <QPushButton>
#include <QWidget>

namespace corvalo::pieces {

void makeClickable(QWidget *control)
{
    control->setCursor(Qt::PointingHandCursor);
}

void setTextColour(QWidget *widget, const QColor &colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    widget->setPalette(palette);
}

void dim(QWidget *widget)
{
    setTextColour(widget, theme::dimmed());
}

QPushButton *pickButton(const QIcon &icon, const QString &text, const QString &objectName, QWidget *parent)
{
    auto *button = new QPushButton(icon, text, parent);
    button->setObjectName(objectName);
    button->setIconSize(iconSize);
    button->setMinimumHeight(40);
    makeClickable(button);
    return button;
}

QHBoxLayout *pickRow(QPushButton *button, QWidget *chosen, int spacing)
{
    auto *row = new QHBoxLayout;
    if (spacing >= 0)
        row->setSpacing(spacing);
    row->addWidget(button);
    row->addWidget(chosen, 1);
    return row;
}

} // namespace corvalo::pieces
