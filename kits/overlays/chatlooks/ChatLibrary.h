#pragma once
// The chat looks a chat layer can use: the built-in ones (resource folder
// "Chats": kart, balon, sade), then those of installed kits, indexed in
// "chats.json" in the packages root.

#include "kits/library/KitItemLibrary.h"
#include "kits/library/KitKind.h"
#include "kits/overlays/chatlooks/ChatLook.h"

#include <QString>

#include <optional>
#include <vector>

namespace pellavo {

// The chat kind's row: its package folder, index file and texts.
KitKind chatLookKitKind();

class ChatLibrary : public KitItemLibrary<ChatLookItem> {
 public:
  static constexpr const char* kDefaultLook = "builtin:chat/kart";

  // The built-ins of the resources and the index of the packages root. Any
  // thread may read it; the studio's is a member of StudioModels, which
  // outlives the renderers that draw chat layers with it.
  ChatLibrary();
  ChatLibrary(const QString& builtinFolder, const QString& root);

  // The look with this id among the built-in, then the installed looks; an
  // unknown id (or none) gives the built-in cards, else the first built-in.
  std::optional<ChatLookItem> item(const std::optional<QString>& id) const;
  // The looks offered for choice: the offered built-ins, then every installed
  // look; a current built-in that is not offered joins in second place.
  std::vector<ChatLookItem> looks(const QString& current) const;

  Ptr add(const Entry& entry, bool persist) { return install(entry, persist); }

  // Replaces the installed looks in memory only (previews and tests).
  void setInstalled(std::vector<ChatLookItem> looks);

  static std::optional<ChatLookItem> readLook(const Entry& entry);

 private:
  std::vector<ChatLookItem> builtin_;  // in the built-in order; never changes after the library is made
};

}  // namespace pellavo
