#pragma once
// Where one update stands.

#include <QString>

#include <cstdint>
#include <variant>

namespace pellavo::updater {

namespace phase {
struct Idle { bool operator==(const Idle&) const = default; };
struct Downloading {
  int64_t received = 0;
  int64_t total = 0;  // 0 while unknown
  bool operator==(const Downloading&) const = default;
};
struct Preparing { bool operator==(const Preparing&) const = default; };
struct Ready { bool operator==(const Ready&) const = default; };
// The studio cannot install this update itself; the user does it by hand.
struct Manual { bool operator==(const Manual&) const = default; };
struct Failed {
  QString text;  // the sentence shown to the user
  bool operator==(const Failed&) const = default;
};
}  // namespace phase

using UpdatePhase = std::variant<phase::Idle, phase::Downloading, phase::Preparing, phase::Ready, phase::Manual, phase::Failed>;

template <class P>
bool is(const UpdatePhase& p) { return std::holds_alternative<P>(p); }

// "idle", "downloading(received/total)", "failed(text)" …, for log lines.
QString describe(const UpdatePhase& p);

}  // namespace pellavo::updater
