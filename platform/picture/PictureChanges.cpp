#include "platform/picture/PictureChanges.h"

#include <deque>
#include <mutex>
#include <utility>

namespace pellavo {
namespace {

// A view a few pictures behind still finds its way; older steps go.
constexpr size_t kKeptSteps = 32;

// Process-wide: what the makers noted, for any view of their pictures.
std::mutex gLock;
std::deque<std::pair<uint64_t, PictureChange>> gSteps;

}  // namespace

void notePictureChange(uint64_t serial, PictureChange change) {
  const std::lock_guard lock(gLock);
  gSteps.emplace_back(serial, std::move(change));
  while (gSteps.size() > kKeptSteps) gSteps.pop_front();
}

std::optional<std::vector<QRect>> pictureChangesSince(uint64_t from, uint64_t to) {
  if (from == 0 || to == 0) return std::nullopt;
  std::vector<QRect> areas;
  if (from == to) return areas;
  const std::lock_guard lock(gLock);
  uint64_t at = to;
  // Newest first: each step names the one before it.
  for (auto it = gSteps.rbegin(); it != gSteps.rend() && at != from; ++it) {
    if (it->first != at) continue;
    areas.insert(areas.end(), it->second.areas.begin(), it->second.areas.end());
    at = it->second.from;
  }
  if (at != from) return std::nullopt;
  return areas;
}

}  // namespace pellavo
