#include "ui/shell/main_layout.h"
#include "ui/view_pieces.h"
#include "ui/shell/jobs_list.h"
#include "ui/shell/engine_settings_control.h"
#include "ui/shell/tool_update_control.h"
#include "ui/shell/stop_jobs_question.h"

#include "ui/icons.h"
#include "core/navigator.h"
#include "core/jobs/session_jobs.h"
#include "core/record/resumption.h"
#include "core/record/work_record.h"
#include "core/platform/notices.h"
#include "ui/shell/resume_offer.h"
#include "ui/theme.h"

#include <QButtonGroup>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace corvalo {

namespace {

// A round avatar with a person icon.
QPixmap avatar(int size)
{
    const qreal ratio = 2.0;
    QPixmap picture(int(size * ratio), int(size * ratio));
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x2f, 0x5f, 0x73));
    painter.drawEllipse(QRectF(0, 0, size, size));
    const int inner = size * 6 / 10;
    painter.drawPixmap(QRect((size - inner) / 2, (size - inner) / 2, inner, inner),
                       icons::pixmap(QStringLiteral("person"), theme::primary(), inner));
    return picture;
}

// A destination on the rail: Enter and Return choose it as Space and a click do.
class RailButton : public QToolButton
{
public:
    using QToolButton::QToolButton;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier)
            click();
        else
            QToolButton::keyPressEvent(event);
    }
};

} // namespace

