#include "app/pages.h"

#include "app/services.h"
#include "screens/login_screen.h"
#include "screens/splash_screen.h"
#include "shell/auth_gate.h"
#include "shell/main_layout.h"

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
