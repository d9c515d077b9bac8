#include "ui/view_pieces.h"

#include "ui/theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPalette>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QWidget>

namespace corvalo::pieces {

namespace {

// The picture in front of a field's text, kept where the field's text area starts as the
// field is resized or restyled.
class FieldIcon final : public QWidget
{
public:
    FieldIcon(const QIcon &icon, QLineEdit *field)
        : QWidget(field)
        , m_icon(icon)
        , m_field(field)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        resize(iconSize);
        QMargins margins = field->textMargins();
        margins.setLeft(margins.left() + iconPixels + gap);
        field->setTextMargins(margins);
        field->installEventFilter(this);
        place();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::Resize:
        case QEvent::Polish:
        case QEvent::StyleChange: place(); break;
        default: break;
        }
        return QWidget::eventFilter(watched, event);
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        m_icon.paint(&painter, rect(), Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled);
    }

private:
    static constexpr int gap = 8;

    // Where the field's frame and padding end, as the field's style (style sheet included)
    // reckons it for the field's own text.
    void place()
    {
        QStyleOptionFrame option;
        option.initFrom(m_field);
        option.rect = m_field->rect();
        option.lineWidth = m_field->hasFrame()
                               ? m_field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, m_field)
                               : 0;
        option.state |= QStyle::State_Sunken;
        const QRect text = m_field->style()->subElementRect(QStyle::SE_LineEditContents, &option, m_field);
        move(text.left(), text.top() + (text.height() - height()) / 2);
    }

    QIcon m_icon;
    QLineEdit *m_field;
};

} // namespace

void addLeadingIcon(QLineEdit *field, const QIcon &icon)
{
    new FieldIcon(icon, field);
}

void makeClickable(QWidget *control)
{
    control->setCursor(Qt::PointingHandCursor);
}

void setTextColour(QWidget *widget, const QColor &colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    widget->setPalette(palette);
}

void dim(QWidget *widget)
{
    setTextColour(widget, theme::dimmed());
}

QPushButton *pickButton(const QIcon &icon, const QString &text, const QString &objectName, QWidget *parent)
{
    auto *button = new QPushButton(icon, text, parent);
    button->setObjectName(objectName);
    button->setIconSize(iconSize);
    button->setMinimumHeight(40);
    makeClickable(button);
    return button;
}

QHBoxLayout *pickRow(QPushButton *button, QWidget *chosen, int spacing)
{
    auto *row = new QHBoxLayout;
    if (spacing >= 0)
        row->setSpacing(spacing);
    row->addWidget(button);
    row->addWidget(chosen, 1);
    return row;
}

QLabel *statusLabel(const QString &objectName, QWidget *parent, int pixelSize)
{
    auto *label = new QLabel(parent);
    label->setObjectName(objectName);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    if (pixelSize > 0) {
        QFont font = label->font();
        font.setPixelSize(pixelSize);
        label->setFont(font);
    }
    return label;
}

QHBoxLayout *statusRow(QLabel *status, QWidget *aside)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(16);
    row->addWidget(status, 1);
    row->addWidget(aside, 0, Qt::AlignTop);
    return row;
}

} // namespace corvalo::pieces
