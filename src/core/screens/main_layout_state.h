#pragma once

#include "core/services.h"
#include "core/screen_state.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>

namespace corvalo {

// A destination of the main window's rail: its icon and its label.
struct Destination
{
    QString icon; // name of an icon in src/resources/icons
    QString label;
};

// The main window's state: the selected destination and the signed-in user's name.
class MainLayoutState : public ScreenState
{
    Q_OBJECT
public:
    inline static const QString placeholderName = QStringLiteral("User");
    inline static const QString guestName = QStringLiteral("Guest");
    inline static const QString signOutFailedText = QStringLiteral("❌ ออกจากระบบไม่สำเร็จ: ");

    // Starts _loadUserData() once the event loop runs. `screens` are the rail's
    // destinations, top to bottom.
    MainLayoutState(const Services &services, QList<Destination> screens, QObject *parent = nullptr);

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

} // namespace corvalo
