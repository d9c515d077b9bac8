#pragma once

#include <QDateTime>
#include <QImage>
#include <QWidget>

namespace corvalo {

// The poster as the user sees it, drawn by poster::paintPoster over the whole widget. On
// screen its corners are rounded to the card that holds it.
class PosterComposition : public QWidget
{
    Q_OBJECT
public:
    explicit PosterComposition(QWidget *parent = nullptr);

    void setFramePath(const QString &path);
    void setTitle(const QString &title);
    void setCornerRadius(qreal radius);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const QImage &still();

    QString m_framePath;
    QString m_title;
    qreal m_cornerRadius = 0;
    QImage m_still;
    QString m_stillPath;
    QDateTime m_stillModified;
};

} // namespace corvalo
