#pragma once

#include <QToolButton>

namespace corvalo {

// A control at the foot of the rail that opens a small window of its own (the tools'
// update, the engine the tools run on): an icon over a short text, in the rail's quiet
// look; Enter and Return press it as Space and a click do, like the rail's
// destinations.
class RailFootButton : public QToolButton
{
    Q_OBJECT
public:
    RailFootButton(const QString &objectName, const QString &icon, QWidget *parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

} // namespace corvalo
