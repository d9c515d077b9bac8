#pragma once

#include <QDateTime>
#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <optional>

namespace corvalo {

// The poster as the user sees it: the still scaled to cover the whole widget (cropped,
// centred) and the title band over its lower edge. On screen its corners are rounded
// to the card that holds it; a capture holds the composition alone, square-cornered.
class PosterComposition : public QWidget
{
    Q_OBJECT
public:
    static constexpr int bandMargin = 20;      // from the left, right and bottom edges
    static constexpr int bandPaddingX = 10;
    static constexpr int bandPaddingY = 5;
    static constexpr int titlePixelSize = 26;
    static constexpr int bandAlpha = 102;      // black at 40 %

    explicit PosterComposition(QWidget *parent = nullptr);

    void setFramePath(const QString &path);
    void setTitle(const QString &title);
    void setCornerRadius(qreal radius);
    // The composition's exact size in units, which its whole-unit geometry on screen
    // rounds; the capture is made at this size.
    void setBoxSize(const QSizeF &size) { m_boxSize = size; }
    QSizeF boxSize() const { return m_boxSize.isValid() ? m_boxSize : QSizeF(size()); }

    // "Courier", 26 pixels, bold.
    static QFont titleFont();
    // The title band of a composition of `size`: its height follows the wrapped title,
    // one line when the title is empty.
    static QRectF bandRect(const QSizeF &size, const QString &title);

    // Renders the composition alone at `ratio` pixels per unit into a picture of
    // ceil(ratio × width) by ceil(ratio × height) pixels of its exact box size.
    QImage capture(qreal ratio);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void paintContent(QPainter &painter, const QSizeF &size);
    const QImage &still();

    QString m_framePath;
    QString m_title;
    qreal m_cornerRadius = 0;
    QSizeF m_boxSize;
    QImage m_still;
    QString m_stillPath;
    QDateTime m_stillModified;
};

// The handle through which the poster's export finds the composition on screen. The view
// attaches the composition while a still is chosen and detaches it otherwise.
class PosterKey
{
public:
    void attach(PosterComposition *composition) { m_target = composition; }
    void detach() { m_target.clear(); }
    // The attached composition while it is shown; null otherwise.
    PosterComposition *find() const;

private:
    QPointer<PosterComposition> m_target;
};

// PNG bytes of the picture; empty when the encoder yields nothing.
QByteArray encodePng(const QImage &picture);

} // namespace corvalo
