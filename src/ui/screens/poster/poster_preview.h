#pragma once

#include <QWidget>

#include <optional>

namespace corvalo {

class PosterComposition;

// The preview area: a card with a shadow and rounded corners, centred, holding the
// largest 16:9 box that fits the area. The box shows the poster composition once a
// still is chosen, and a faint photo placeholder before.
class PosterPreview : public QWidget
{
    Q_OBJECT
public:
    static constexpr int cornerRadius = 12;
    static constexpr int placeholderSize = 100;

    explicit PosterPreview(QWidget *parent = nullptr);

    void setFrame(const std::optional<QString> &framePath);
    void setTitle(const QString &title);

    // The largest box of width to height exactly 16 to 9 inside `area`, centred; its
    // sides are in fractions of a unit where the area asks for them.
    static QRectF fittedBox(const QRectF &area);

Q_SIGNALS:
    // The poster box's exact size in units, whenever the area changes.
    void boxResized(const QSizeF &size);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *m_card;
    PosterComposition *m_composition;
};

} // namespace corvalo
