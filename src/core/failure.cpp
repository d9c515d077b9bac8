#include "core/failure.h"

namespace corvalo {

Failure::Failure(const QString &description, const QString &explanation)
    : std::runtime_error(description.toStdString())
    , m_explanation(explanation)
{
}

QString Failure::description() const
{
    return QString::fromStdString(what());
}

QString describe(const std::exception &error)
{
    return QString::fromUtf8(error.what());
}

} // namespace corvalo
