#pragma once

#include <QObject>

namespace corvalo {

// The pages that replace each other in the window.
enum class Page {
    Splash,
    AuthGate,
    Login,
    Main,
};

// Replaces the window's page. There is no back navigation.
class Navigator
{
public:
    virtual ~Navigator() = default;

    // True while `part` (a page, a widget inside it, or an object such as a screen's
    // state that belongs to one of them) is on the window's page.
    virtual bool isShown(const QObject *part) const = 0;

    // Replaces the page that holds `part` by a new `page`, with the standard page
    // transition, only while `part` is still shown; returns whether it did.
    virtual bool replace(const QObject *part, Page page) = 0;

    // The nearest widget among `part` and its parents, or null when there is none.
    static const QObject *widgetOf(const QObject *part)
    {
        while (part && !part->isWidgetType())
            part = part->parent();
        return part;
    }
};

} // namespace corvalo
