/*
 * Serves chat looks from a built-in list filled at construction and an installed list replaced as
 * a whole. Lookups and the replacement take the same lock, and lookups return copies, so a
 * caller's look stays valid after the installed list changes. A counter raised with each
 * replacement tells callers when a kept copy may be stale.
 */
#include "chat/overlay/ChatLibrary.h"

namespace pellavo {

namespace {
const QString kDefaultLook = QStringLiteral("builtin:chat/kart");
}

ChatLibrary& ChatLibrary::shared() {
  static ChatLibrary* library = new ChatLibrary;  // read by render threads until the process ends
  return *library;
}

ChatLibrary::ChatLibrary() : builtin_(builtinChatLooks()) {}

std::optional<ChatLookItem> ChatLibrary::item(const std::optional<QString>& id) const {
  std::lock_guard guard(lock_);
  if (id) {
    for (const auto& look : builtin_)
      if (look.id == *id) return look;
    for (const auto& look : installed_)
      if (look.id == *id) return look;
  }
  // Installed looks are no fallback: with no built-in look at all, an unknown id gives nothing.
  for (const auto& look : builtin_)
    if (look.id == kDefaultLook) return look;
  if (!builtin_.empty()) return builtin_.front();
  return std::nullopt;
}

std::vector<ChatLookItem> ChatLibrary::looks(const QString& current) const {
  std::lock_guard guard(lock_);
  std::vector<ChatLookItem> out;
  for (const auto& look : builtin_)
    if (look.id == kDefaultLook) out.push_back(look);
  for (const auto& look : installed_) {
    bool taken = false;
    // The first look with an id wins, so an installed one cannot repeat the default.
    for (const auto& o : out) taken = taken || o.id == look.id;
    if (!taken) out.push_back(look);
  }
  bool listed = false;
  for (const auto& o : out) listed = listed || o.id == current;
  if (!listed)
    for (const auto& look : builtin_)
      if (look.id == current) out.insert(out.begin() + std::min<size_t>(1, out.size()), look);
  return out;
}

void ChatLibrary::setInstalled(std::vector<ChatLookItem> looks) {
  std::lock_guard guard(lock_);
  installed_ = std::move(looks);
  ++generation_;
}

int64_t ChatLibrary::generation() const {
  std::lock_guard guard(lock_);
  return generation_;
}

}  // namespace pellavo
