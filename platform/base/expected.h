// The platform's one way to fail inside itself: a value, or the error that
// kept it from being made. The error carries the code the platform's API
// hands its caller (a DWORD for GetLastError, a LONG for the registry) and
// words for a person. At the API the code goes out as the function's answer;
// within the platform a failure is passed on with CE_TRY or and_then.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "winerror.h"

namespace ce {

// Error codes are 32 bits whichever way the API hands them out, and none
// needs the top bit: the registry's LONG answers them as they are, and
// SetLastError takes them as a DWORD.
struct Error {
    std::int32_t code = ERROR_GEN_FAILURE;
    std::string message;
};

// A failure with words only, for a caller that answers in words.
inline Error Failure(std::string message)
{
    return Error{ERROR_GEN_FAILURE, std::move(message)};
}

inline Error Failure(std::int32_t code, std::string message)
{
    return Error{code, std::move(message)};
}

template <typename T = void>
class Expected;

namespace detail {
template <typename E>
struct IsExpected : std::false_type {};
template <typename U>
struct IsExpected<Expected<U>> : std::true_type {};
} // namespace detail

template <typename T>
class Expected {
public:
    using ValueType = T;

    Expected(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    Expected(Error error) : state_(std::in_place_index<1>, std::move(error)) {}
    // A value made in place from what T is made of.
    template <typename... Args>
    requires std::is_constructible_v<T, Args...>
    explicit Expected(std::in_place_t, Args&&... args) : state_(std::in_place_index<0>, std::forward<Args>(args)...) {}

    bool has_value() const { return state_.index() == 0; }
    explicit operator bool() const { return has_value(); }

    T& value() & { return std::get<0>(state_); }
    const T& value() const& { return std::get<0>(state_); }
    T&& value() && { return std::get<0>(std::move(state_)); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T&& operator*() && { return std::move(*this).value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    const Error& error() const { return std::get<1>(state_); }
    Error&& TakeError() { return std::get<1>(std::move(state_)); }
    // The error's words, or nothing when there is a value.
    std::string_view Why() const { return has_value() ? std::string_view() : error().message; }

    template <typename U>
    T value_or(U&& otherwise) const&
    {
        return has_value() ? value() : static_cast<T>(std::forward<U>(otherwise));
    }

    // The next step on the value; a failure passes through untouched.
    template <typename F>
    auto and_then(F&& next) const& -> std::invoke_result_t<F, const T&>
    {
        using Next = std::invoke_result_t<F, const T&>;
        static_assert(detail::IsExpected<Next>::value, "and_then's step returns an Expected");
        if (!has_value())
            return error();
        return std::forward<F>(next)(value());
    }

    // The value turned into another; a failure passes through untouched.
    template <typename F>
    auto transform(F&& change) const& -> Expected<std::invoke_result_t<F, const T&>>
    {
        if (!has_value())
            return error();
        return std::forward<F>(change)(value());
    }

private:
    std::variant<T, Error> state_;
};

// What an operation that makes no value comes to: done, or an error.
template <>
class Expected<void> {
public:
    using ValueType = void;

    Expected() = default;
    Expected(Error error) : error_(std::move(error)) {}

    bool has_value() const { return !error_; }
    explicit operator bool() const { return has_value(); }

    const Error& error() const { return *error_; }
    Error&& TakeError() { return std::move(*error_); }
    std::string_view Why() const { return error_ ? std::string_view(error_->message) : std::string_view(); }

    template <typename F>
    auto and_then(F&& next) const -> std::invoke_result_t<F>
    {
        using Next = std::invoke_result_t<F>;
        static_assert(detail::IsExpected<Next>::value, "and_then's step returns an Expected");
        if (!has_value())
            return error();
        return std::forward<F>(next)();
    }

private:
    std::optional<Error> error_;
};

// Done: an Expected<void> that holds no error.
inline Expected<void> Done()
{
    return {};
}

} // namespace ce

// Passes a failure on to the caller, whose own Expected takes the error; on
// success the statement goes on.
#define CE_TRY(expression)                                                                                             \
    do {                                                                                                               \
        if (auto ce_try_result_ = (expression); !ce_try_result_)                                                       \
            return ce_try_result_.TakeError();                                                                         \
    } while (false)
