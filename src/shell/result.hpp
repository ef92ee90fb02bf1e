#pragma once

#include <string>
#include <utility>
#include <variant>

// The error of a framework operation: the operation's own text, which may reach the page
// unchanged (for example from `update_tray`).
struct Error {
    std::string text;
};

// A value, or the error of the operation that failed to produce it.
template <class T>
class [[nodiscard]] Result {
  public:
    Result(T value) : outcome_(std::move(value)) {}
    Result(Error error) : outcome_(std::move(error)) {}

    bool ok() const { return outcome_.index() == 0; }
    explicit operator bool() const { return ok(); }
    T& value() { return std::get<0>(outcome_); }
    const T& value() const { return std::get<0>(outcome_); }
    const std::string& error() const { return std::get<1>(outcome_).text; }

  private:
    std::variant<T, Error> outcome_;
};

// Success, or the error of the operation that failed.
using Status = Result<std::monostate>;

inline Status success() {
    return std::monostate{};
}
