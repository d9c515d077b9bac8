#pragma once

#include "app/services.h"
#include "screens/screen_state.h"
#include "shell/destinations.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>

class QButtonGroup;
class QLabel;
class QVBoxLayout;

namespace corvalo {

// The main window's state: the selected destination and the signed-in user's name.
class MainLayoutState : public ScreenState
{
    Q_OBJECT
public:
    inline static const QString placeholderName = QStringLiteral("User");
    inline static const QString guestName = QStringLiteral("Guest");
    inline static const QString signOutFailedText = QStringLiteral("❌ ออกจากระบบไม่สำเร็จ: ");

    // Starts _loadUserData() without waiting for it.
    explicit MainLayoutState(const Services &services, QObject *parent = nullptr);

    int _selectedIndex = 0;
    QString _userName = placeholderName;
    const QList<Destination> _screens;

    // Reads "username" from the preferences store ("Guest" when there is none).
    QCoro::Task<> _loadUserData();
    // Clears the whole preferences store and removes the token, then announces
    // signedOut(); when the store cannot be cleared, a notice says why instead.
    QCoro::Task<> _logout();
    // Chooses the destination at `index`; the selected one changes nothing.
    void _selectDestination(int index);

Q_SIGNALS:
    // The session is over: the main window gives way to the sign-in screen.
    void signedOut();

private:
    const Services &m_services;
};

// The rail on the left (avatar, name, sign-out button, the six destinations with their
// labels), a divider, and the selected tool screen, the only one that exists.
class MainLayout : public QWidget
{
    Q_OBJECT
public:
    explicit MainLayout(Services &services, QWidget *parent = nullptr);

    MainLayoutState *state() const { return m_state; }
    // The tool screen shown now.
    QWidget *currentScreen() const { return m_screen; }

private:
    QWidget *makeRail();
    void redraw();

    Services &m_services;
    MainLayoutState *m_state;
    QLabel *m_name = nullptr;
    QButtonGroup *m_destinations = nullptr;
    QVBoxLayout *m_content = nullptr;
    QPointer<QWidget> m_screen;
    int m_screenIndex = -1;
};

} // namespace corvalo
