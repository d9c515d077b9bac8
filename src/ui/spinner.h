#pragma once

#include <QColor>
#include <QPushButton>
#include <QWidget>

class QVariantAnimation;

namespace corvalo {

// A circular progress indicator: an arc that turns while the widget is shown.
class Spinner : public QWidget
{
    Q_OBJECT
public:
    explicit Spinner(int size = 36, int stroke = 3, QColor colour = QColor(), QWidget *parent = nullptr);

    QSize sizeHint() const override;
    static void paintArc(QPainter &painter, const QRectF &box, int stroke, const QColor &colour, qreal angle);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    int m_size;
    int m_stroke;
    QColor m_colour;
    QVariantAnimation *m_turn;
};

// A push button that, while busy, is disabled and shows a small white spinner
// (20 by 20, stroke 2) in place of its icon and a busy label.
class BusyButton : public QPushButton
{
    Q_OBJECT
public:
    BusyButton(const QIcon &icon, const QString &label, QWidget *parent = nullptr);

    void setIdle(const QIcon &icon, const QString &label);
    void setBusy(bool busy, const QString &busyLabel = QString());
    bool isBusy() const { return m_busy; }

private:
    void paintSpinnerFrame();

    QIcon m_idleIcon;
    QString m_idleLabel;
    bool m_busy = false;
    QVariantAnimation *m_turn;
};

} // namespace corvalo
