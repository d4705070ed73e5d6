#include "audio/mix/MixState.h"

#include <mutex>

namespace pellavo {

namespace {
constexpr size_t kRetired = 8;
}

MixState::MixState() : entries_(std::make_shared<const Entries>()) {}

void MixState::retire(std::shared_ptr<const void> old) {
  if (!old) return;
  if (retired_.size() >= kRetired) retired_.erase(retired_.begin());
  retired_.push_back(std::move(old));
}

void MixState::setEntries(Entries entries) {
  std::shared_ptr<const Entries> next = std::make_shared<const Entries>(std::move(entries));
  {
    std::lock_guard guard(lock_);
    next.swap(entries_);
  }
  retire(std::move(next));
}

void MixState::setGuestRing(std::shared_ptr<AudioRing> ring) {
  {
    std::lock_guard guard(lock_);
    ring.swap(guestRing_);
  }
  retire(std::move(ring));
}

void MixState::setVoiceTap(VoiceTap tap) {
  std::shared_ptr<const VoiceTap> next = tap ? std::make_shared<const VoiceTap>(std::move(tap)) : nullptr;
  {
    std::lock_guard guard(lock_);
    next.swap(voiceTap_);
  }
  retire(std::move(next));
}

MixState::Snapshot MixState::snapshot() const {
  std::lock_guard guard(lock_);
  return Snapshot{entries_, guestRing_};
}

std::shared_ptr<const MixState::VoiceTap> MixState::voiceTap() const {
  std::lock_guard guard(lock_);
  return voiceTap_;
}

std::shared_ptr<AudioRing> MixState::guestRing() const {
  std::lock_guard guard(lock_);
  return guestRing_;
}

}  // namespace pellavo
