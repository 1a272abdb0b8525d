#pragma once
// The project's result type: a value or an Error that says what went wrong and where.
// New code returns [[nodiscard]] Result<T>; specified entry points turn errors into their status codes.
#include <string>
#include <utility>
#include <version>

#if defined(__cpp_lib_expected)
#include <expected>
#else
#include <variant>
#endif

namespace platform {

/// A recoverable failure: a message carrying the facts (what, where, expected vs found) and an
/// optional code for callers that branch on the kind of failure.
struct Error {
    std::string message;
    int code = 0;

    Error() = default;
    explicit Error(std::string msg, int c = 0) : message(std::move(msg)), code(c) {}
};

#if defined(__cpp_lib_expected)
template <class T>
using Result = std::expected<T, Error>;
using Unexpected = std::unexpected<Error>;
#else
// clang 14 with libstdc++ 12 lacks <expected>: a small stand-in with the surface we use.
struct Unexpected {
    Error error_;
    explicit Unexpected(Error e) : error_(std::move(e)) {}
    const Error& error() const& { return error_; }
};

template <class T>
class [[nodiscard]] Result {
public:
    Result(const T& v) : v_(std::in_place_index<0>, v) {}
    Result(T&& v) : v_(std::in_place_index<0>, std::move(v)) {}
    Result(Unexpected u) : v_(std::in_place_index<1>, std::move(u.error_)) {}
    bool has_value() const { return v_.index() == 0; }
    explicit operator bool() const { return has_value(); }
    T& value() & { return std::get<0>(v_); }
    const T& value() const& { return std::get<0>(v_); }
    T&& value() && { return std::get<0>(std::move(v_)); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    const Error& error() const { return std::get<1>(v_); }
    template <class U>
    T value_or(U&& u) const& { return has_value() ? value() : T(std::forward<U>(u)); }

private:
    std::variant<T, Error> v_;
};

template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Unexpected u) : err_(std::move(u.error_)), ok_(false) {}
    bool has_value() const { return ok_; }
    explicit operator bool() const { return ok_; }
    void value() const {}
    const Error& error() const { return err_; }

private:
    Error err_;
    bool ok_ = true;
};
#endif

/// Shorthand for returning a failure: `return fail("line 12: bad group code");`
inline Unexpected fail(std::string message, int code = 0) {
    return Unexpected(Error(std::move(message), code));
}

}  // namespace platform

using platform::Error;
using platform::Result;
