#include "kits/overlays/chatlooks/ChatLibrary.h"

#include "kits/library/KitLibrary.h"
#include "support/LogLine.h"
#include "support/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

namespace pellavo {

namespace {

const QString kDefault = QString::fromLatin1(ChatLibrary::kDefaultLook);
const QStringList kBuiltinOrder{QStringLiteral("builtin:chat/kart"), QStringLiteral("builtin:chat/balon"),
                                QStringLiteral("builtin:chat/sade")};
const QStringList kAlwaysOffered{QStringLiteral("builtin:chat/kart")};

std::optional<QJsonValue> readDocument(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
  if (error.error != QJsonParseError::NoError) return std::nullopt;
  return doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array());
}

}  // namespace

ChatLibrary& ChatLibrary::shared() {
  static ChatLibrary* library = new ChatLibrary;  // read by render threads until the process ends
  return *library;
}

ChatLibrary::ChatLibrary() : ChatLibrary(QDir(Paths::resourcesDir()).filePath(QStringLiteral("Chats")), KitLibrary::rootURL()) {}

ChatLibrary::ChatLibrary(const QString& builtinFolder, const QString& root) : root_(root) {
  const QDir dir(builtinFolder);
  for (const QString& name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
    const QString folder = dir.filePath(name);
    const auto document = readDocument(QDir(folder).filePath(QStringLiteral("chat.json")));
    if (!document) continue;
    const std::function<std::optional<QString>(const QString&)> resolver = [folder](const QString& asset) -> std::optional<QString> {
      const QString path = QDir(folder).filePath(asset);
      if (asset.contains(QLatin1Char('/')) || asset.contains(QLatin1String("..")) || !QFileInfo(path).isFile())
        return std::nullopt;
      return path;
    };
    KitReport report;
    auto item = ChatLookItem::parse(*document, QStringLiteral("builtin:chat/") + name, &resolver, report);
    if (!item) {
      logLine(QStringLiteral("[sohbet] uygulamanın görünümü okunamadı: ") + name + QLatin1Char(' ') + report.summary());
      continue;
    }
    item->builtin = true;
    builtin_.push_back(std::move(*item));
  }
  std::stable_sort(builtin_.begin(), builtin_.end(), [](const ChatLookItem& a, const ChatLookItem& b) {
    auto position = [](const QString& id) {
      const qsizetype at = kBuiltinOrder.indexOf(id);
      return at < 0 ? 99 : int(at);
    };
    return position(a.id) < position(b.id);
  });
  const auto index = readKitIndex(QDir(root_).filePath(QStringLiteral("chats.json")));
  for (const KitLibraryEntry& e : index.value_or(std::vector<KitLibraryEntry>{})) {
    auto item = loadItem(e);
    if (!item) {
      logLine(QStringLiteral("[paket] sohbet görünümü okunamadı, atlandı: ") + e.id);
      continue;
    }
    entries_.push_back(e);
    installed_.push_back(std::move(*item));
  }
}

std::optional<ChatLookItem> ChatLibrary::loadItem(const KitLibraryEntry& entry) {
  const auto document = readDocument(entry.documentPath());
  if (!document) return std::nullopt;
  const QString folder = entry.folder;
  const std::function<std::optional<QString>(const QString&)> resolver = [folder](const QString& asset) {
    return KitLibrary::assetURL(folder, asset);
  };
  KitReport report;
  return ChatLookItem::parse(*document, entry.id, &resolver, report);
}

std::optional<ChatLookItem> ChatLibrary::item(const std::optional<QString>& id) const {
  std::lock_guard guard(lock_);
  const QString wanted = id.value_or(kDefault);
  for (const auto& look : builtin_)
    if (look.id == wanted) return look;
  for (const auto& look : installed_)
    if (look.id == wanted) return look;
  for (const auto& look : builtin_)
    if (look.id == kDefault) return look;
  if (!builtin_.empty()) return builtin_.front();
  return std::nullopt;
}

std::vector<ChatLookItem> ChatLibrary::looks(const QString& current) const {
  std::lock_guard guard(lock_);
  std::vector<ChatLookItem> out;
  for (const auto& look : builtin_)
    if (kAlwaysOffered.contains(look.id)) out.push_back(look);
  for (const auto& look : installed_) {
    bool taken = false;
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

std::optional<KitLibraryEntry> ChatLibrary::entry(const QString& id) const {
  std::lock_guard guard(lock_);
  for (const auto& e : entries_)
    if (e.id == id) return e;
  return std::nullopt;
}

std::vector<KitLibraryEntry> ChatLibrary::entries() const {
  std::lock_guard guard(lock_);
  return entries_;
}

std::optional<ChatLookItem> ChatLibrary::add(const KitLibraryEntry& entry, bool persist) {
  auto item = loadItem(entry);
  if (!item) return std::nullopt;
  {
    std::lock_guard guard(lock_);
    bool replaced = false;
    for (size_t i = 0; i < entries_.size() && !replaced; ++i)
      if (entries_[i].id == entry.id) {
        entries_[i] = entry;
        installed_[i] = *item;
        replaced = true;
      }
    if (!replaced) {
      entries_.push_back(entry);
      installed_.push_back(*item);
    }
    if (persist)
      unsaved_.remove(entry.id);
    else
      unsaved_.insert(entry.id);
    ++generation_;
  }
  save();
  if (onChange) onChange();
  return item;
}

std::optional<KitLibraryEntry> ChatLibrary::remove(const QString& id) {
  std::lock_guard guard(lock_);
  for (size_t i = 0; i < entries_.size(); ++i)
    if (entries_[i].id == id) {
      KitLibraryEntry removed = entries_[i];
      entries_.erase(entries_.begin() + std::ptrdiff_t(i));
      installed_.erase(installed_.begin() + std::ptrdiff_t(i));
      ++generation_;
      return removed;
    }
  return std::nullopt;
}

void ChatLibrary::save() {
  std::vector<KitLibraryEntry> kept;
  {
    std::lock_guard guard(lock_);
    for (const auto& e : entries_)
      if (!unsaved_.contains(e.id)) kept.push_back(e);
  }
  (void)writeKitIndex(QDir(root_).filePath(QStringLiteral("chats.json")), kept);  // a failed write keeps the old index
}

void ChatLibrary::setInstalled(std::vector<ChatLookItem> looks) {
  std::lock_guard guard(lock_);
  entries_.clear();
  installed_.clear();
  for (auto& look : looks) {
    KitLibraryEntry e;
    e.id = look.id;
    entries_.push_back(e);
    installed_.push_back(std::move(look));
  }
  ++generation_;
}

int64_t ChatLibrary::generation() const {
  std::lock_guard guard(lock_);
  return generation_;
}

}  // namespace pellavo
