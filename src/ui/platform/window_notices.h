#pragma once

#include "core/platform/notices.h"

#include <QColor>
#include <QPointer>
#include <QQueue>
#include <QString>
#include <QWidget>
#include <optional>
class QLabel;
class QTimer;

namespace corvalo {

// A notice bar laid over the bottom edge of a window.
class WindowNotices : public QObject, public Notices
{
    Q_OBJECT
public:
    static constexpr int displayMilliseconds = 4000;

    explicit WindowNotices(QWidget *window);

    void show(const QString &text, std::optional<QColor> background = std::nullopt) override;

    // The text on screen now, empty when none; for tests and accessibility.
    QString currentText() const;
    int pendingCount() const { return int(m_queue.size()); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Notice
    {
        QString text;
        std::optional<QColor> background;
    };
    void showNext();
    void place();
    QLabel *bar();

    QPointer<QWidget> m_window;
    QLabel *m_bar = nullptr; // made for the first notice
    QTimer *m_timer = nullptr;
    QQueue<Notice> m_queue;
};

} // namespace corvalo
