#pragma once
// The chat looks a chat layer can use: the built-in ones, then those that
// installed kits add. Any thread; lookups take the library's lock.

#include "chat/overlay/ChatLook.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

namespace pellavo {

class ChatLibrary {
 public:
  static ChatLibrary& shared();
  ChatLibrary();

  // The look with this id among the built-in, then the installed looks; an
  // unknown id (or none) gives the built-in cards, else the first built-in.
  std::optional<ChatLookItem> item(const std::optional<QString>& id) const;
  // The looks offered for choice: the offered built-ins, then every installed
  // look; a current built-in that is not offered joins in second place.
  std::vector<ChatLookItem> looks(const QString& current) const;

  void setInstalled(std::vector<ChatLookItem> looks);
  // Changes whenever the installed looks change, so callers may keep an item.
  int64_t generation() const;

 private:
  mutable std::mutex lock_;
  std::vector<ChatLookItem> builtin_;
  std::vector<ChatLookItem> installed_;
  int64_t generation_ = 0;
};

}  // namespace pellavo
