/*
 * Puts the built-in chat looks and those of installed kits behind one lookup. The built-ins are
 * read and sorted once, in the constructor, while the installed looks live in the KitItemLibrary
 * base, which is handed readLook to turn an index entry into a look. A stored id is resolved
 * through item, which falls back rather than fail while a built-in exists; looks builds the list
 * to choose from.
 */
#include "kits/overlays/chatlooks/ChatLibrary.h"

#include "kits/library/KitLibrary.h"
#include "kits/overlays/assets/KitAssets.h"
#include "support/Paths.h"
#include "support/Localized.h"

#include <QDir>

#include <algorithm>

namespace pellavo {

// The texts are written out whole, so the string table check sees every one.
KitKind chatLookKitKind() {
  // The user-facing texts are functions, so localized runs when a text is asked for, not when this
  // row is built.
  return {QStringLiteral("chat"), QStringLiteral("chats"), QStringLiteral("chats.json"),
          "[paket] sohbet görünümü eklendi: ", [] { return localized("Sohbet görünümü"); },
          [] { return localized("Sohbet görünümü eklenemedi."); },
          [] { return localized("Sohbet görünümü okunamadı."); },
          "[sohbet] görünüm kaldırıldı: ", true, "chat look", "sohbet",
          [](const QStringList&) { return localized("Sohbet görünümü · sahnedeki sohbet öğesinde seçilir"); }, true};
}

namespace {

const QString kDefault = QString::fromLatin1(ChatLibrary::kDefaultLook);
const QStringList kBuiltinOrder{QStringLiteral("builtin:chat/kart"), QStringLiteral("builtin:chat/balon"),
                                QStringLiteral("builtin:chat/sade")};
const QStringList kAlwaysOffered{QStringLiteral("builtin:chat/kart")};

std::vector<ChatLookItem> builtinLooks(const QString& folder) {
  auto looks = readBuiltinItems<ChatLookItem>(folder, QStringLiteral("chat.json"), QStringLiteral("builtin:chat/"),
                                              QStringLiteral("[sohbet] uygulamanın görünümü okunamadı: "),
                                              &ChatLookItem::parse);
  // kart sorts as 0, balon as 1 and sade as 2. An id outside kBuiltinOrder gets 99 and goes last,
  // and the stable sort keeps such looks in the order they were read.
  std::stable_sort(looks.begin(), looks.end(), [](const ChatLookItem& a, const ChatLookItem& b) {
    auto position = [](const QString& id) {
      const qsizetype at = kBuiltinOrder.indexOf(id);
      return at < 0 ? 99 : int(at);
    };
    return position(a.id) < position(b.id);
  });
  return looks;
}

}  // namespace

ChatLibrary::ChatLibrary() : ChatLibrary(QDir(Paths::resourcesDir()).filePath(QStringLiteral("Chats")), KitLibrary::rootURL()) {}

ChatLibrary::ChatLibrary(const QString& builtinFolder, const QString& root)
    : KitItemLibrary(root,
                     KitItemKind{chatLookKitKind().indexFile, QStringLiteral("[paket] sohbet görünümü okunamadı, atlandı: "),
                                 false, false, KitIndexWrite::always},
                     &ChatLibrary::readLook),
      builtin_(builtinLooks(builtinFolder)) {}

// Parsing also test-runs the script, so reading an entry costs one drawn card. The report is local
// and dropped on return: a look that fails its checks gives nullopt, just as an unreadable
// document does.
std::optional<ChatLookItem> ChatLibrary::readLook(const Entry& entry) {
  const auto document = entry.readDocument();
  if (!document) return std::nullopt;
  const QString folder = entry.folder;
  const std::function<std::optional<QString>(const QString&)> resolver = [folder](const QString& asset) {
    return KitLibrary::assetURL(folder, asset);
  };
  KitReport report;
  return ChatLookItem::parse(*document, entry.id, &resolver, report);
}

std::optional<ChatLookItem> ChatLibrary::item(const std::optional<QString>& id) const {
  const QString wanted = id.value_or(kDefault);
  for (const auto& look : builtin_)
    if (look.id == wanted) return look;
  // Qualified on purpose: a plain item(wanted) would call this method again without end.
  if (const Ptr installed = KitItemLibrary::item(wanted)) return *installed;
  for (const auto& look : builtin_)
    if (look.id == kDefault) return look;
  if (!builtin_.empty()) return builtin_.front();
  return std::nullopt;
}

std::vector<ChatLookItem> ChatLibrary::looks(const QString& current) const {
  std::vector<ChatLookItem> out;
  for (const auto& look : builtin_)
    if (kAlwaysOffered.contains(look.id)) out.push_back(look);
  for (const Ptr& look : KitItemLibrary::items()) {
    bool taken = false;
    for (const auto& o : out) taken = taken || o.id == look->id;
    if (!taken) out.push_back(*look);
  }
  bool listed = false;
  for (const auto& o : out) listed = listed || o.id == current;
  if (!listed)
    for (const auto& look : builtin_)
      if (look.id == current) out.insert(out.begin() + std::min<size_t>(1, out.size()), look);
  return out;
}

void ChatLibrary::setInstalled(std::vector<ChatLookItem> looks) {
  edit([&](std::vector<Entry>& entries, std::vector<Ptr>& installed) {
    entries.clear();
    installed.clear();
    for (auto& look : looks) {
      Entry e;
      // The id is copied before the look is moved from below. Both lists are filled in step, so
      // equal indexes mean the same look.
      e.id = look.id;
      entries.push_back(e);
      installed.push_back(std::make_shared<const ChatLookItem>(std::move(look)));
    }
    return true;
  });
}

}  // namespace pellavo
