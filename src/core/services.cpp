#include "core/services.h"

#include "core/platform/absent_adapters.h"

namespace corvalo {

Services::Services()
    : m_absent(std::make_unique<AbsentAdapters>())
    , preferences(m_absent->preferences.get())
    , credentials(&m_absent->credentials)
    , panels(&m_absent->panels)
    , notices(&m_absent->notices)
    , notifier(&m_absent->notifier)
    , urls(&m_absent->urls)
    , runner(&m_absent->spine.runner)
    , images(&m_absent->spine.images)
    , containerUser(&m_absent->spine.user)
    , jobs(&m_absent->spine.jobs)
    , engine(&m_absent->spine.engine)
    , record(&m_absent->record)
    , resumption(&m_absent->resumption)
    , navigator(&m_absent->navigator)
{
}

Services::~Services() = default;

} // namespace corvalo
