#pragma once

#include <QColor>
#include <QSize>
#include <QString>

class QHBoxLayout;
class QIcon;
class QPushButton;
class QWidget;

// Small pieces that the screens share, so that every screen draws them alike: the size
// of their icons, the pointing hand over what takes a click, text in a colour (the
// dimmed one of captions and quiet lines), and the row of a pick button with the label
// that shows what was chosen.
namespace corvalo::pieces {

// The icons on the screens' buttons and in front of their fields.
inline constexpr int iconPixels = 20;
inline constexpr QSize iconSize{iconPixels, iconPixels};

// Shows the pointing hand over a control that acts on a click.
void makeClickable(QWidget *control);

// Draws the widget's text in `colour`.
void setTextColour(QWidget *widget, const QColor &colour);
// Draws the widget's text in the dimmed colour of captions and quiet lines.
void dim(QWidget *widget);

// A button that opens a file panel: its icon at iconSize, 40 pixels high, clickable.
QPushButton *pickButton(const QIcon &icon, const QString &text, const QString &objectName, QWidget *parent);
// A pick button followed by the label that shows what was chosen, which takes the rest
// of the row; `spacing` between them, the style's own when negative.
QHBoxLayout *pickRow(QPushButton *button, QWidget *chosen, int spacing = -1);

} // namespace corvalo::pieces
