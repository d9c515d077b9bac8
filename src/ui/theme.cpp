#include "ui/theme.h"

#include <QApplication>
#include <QFontInfo>
#include <QLocale>
#include <QPalette>
#include <QStyleFactory>

static void corvaloInitCoreResources()
{
    Q_INIT_RESOURCE(resources);
}

namespace corvalo::theme {

void initResources()
{
    corvaloInitCoreResources();
}

QColor seed()
{
    return QColor(0x60, 0x7d, 0x8b);
}
QColor primary()
{
    return QColor(0x9c, 0xcb, 0xe0);
}
QColor surface()
{
    return QColor(0x11, 0x15, 0x18);
}
QColor surfaceHigh()
{
    return QColor(0x1e, 0x24, 0x28);
}
QColor onSurface()
{
    return QColor(0xe0, 0xe4, 0xe6);
}
QColor dimmed()
{
    return QColor(255, 255, 255, 179);
}
QColor faint()
{
    return QColor(255, 255, 255, 61);
}
QColor amber()
{
    return QColor(0xff, 0xc1, 0x07);
}
QColor blueAccent()
{
    return QColor(0x44, 0x8a, 0xff);
}
QColor greenAccent()
{
    return QColor(0x69, 0xf0, 0xae);
}
QColor redAccent()
{
    return QColor(0xff, 0x52, 0x52);
}
QColor indigo()
{
    return QColor(0x3f, 0x51, 0xb5);
}

void apply(QApplication &app)
{
    initResources();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));

    QPalette p;
    const QColor base = surfaceHigh();
    p.setColor(QPalette::Window, surface());
    p.setColor(QPalette::WindowText, onSurface());
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, surface().lighter(130));
    p.setColor(QPalette::ToolTipBase, QColor(0x2b, 0x33, 0x38));
    p.setColor(QPalette::ToolTipText, onSurface());
    p.setColor(QPalette::PlaceholderText, QColor(0x8a, 0x93, 0x98));
    p.setColor(QPalette::Text, onSurface());
    p.setColor(QPalette::Button, QColor(0x26, 0x2e, 0x33));
    p.setColor(QPalette::ButtonText, primary());
    p.setColor(QPalette::BrightText, redAccent());
    p.setColor(QPalette::Highlight, QColor(0x2f, 0x5f, 0x73));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, primary());
    p.setColor(QPalette::Light, QColor(0x3a, 0x44, 0x4a));
    p.setColor(QPalette::Midlight, QColor(0x30, 0x39, 0x3e));
    p.setColor(QPalette::Mid, QColor(0x24, 0x2b, 0x30));
    p.setColor(QPalette::Dark, QColor(0x0b, 0x0e, 0x10));
    p.setColor(QPalette::Shadow, Qt::black);
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, QColor(0x6c, 0x75, 0x7a));
    p.setColor(QPalette::Disabled, QPalette::Button, QColor(0x1f, 0x25, 0x29));
    app.setPalette(p);

    // Qt draws emoji without colour unless the font lists a colour emoji family
    // after the text family; Thai falls back through the system's font matching.
    QFont font = app.font();
    font.setPixelSize(14);
    font.setFamilies({QFontInfo(font).family(), QStringLiteral("Noto Sans Thai"), QStringLiteral("Noto Color Emoji"),
                      QStringLiteral("Apple Color Emoji")});
    app.setFont(font);

    app.setStyleSheet(QStringLiteral(R"(
        QToolTip { border: 1px solid #3a444a; padding: 4px; }
        QLineEdit, QPlainTextEdit#field, QComboBox {
            border: 1px solid #56636a; border-radius: 6px; padding: 8px 10px; background: transparent;
        }
        QLineEdit:focus, QPlainTextEdit#field:focus, QComboBox:focus { border: 2px solid #9ccbe0; }
        QPushButton {
            background: #263036; color: #9ccbe0; border: none; border-radius: 20px; padding: 10px 20px;
        }
        QPushButton:hover { background: #2d3a41; }
        QPushButton:pressed { background: #34444c; }
        QPushButton:disabled { background: #1c2226; color: #6c757a; }
        QPushButton[flat="true"] { background: transparent; }
        QPushButton[flat="true"]:hover { background: rgba(156, 203, 224, 0.08); }
        QCheckBox::indicator { width: 18px; height: 18px; }
    )"));
}

QString filledButtonStyle(const QColor &fill, const QColor &text, const QColor &disabledFill,
                          const QColor &disabledText, const QString &extra)
{
    return QStringLiteral("QPushButton { background: %1; color: %2; font-weight: 600; border-radius: 8px; %3 }"
                          "QPushButton:hover { background: %4; }"
                          "QPushButton:disabled { background: %5; color: %6; }")
        .arg(fill.name(), text.name(), extra, fill.lighter(115).name(), disabledFill.name(), disabledText.name());
}

QString primaryButtonStyle(const QString &extra)
{
    return filledButtonStyle(primary(), QColor(0x00, 0x35, 0x45), QColor(0x2a, 0x33, 0x38), QColor(0x8a, 0x93, 0x98),
                             extra);
}

} // namespace corvalo::theme