MainLayout::MainLayout(Services &services, QWidget *parent)
    : QWidget(parent)
    , m_services(services)
    , m_state(new MainLayoutState(services, railDestinations(), this))
{
    setObjectName(QStringLiteral("mainLayout"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(makeRail());

    auto *divider = new QFrame(this);
    divider->setObjectName(QStringLiteral("railDivider"));
    divider->setFixedWidth(1);
    divider->setStyleSheet(QStringLiteral("background: #3a444a;"));
    row->addWidget(divider);

    auto *content = new QWidget(this);
    content->setObjectName(QStringLiteral("toolScreenArea"));
    m_content = new QVBoxLayout(content);
    m_content->setContentsMargins(0, 0, 0, 0);
    row->addWidget(content, 1);

    // Above the tool screen: an earlier session's unfinished work, when there is some.
    // "ทำต่อ" shows the screen that goes on with it; a notice tells of each offer once.
    Resumption &resumption = *m_services.resumption;
    m_offer = new ResumeOfferBar(resumption, content);
    auto *offerRow = new QHBoxLayout;
    offerRow->setContentsMargins(16, 12, 16, 0);
    offerRow->addWidget(m_offer);
    m_content->addLayout(offerRow);
    connect(m_offer, &ResumeOfferBar::resumed, this, &MainLayout::showScreenOf);
    connect(&resumption, &Resumption::changed, this, [this, &resumption] {
        const std::optional<RecordedJob> &offered = resumption.offered();
        if (offered && offered->id != m_toldOffer) {
            m_toldOffer = offered->id;
            m_services.notices->show(m_offer->text());
        }
    });
    resumption.look();

    connect(m_state, &ScreenState::changed, this, &MainLayout::redraw);
    connect(m_state, &MainLayoutState::signedOut, this, [this] {
        // The account's history goes with the rest of its data: the record's and the
        // session's ended jobs.
        m_services.record->clearAll();
        m_services.jobs->clearEnded();
        m_services.navigator->replace(this, Page::Login);
    });
    redraw();
}

QWidget *MainLayout::makeRail()
{
    auto *rail = new QWidget(this);
    rail->setObjectName(QStringLiteral("navigationRail"));
    rail->setFixedWidth(112);
    auto *layout = new QVBoxLayout(rail);
    layout->setContentsMargins(8, 20, 8, 12);
    layout->setSpacing(6);

    auto *picture = new QLabel(rail);
    picture->setObjectName(QStringLiteral("userAvatar"));
    picture->setAccessibleName(QStringLiteral("ผู้ใช้"));
    picture->setPixmap(avatar(48));
    picture->setAlignment(Qt::AlignCenter);
    layout->addWidget(picture);

    m_name = new QLabel(rail);
    m_name->setObjectName(QStringLiteral("userName"));
    m_name->setTextFormat(Qt::PlainText);
    m_name->setAlignment(Qt::AlignCenter);
    m_name->setWordWrap(true);
    QFont bold = m_name->font();
    bold.setBold(true);
    m_name->setFont(bold);
    layout->addWidget(m_name);

    auto *logout = new QToolButton(rail);
    logout->setObjectName(QStringLiteral("logoutButton"));
    logout->setText(QStringLiteral("ออกระบบ"));
    logout->setIcon(icons::icon(QStringLiteral("logout"), theme::redAccent()));
    logout->setIconSize(QSize(16, 16));
    logout->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    logout->setAutoRaise(true);
    pieces::makeClickable(logout);
    logout->setStyleSheet(QStringLiteral("QToolButton { color: #ff5252; font-size: 12px; padding: 2px 6px; }"));
    layout->addWidget(logout, 0, Qt::AlignHCenter);
    // While jobs run, signing out asks first; confirmed, the jobs stop before the session ends.
    connect(logout, &QToolButton::clicked, this, [this] { signOut(); });
    // Every job of the session, reachable from every screen.
    m_jobs = new JobsButton(*m_services.jobs, *m_services.record, *m_services.resumption, *m_services.urls, rail);
    connect(m_jobs, &JobsButton::resumed, this, &MainLayout::showScreenOf);
    layout->addWidget(m_jobs, 0, Qt::AlignHCenter);
    layout->addSpacing(16);

    m_destinations = new QButtonGroup(this);
    m_destinations->setExclusive(true);
    for (int i = 0; i < m_state->_screens.size(); ++i) {
        const Destination &entry = m_state->_screens[i];
        auto *button = new RailButton(rail);
        button->setObjectName(QStringLiteral("destination%1").arg(i));
        button->setAccessibleName(entry.label);
        button->setText(entry.label);
        button->setIcon(icons::icon(entry.icon, theme::onSurface()));
        button->setIconSize(QSize(24, 24));
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setCheckable(true);
        button->setAutoRaise(true);
        pieces::makeClickable(button);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // Icon, label and padding: seven destinations and the rail's head and foot
        // still fit a window of the smallest height.
        button->setMinimumHeight(56);
        button->setStyleSheet(
            QStringLiteral("QToolButton { color: #c4cacd; font-size: 12px; border-radius: 12px; padding: 6px 2px; }"
                           "QToolButton:hover { background: #222b30; }"
                           "QToolButton:checked { background: #2f5f73; color: #e0e4e6; font-weight: 600; }"));
        m_destinations->addButton(button, i);
        layout->addWidget(button);
    }
    layout->addStretch(1);
    // At the foot: bringing the tools up to date, reachable from every screen.
    layout->addWidget(new ToolUpdateControl(m_services, rail));
    // Beside it: the engine the tools run on, and its folder mappings.
    layout->addWidget(new EngineSettingsControl(m_services, rail));
    // Checked by a click, Space or Enter, or an assistive technology's toggle action:
    // every way of checking a destination shows its screen.
    connect(m_destinations, &QButtonGroup::idToggled, m_state, [state = m_state](int index, bool checked) {
        if (checked)
            state->_selectDestination(index);
    });
    return rail;
}

void MainLayout::showScreenOf(const QString &tool)
{
    const int index = destinationOfTool(tool);
    if (index >= 0)
        m_state->_selectDestination(index);
}

void MainLayout::redraw()
{
    m_name->setText(m_state->_userName);
    const int index = m_state->_selectedIndex;
    if (QAbstractButton *button = m_destinations->button(index))
        button->setChecked(true);
    if (index == m_screenIndex && m_screen)
        return;
    // Only the selected screen exists: the old one goes with all its state.
    if (m_screen) {
        m_content->removeWidget(m_screen);
        m_screen->hide();
        m_screen->deleteLater();
    }
    m_screen = makeToolScreen(index, m_services);
    m_screenIndex = index;
    m_content->addWidget(m_screen, 1);
}

QCoro::Task<> MainLayout::signOut()
{
    QPointer<MainLayout> self(this);
    const bool stopped = co_await stopJobsFirst(window(), *m_services.jobs, signOutQuestion);
    if (!self || !stopped)
        co_return;
    SessionJobs *jobs = m_services.jobs;
    co_await m_state->_logout();
    // The jobs stopped for the sign-out were refused new ones until it was over; the next
    // session (or this one, when the sign-out failed) may start jobs again.
    jobs->accept(SessionJobs::Refusal::AllStopped);
}

} // namespace corvalo
