#pragma once

#include <QString>

#include <exception>
#include <stdexcept>

namespace corvalo {

// A step of the program that did not succeed, with the description the platform or the
// tool gave for it. Screens report it after their own words ("❌ ..." and the
// description), so the description is the one text a failure carries.
class Failure : public std::runtime_error
{
public:
    explicit Failure(const QString &description, const QString &explanation = {});
    QString description() const;
    // What a known rule says of the failure ("💡 ..."), where the step that threw knew
    // it; empty otherwise.
    QString explanation() const { return m_explanation; }

private:
    QString m_explanation;
};

// The description of any exception: a Failure's own, what() read as UTF-8 otherwise.
QString describe(const std::exception &error);

} // namespace corvalo
