#include "ui/screens/login_screen.h"
#include "ui/view_pieces.h"

#include "ui/icons.h"
#include "core/navigator.h"
#include "ui/spinner.h"
#include "ui/theme.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace corvalo {

namespace {

QLineEdit *outlinedField(const QString &icon, QWidget *parent)
{
    auto *field = new QLineEdit(parent);
    pieces::addLeadingIcon(field, icons::icon(icon, theme::dimmed()));
    field->setMinimumHeight(48);
    field->setStyleSheet(
        QStringLiteral("QLineEdit { border: 1px solid #5f6b71; border-radius: 6px; padding: 4px 8px; font-size: 15px; }"
                       "QLineEdit:focus { border: 2px solid #9ccbe0; }"));
    return field;
}

QLabel *caption(const QString &text, QLineEdit *field, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setBuddy(field);
    pieces::dim(label);
    return label;
}

} // namespace

LoginScreen::LoginScreen(Services &services, QSslConfiguration tls, QWidget *parent)
    : QWidget(parent)
    , m_state(new LoginScreenState(services, std::move(tls), this))
{
    setObjectName(QStringLiteral("loginScreen"));

    auto *outer = new QVBoxLayout(this);
    outer->addStretch(1);
    auto *card = new QFrame(this);
    card->setObjectName(QStringLiteral("loginCard"));
    card->setFixedWidth(400);
    card->setStyleSheet(QStringLiteral("#loginCard { background: #1e2428; border-radius: 16px; }"));
    outer->addWidget(card, 0, Qt::AlignHCenter);
    outer->addStretch(1);

    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(32, 32, 32, 32);
    layout->setSpacing(12);

    auto *icon = new QLabel(card);
    icon->setObjectName(QStringLiteral("loginIcon"));
    icon->setAccessibleName(QStringLiteral("Corvalo"));
    icon->setPixmap(icons::pixmap(QStringLiteral("cloud_sync"), theme::blueAccent(), 80));
    icon->setAlignment(Qt::AlignCenter);
    layout->addWidget(icon);

    auto *title = new QLabel(QStringLiteral("เข้าสู่ระบบ Corvalo"), card);
    title->setObjectName(QStringLiteral("loginTitle"));
    QFont titleFont = title->font();
    titleFont.setPixelSize(24);
    titleFont.setBold(true);
    title->setFont(titleFont);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);

    auto *subtitle = new QLabel(QStringLiteral("ใช้บัญชีเดียวกับ Pelmora (%1)").arg(services.settings.membershipHost), card);
    subtitle->setObjectName(QStringLiteral("loginSubtitle"));
    subtitle->setTextFormat(Qt::PlainText);
    subtitle->setWordWrap(true);
    subtitle->setAlignment(Qt::AlignCenter);
    pieces::dim(subtitle);
    layout->addWidget(subtitle);
    layout->addSpacing(12);

    m_email = outlinedField(QStringLiteral("mail"), card);
    m_email->setObjectName(QStringLiteral("emailField"));
    layout->addWidget(caption(QStringLiteral("อีเมล (Email)"), m_email, card));
    layout->addWidget(m_email);

    m_password = outlinedField(QStringLiteral("lock"), card);
    m_password->setObjectName(QStringLiteral("passwordField"));
    m_password->setEchoMode(QLineEdit::Password);
    // Each hidden letter shows as "•".
    m_password->setStyleSheet(m_password->styleSheet()
                              + QStringLiteral("QLineEdit { lineedit-password-character: 8226; }"));
    layout->addWidget(caption(QStringLiteral("รหัสผ่าน (Password)"), m_password, card));
    layout->addWidget(m_password);
    layout->addSpacing(12);

    m_button = new BusyButton(QIcon(), QStringLiteral("เข้าสู่ระบบ"), card);
    m_button->setObjectName(QStringLiteral("loginButton"));
    m_button->setAutoDefault(false);
    m_button->setDefault(false);
    m_button->setStyleSheet(theme::primaryButtonStyle(QStringLiteral("font-size: 15px;")));
    layout->addWidget(m_button);

    connect(m_email, &QLineEdit::textChanged, m_state, &LoginScreenState::_setEmail);
    connect(m_password, &QLineEdit::textChanged, m_state, &LoginScreenState::_setPassword);
    connect(m_button, &QPushButton::clicked, m_state, [state = m_state] { state->_login(); });
    connect(m_state, &ScreenState::changed, this, &LoginScreen::redraw);
    connect(m_state, &LoginScreenState::signedIn, this,
            [this, &services] { services.navigator->replace(this, Page::Main); });
    redraw();
}

void LoginScreen::redraw()
{
    if (m_email->text() != m_state->_emailField)
        m_email->setText(m_state->_emailField);
    if (m_password->text() != m_state->_passwordField)
        m_password->setText(m_state->_passwordField);
    m_button->setBusy(m_state->_isLoading);
}

} // namespace corvalo
