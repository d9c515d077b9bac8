#pragma once

#include <QString>

class QLabel;
class QWidget;

namespace corvalo {

// A tool screen's title: 28 units, bold.
QLabel *screenTitle(const QString &text, const QString &objectName, QWidget *parent);

} // namespace corvalo
