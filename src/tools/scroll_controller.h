#pragma once

#include <QObject>
#include <QPointer>

namespace corvalo {

class LogPanel;

// A screen state's scroll position holder for its log list. The log panel attaches
// itself while it is shown; the state asks for the end without knowing the panel.
class ScrollController : public QObject
{
    Q_OBJECT
public:
    explicit ScrollController(QObject *parent = nullptr);

    void attach(LogPanel *panel);
    void detach(LogPanel *panel);
    bool isAttached() const;

    // Once the next frame has been drawn: if the log list is attached and shown,
    // animate it to its end over 200 ms with an ease-out curve; otherwise nothing.
    // Every call registers its own callback; the last animation started governs.
    void scrollToBottom();

private:
    QPointer<LogPanel> m_panel;
};

} // namespace corvalo
