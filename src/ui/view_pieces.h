#pragma once

#include <QColor>
#include <QSize>
#include <QString>

class QHBoxLayout;
class QIcon;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

// Small pieces that the screens share, so that every screen draws them alike: the size
// of their icons, the pointing hand over what takes a click, text in a colour (the
// dimmed one of captions and quiet lines), and the row of a pick button with the label
// that shows what was chosen, and the icon in front of a field's text.
namespace corvalo::pieces {

// The icons on the screens' buttons and in front of their fields.
inline constexpr int iconPixels = 20;
inline constexpr QSize iconSize{iconPixels, iconPixels};

// Shows `icon` at iconSize in front of the field's text, inside its frame. It is a
// picture only: a line edit's own leading action would be a nameless button to
// assistive technology, and one that does nothing. Clicks on it reach the field.
void addLeadingIcon(QLineEdit *field, const QIcon &icon);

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

// A screen's status text: plain, wrapped, selectable; drawn `pixelSize` high when given.
QLabel *statusLabel(const QString &objectName, QWidget *parent, int pixelSize = 0);
// The status text, taking the row's width, with `aside` (the reveal button) at its top right.
QHBoxLayout *statusRow(QLabel *status, QWidget *aside);

} // namespace corvalo::pieces
