#include "ui/shell/pages.h"

#include "core/services.h"
#include "ui/screens/login_screen.h"
#include "ui/screens/splash_screen.h"
#include "ui/shell/auth_gate.h"
#include "ui/shell/main_layout.h"

namespace corvalo {

QWidget *makePage(Page page, Services &services)
{
    switch (page) {
    case Page::Splash: return new SplashScreen(services);
    case Page::AuthGate: return new AuthGate(services);
    case Page::Login: return new LoginScreen(services);
    case Page::Main: return new MainLayout(services);
    }
    return nullptr;
}

} // namespace corvalo
