// An immutable value kept out of line and shared by every copy that holds it, or none; it reads like std::optional.
#pragma once

#include <concepts>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace glimbra::index {

template <typename T>
class Shared {
 public:
  Shared() = default;
  Shared(std::nullopt_t) {}
  Shared(const std::optional<T>& value) {
    if (value) value_ = std::make_shared<const T>(*value);
  }
  Shared(std::optional<T>&& value) {
    if (value) value_ = std::make_shared<const T>(std::move(*value));
  }
  // The requires clause keeps Shared, nullopt and optional<T> away from this one (clang-tidy 14 cannot read it).
  template <typename U>
  requires(!std::is_same_v<std::remove_cvref_t<U>, Shared> && !std::is_same_v<std::remove_cvref_t<U>, std::nullopt_t> &&
           !std::is_same_v<std::remove_cvref_t<U>, std::optional<T>> && std::constructible_from<T, U&&>)
      Shared(U&& value)  // NOLINT(bugprone-forwarding-reference-overload)
      : value_(std::make_shared<const T>(std::forward<U>(value))) {}

  bool has_value() const { return value_ != nullptr; }
  explicit operator bool() const { return has_value(); }
  const T& operator*() const { return *value_; }
  const T* operator->() const { return value_.get(); }
  const T& value() const {
    if (!value_) throw std::bad_optional_access();
    return *value_;
  }
  template <typename U>
  T value_or(U&& fallback) const {
    return value_ ? *value_ : T(std::forward<U>(fallback));
  }
  operator std::optional<T>() const { return value_ ? std::optional<T>(*value_) : std::nullopt; }

  // Equal when both are none or both hold equal values; one shared value is equal without a look inside.
  friend bool operator==(const Shared& a, const Shared& b) {
    return a.value_ == b.value_ || (a.value_ && b.value_ && *a.value_ == *b.value_);
  }
  friend bool operator==(const Shared& a, std::nullopt_t) { return !a.value_; }
  friend bool operator==(const Shared& a, const std::optional<T>& b) { return a.value_ ? b && *a.value_ == *b : !b; }
  template <typename U>
  requires(!std::is_same_v<U, Shared> && !std::is_same_v<U, std::nullopt_t> && !std::is_same_v<U, std::optional<T>> &&
           requires(const T& t, const U& u) {
             { t == u } -> std::convertible_to<bool>;
           }) friend bool
  operator==(const Shared& a, const U& b) {
    return a.value_ && *a.value_ == b;
  }

 private:
  std::shared_ptr<const T> value_;
};

}  // namespace glimbra::index
