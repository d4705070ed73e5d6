#pragma once
// A value or a failure. Our APIs do not throw; a library's exceptions are
// caught at the boundary and turned into a Failure.

#include <QString>

#include <cassert>
#include <optional>
#include <utility>
#include <variant>

namespace pellavo {

struct Failure {
  // A web service's error reply, kept whole so that callers act on it without
  // parsing texts or codes. Only the web request layer sets it (API::Failure
  // is the view of a Failure that has one).
  struct Reply {
    QString text;                   // the service's own text for its user
    std::optional<QString> reason;  // the service's machine-readable reason
    bool operator==(const Reply&) const = default;
  };

  QString message;  // user text, already passed through localized()
  QString code;     // optional machine-readable code ("http", "transport", a platform reason…)
  QString detail;   // underlying detail in English, for logs; never shown as the user's message
  int status = 0;   // a status number where the failure has one (HTTP status, exit status)
  std::optional<Reply> reply;

  // The text a view shows.
  QString userText() const { return message; }
  bool operator==(const Failure&) const = default;
};

template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
  Result(Failure failure) : v_(std::in_place_index<1>, std::move(failure)) {}

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { assert(ok()); return std::get<0>(v_); }
  const T& value() const& { assert(ok()); return std::get<0>(v_); }
  T&& value() && { assert(ok()); return std::get<0>(std::move(v_)); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }

  const Failure& failure() const { assert(!ok()); return std::get<1>(v_); }
  T valueOr(T fallback) const { return ok() ? std::get<0>(v_) : std::move(fallback); }

 private:
  std::variant<T, Failure> v_;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Failure failure) : failure_(std::move(failure)), ok_(false) {}

  bool ok() const { return ok_; }
  explicit operator bool() const { return ok_; }
  const Failure& failure() const { assert(!ok_); return failure_; }

 private:
  Failure failure_;
  bool ok_ = true;
};

inline Result<void> success() { return {}; }

inline Failure makeFailure(QString message, QString code = {}, QString detail = {}, int status = 0) {
  return Failure{std::move(message), std::move(code), std::move(detail), status, std::nullopt};
}

}  // namespace pellavo
