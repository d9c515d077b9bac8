#include "app/pages.h"

#include "app/services.h"

#include <QLabel>
#include <QVBoxLayout>

namespace corvalo {

QWidget *makePage(Page page, Services &services)
{
    Q_UNUSED(services);
    // The sign-in gate and the main window replace these pages as they are built.
    auto *placeholder = new QWidget;
    auto *layout = new QVBoxLayout(placeholder);
    QString text;
    switch (page) {
    case Page::AuthGate: text = QStringLiteral("AuthGate"); break;
    case Page::Login: text = QStringLiteral("LoginScreen"); break;
    case Page::Main: text = QStringLiteral("MainLayout"); break;
    }
    auto *label = new QLabel(text, placeholder);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    return placeholder;
}

} // namespace corvalo
