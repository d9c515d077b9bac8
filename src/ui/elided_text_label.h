#pragma once

#include <QLabel>

namespace corvalo {

// A one-line label that shows as much of its text as fits and cuts the rest with an
// ellipsis; the whole text stays available as its tool tip and accessible name.
class ElidedTextLabel : public QLabel
{
public:
    explicit ElidedTextLabel(QWidget *parent = nullptr);

    void setFullText(const QString &text);
    QString fullText() const { return m_fullText; }

    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void elide();

    QString m_fullText;
};

} // namespace corvalo
