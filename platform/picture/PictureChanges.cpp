#include "platform/picture/PictureChanges.h"

namespace pellavo {
namespace {

// A view a few pictures behind still finds its way; older steps go.
constexpr size_t kKeptSteps = 32;

}  // namespace

void PictureChanges::note(uint64_t serial, PictureChange change) {
  const std::lock_guard lock(lock_);
  steps_.emplace_back(serial, std::move(change));
  while (steps_.size() > kKeptSteps) steps_.pop_front();
}

std::optional<std::vector<QRect>> PictureChanges::since(uint64_t from, uint64_t to) const {
  if (from == 0 || to == 0) return std::nullopt;
  std::vector<QRect> areas;
  if (from == to) return areas;
  const std::lock_guard lock(lock_);
  uint64_t at = to;
  // Newest first: each step names the one before it.
  for (auto it = steps_.rbegin(); it != steps_.rend() && at != from; ++it) {
    if (it->first != at) continue;
    areas.insert(areas.end(), it->second.areas.begin(), it->second.areas.end());
    at = it->second.from;
  }
  if (at != from) return std::nullopt;
  return areas;
}

}  // namespace pellavo
