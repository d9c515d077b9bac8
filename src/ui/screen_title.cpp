#include "ui/screen_title.h"

#include <QLabel>

namespace corvalo {

QLabel *screenTitle(const QString &text, const QString &objectName, QWidget *parent)
{
    auto *title = new QLabel(text, parent);
    title->setObjectName(objectName);
    title->setAccessibleName(text);
    QFont font = title->font();
    font.setPixelSize(28);
    font.setBold(true);
    title->setFont(font);
    return title;
}

} // namespace corvalo
