#pragma once

class QWidget;

namespace corvalo {

// The pages that replace each other in the window.
enum class Page {
    AuthGate,
    Login,
    Main,
};

// Replaces the window's page. There is no back navigation.
class Navigator
{
public:
    virtual ~Navigator() = default;

    // True while `part` (a page or a widget inside it) is on the window's page.
    virtual bool isShown(const QWidget *part) const = 0;

    // Replaces the page that holds `part` by a new `page`, with the standard page
    // transition, only while `part` is still shown; returns whether it did.
    virtual bool replace(const QWidget *part, Page page) = 0;
};

} // namespace corvalo
