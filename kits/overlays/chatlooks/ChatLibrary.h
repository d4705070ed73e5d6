#pragma once
// The chat looks a chat layer can use: the built-in ones (resource folder
// "Chats": kart, balon, sade), then those of installed kits, indexed in
// "chats.json" in the packages root. Any thread; `lock_` guards the lists
// and is never held while a document is parsed, the index is written or
// `onChange` runs.

#include "kits/library/KitLibraryEntry.h"
#include "kits/overlays/chatlooks/ChatLook.h"

#include <QSet>

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

namespace pellavo {

class ChatLibrary {
 public:
  static constexpr const char* kDefaultLook = "builtin:chat/kart";

  static ChatLibrary& shared();
  // The built-ins of the resources and the index of the packages root.
  ChatLibrary();
  ChatLibrary(const QString& builtinFolder, const QString& root);

  // The look with this id among the built-in, then the installed looks; an
  // unknown id (or none) gives the built-in cards, else the first built-in.
  std::optional<ChatLookItem> item(const std::optional<QString>& id) const;
  // The looks offered for choice: the offered built-ins, then every installed
  // look; a current built-in that is not offered joins in second place.
  std::vector<ChatLookItem> looks(const QString& current) const;
  std::optional<KitLibraryEntry> entry(const QString& id) const;
  std::vector<KitLibraryEntry> entries() const;

  // Loads the entry's document and adds or replaces its look, then saves and calls onChange.
  std::optional<ChatLookItem> add(const KitLibraryEntry& entry, bool persist);
  // Takes one installed look out; the caller saves and calls onChange.
  std::optional<KitLibraryEntry> remove(const QString& id);
  void save();

  static QString kitID(const QString& packageID, const QString& filePath) { return kitItemID(packageID, filePath); }

  // Replaces the installed looks in memory only (previews and tests).
  void setInstalled(std::vector<ChatLookItem> looks);
  // Changes whenever the installed looks change, so callers may keep an item.
  int64_t generation() const;

  std::function<void()> onChange;

 private:
  static std::optional<ChatLookItem> loadItem(const KitLibraryEntry& entry);

  QString root_;
  mutable std::mutex lock_;
  std::vector<ChatLookItem> builtin_;
  std::vector<KitLibraryEntry> entries_;
  std::vector<ChatLookItem> installed_;  // the item of each entry, same order
  QSet<QString> unsaved_;
  int64_t generation_ = 0;
};

}  // namespace pellavo
