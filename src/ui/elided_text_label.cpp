#include "ui/elided_text_label.h"

#include <QFontMetrics>

namespace corvalo {

ElidedTextLabel::ElidedTextLabel(QWidget *parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void ElidedTextLabel::setFullText(const QString &text)
{
    if (text == m_fullText && !QLabel::text().isEmpty())
        return;
    m_fullText = text;
    setToolTip(text);
    setAccessibleName(text);
    elide();
}

QSize ElidedTextLabel::minimumSizeHint() const
{
    return {0, QLabel::minimumSizeHint().height()};
}

void ElidedTextLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    elide();
}

void ElidedTextLabel::elide()
{
    setText(fontMetrics().elidedText(m_fullText, Qt::ElideRight, qMax(0, contentsRect().width())));
}

} // namespace corvalo
