#pragma once

#include <stdexcept>

#include "Error.h"

namespace db {

// Thrown by the few operations whose callers expect an exception rather than an error value.
class Exception : public std::runtime_error {
public:
    explicit Exception(Error error)
        : std::runtime_error(error.message.toStdString()), m_error(std::move(error))
    {
    }
    const Error& error() const { return m_error; }
    const QString& message() const { return m_error.message; }

private:
    Error m_error;
};

} // namespace db
