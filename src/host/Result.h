/*
 * Carries either a value or an error code out of a call that can fail; test it as a bool before
 * dereferencing, since reading an empty one is undefined.
 */
#pragma once

#include <concepts>
#include <optional>
#include <system_error>
#include <utility>

namespace partiscope::host {

/// A value, or the system's reason why there is none.
template <class T>
class [[nodiscard]] Result {
public:
    // Takes what converts to T, so a unique_ptr to a derived class can be returned directly.
    template <std::convertible_to<T> U = T>
    Result(U value) : value_(std::move(value)) {}
    // Leaves the value empty whatever the code is, even zero.
    Result(std::error_code error) : error_(error) {}
    Result(std::errc error) : error_(std::make_error_code(error)) {}

    explicit operator bool() const { return value_.has_value(); }
    T& operator*() { return *value_; }
    const T& operator*() const { return *value_; }
    T* operator->() { return &*value_; }
    const T* operator->() const { return &*value_; }

    T ValueOr(T fallback) const { return value_.value_or(std::move(fallback)); }
    std::error_code Error() const { return error_; }

private:
    std::optional<T> value_;
    std::error_code error_;
};

} // namespace partiscope::host
