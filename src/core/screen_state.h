#pragma once

#include <QObject>

#include <utility>

namespace corvalo {

// Base of every screen's state object: fields and operations, no widgets. A view draws
// from the state and redraws once per changed().
class ScreenState : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // One state update: applies the changes together, then the screen is drawn again.
    template<class Apply>
    void update(Apply &&apply)
    {
        std::forward<Apply>(apply)();
        Q_EMIT changed();
    }

Q_SIGNALS:
    void changed();

protected:
    // Sets one field in one update; a field that holds the value already changes nothing.
    template<class T, class V>
    void assign(T &field, V &&value)
    {
        if (field != value)
            update([&] { field = std::forward<V>(value); });
    }
};

} // namespace corvalo
