#pragma once

#include <QString>

#include <utility>
#include <variant>

#include "Error.h"

namespace base {

// The outcome of a fallible call: a value, or the Error that prevented it. Ask ok() before
// reading value() or error(); reading the side that is not there is a programmer error (it
// asserts in debug builds). There is no conversion to bool, so a failure cannot be taken for
// a value or for success by accident.
//
//   Result<QStringList> r = words.loadFromFile(name);
//   if (!r.ok())
//       return r.error();            // an Error converts into a failed Result of any type
//   use(r.value());
//
// Result<> (Result<void>) carries no value: success or an Error.
template <typename T = void>
class [[nodiscard]] Result {
public:
    Result(const T& value) : m_state(std::in_place_index<0>, value) {}
    Result(T&& value) : m_state(std::in_place_index<0>, std::move(value)) {}
    Result(Error error) : m_state(std::in_place_index<1>, checked(std::move(error))) {}
    // Any value convertible to T.
    template <typename U,
              typename = std::enable_if_t<std::is_convertible_v<U&&, T> &&
                                          !std::is_same_v<std::decay_t<U>, T> &&
                                          !std::is_same_v<std::decay_t<U>, Error> &&
                                          !std::is_same_v<std::decay_t<U>, Result>>>
    Result(U&& value) : m_state(std::in_place_index<0>, T(std::forward<U>(value)))
    {
    }

    bool ok() const { return m_state.index() == 0; }

    const T& value() const&
    {
        Q_ASSERT(ok());
        return std::get<0>(m_state);
    }
    T& value() &
    {
        Q_ASSERT(ok());
        return std::get<0>(m_state);
    }
    T&& value() &&
    {
        Q_ASSERT(ok());
        return std::get<0>(std::move(m_state));
    }
    const T* operator->() const { return &value(); }
    T* operator->() { return &value(); }
    const T& operator*() const& { return value(); }
    T& operator*() & { return value(); }

    // The value, or `fallback` after a failure.
    T valueOr(T fallback) const& { return ok() ? std::get<0>(m_state) : std::move(fallback); }

    const Error& error() const
    {
        Q_ASSERT(!ok());
        return std::get<1>(m_state);
    }
    Error& error()
    {
        Q_ASSERT(!ok());
        return std::get<1>(m_state);
    }
    // The error's message; only after a failure.
    const QString& message() const { return error().message; }

private:
    static Error checked(Error e)
    {
        Q_ASSERT(!e.message.isEmpty());
        if (e.message.isEmpty())
            e.message = QStringLiteral("Unknown error");
        return e;
    }

    std::variant<T, Error> m_state;
};

template <>
class [[nodiscard]] Result<void> {
public:
    // Success.
    Result() = default;
    // The outcome of a call whose value is not wanted: success, or its error.
    template <typename T>
    Result(const Result<T>& other)
    {
        if (!other.ok()) {
            m_failed = true;
            m_error = other.error();
        }
    }
    Result(Error error) : m_failed(true), m_error(std::move(error))
    {
        Q_ASSERT(!m_error.message.isEmpty());
        if (m_error.message.isEmpty())
            m_error.message = QStringLiteral("Unknown error");
    }

    bool ok() const { return !m_failed; }
    const Error& error() const
    {
        Q_ASSERT(m_failed);
        return m_error;
    }
    Error& error()
    {
        Q_ASSERT(m_failed);
        return m_error;
    }
    const QString& message() const { return error().message; }

private:
    bool m_failed = false;
    Error m_error;
};

// The success value of Result<>, for places that read better with a name: `return Ok();`
inline Result<> Ok()
{
    return {};
}

} // namespace base
